/*
 * Prints a text document page by page. printDocument works from a copy of the document laid out
 * for the printer at the width of the margin-less body. pageBands cuts that layout into strips one
 * body high, and each strip is drawn on its own page, shifted into the body and clipped to it.
 * Below the body goes a right-aligned page number.
 */
#include "HelpPrinting.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>

#include <cmath>
#include <memory>

int printMargin(int dpiY)
{
    // The factor is 2 cm in inches; at 1200 dpi the margin is int(944.88) = 944 pixels.
    return int(0.7874015748 * dpiY);
}

QRect printBody(const QSize& paper, int margin)
{
    return QRect(margin, margin, paper.width() - 2 * margin, paper.height() - 2 * margin);
}

QList<QRectF> pageBands(qreal textHeight, const QSizeF& body)
{
    QList<QRectF> bands;
    if (!(body.width() > 0 && body.height() > 0) || !std::isfinite(textHeight))
        return bands;
    // A 2500-pixel text on a 1000-pixel body needs ceil(2.5) = 3 bands, at y 0, 1000 and 2000; an
    // empty text still gives one page.
    const qsizetype pages = qMax<qsizetype>(1, qsizetype(std::ceil(textHeight / body.height())));
    bands.reserve(pages);
    for (qsizetype page = 0; page < pages; ++page)
        bands.append(QRectF(0, page * body.height(), body.width(), body.height()));
    return bands;
}

QRectF pageNumberBox(const QRectF& body, qreal lineHeight)
{
    return QRectF(body.left(), body.bottom() + lineHeight / 4, body.width(), lineHeight);
}

int printDocument(QTextDocument& document, QPrinter& printer)
{
    const QRect body = printBody(QSize(printer.width(), printer.height()), printMargin(printer.logicalDpiY()));
    if (body.isEmpty())
        return 0;

    // A copy laid out for the printer's resolution, so that the browser's own
    // layout stays as it is; its parent passes image requests on to `document`.
    std::unique_ptr<QTextDocument> text(document.clone(&document));
    text->documentLayout()->setPaintDevice(&printer);
    text->setDefaultFont(QFont());
    text->setPageSize(body.size());

    QPainter painter;
    if (!painter.begin(&printer))
        return 0;

    QAbstractTextDocumentLayout::PaintContext context;
    // Printed on white paper whatever the screen's colour scheme is.
    context.palette.setColor(QPalette::Text, Qt::black);
    context.palette.setColor(QPalette::Link, Qt::blue);

    const QList<QRectF> bands = pageBands(text->size().height(), body.size());
    int printed = 0;
    for (const QRectF& band : bands) {
        // Every page after the first needs a new sheet first; if the printer refuses one, the
        // pages printed so far are counted.
        if (printed > 0 && !printer.newPage())
            break;
        painter.save();
        // Moves the band's top onto the body's top: for the band at y 1000 and a 944-pixel margin,
        // y shifts by -56.
        painter.translate(body.left(), body.top() - band.top());
        painter.setClipRect(band);
        context.clip = band;
        text->documentLayout()->draw(&painter, context);
        painter.restore();
        ++printed;
        // Drawn after restore(), because the band clip would otherwise hide this box below the
        // body.
        painter.drawText(pageNumberBox(body, painter.fontMetrics().height()), Qt::AlignRight | Qt::AlignTop,
                         QString::number(printed));
    }
    painter.end();
    return printed;
}
