#pragma once

#include <QList>
#include <QRect>
#include <QRectF>

class QPrinter;
class QTextDocument;

/// The 2 cm margin of a printed handbook page, in device pixels, for a
/// printer of `dpiY` dots per inch.
int printMargin(int dpiY);

/// The part of a page `paper` pixels large that takes the text: the paper
/// less `margin` on every side. Empty when the margins leave nothing.
QRect printBody(const QSize& paper, int margin);

/// The bands of a text `textHeight` pixels high (laid out to the body's
/// width) that consecutive pages show, in the text's own coordinates: one
/// band as high as the body per page, and at least one page. Empty when the
/// body has no width or height, as no number of pages could show the text.
QList<QRectF> pageBands(qreal textHeight, const QSizeF& body);

/// Where the number of a page goes: a line `lineHeight` high just below the
/// body, as wide as the body, the number to be right-aligned in it.
QRectF pageNumberBox(const QRectF& body, qreal lineHeight);

/// Prints `document` on `printer`, which the caller has set up (the full
/// page is assumed): the text is laid out anew for the printer, page breaks
/// fall at the body height, and each page carries its number. The document's
/// images are looked up through `document`. Returns the number of pages
/// printed: 0 when the body is empty or painting could not begin.
int printDocument(QTextDocument& document, QPrinter& printer);
