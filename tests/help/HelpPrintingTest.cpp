/*
 * Unit tests for the pure print-layout helpers: the margin in dots for a resolution, the body
 * rectangle left on the paper, the page-tall bands the text is cut into, and the page-number box
 * under the body. Each helper is tested alone from data tables, so the expected numbers can be
 * checked by hand.
 */
#include "HelpPrinting.h"

#include <QTest>

#include <limits>

class HelpPrintingTest : public QObject {
    Q_OBJECT

private slots:
    void marginIsTwoCentimetres_data();
    void marginIsTwoCentimetres();
    void bodyIsThePaperLessTheMargins_data();
    void bodyIsThePaperLessTheMargins();
    void bandsCoverTheTextPageByPage_data();
    void bandsCoverTheTextPageByPage();
    void noBandsWithoutARoomyBody_data();
    void noBandsWithoutARoomyBody();
    void pageNumberSitsBelowTheBody();
};

void HelpPrintingTest::marginIsTwoCentimetres_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("margin");
    // Each margin is 2 cm in dots, truncated rather than rounded: 72 × 2 / 2.54 = 56.69 gives 56,
    // and 1200 dpi gives 944.88, so 944.
    QTest::newRow("72 dpi") << 72 << 56;
    QTest::newRow("96 dpi") << 96 << 75;
    QTest::newRow("300 dpi") << 300 << 236;
    QTest::newRow("600 dpi") << 600 << 472;
    QTest::newRow("1200 dpi") << 1200 << 944;
}

void HelpPrintingTest::marginIsTwoCentimetres()
{
    QFETCH(int, dpi);
    QFETCH(int, margin);
    QCOMPARE(printMargin(dpi), margin);
}

void HelpPrintingTest::bodyIsThePaperLessTheMargins_data()
{
    QTest::addColumn<QSize>("paper");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QRect>("body");
    QTest::addColumn<bool>("empty");
    // 9921 − 2 × 944 = 8033 wide and 14031 − 1888 = 12143 high, with the body's corner at (944,
    // 944).
    QTest::newRow("A4 at 1200 dpi") << QSize(9921, 14031) << 944 << QRect(944, 944, 8033, 12143) << false;
    QTest::newRow("no margin") << QSize(100, 200) << 0 << QRect(0, 0, 100, 200) << false;
    // Sides are not clamped at zero (100 − 200 gives −100), and any side of zero or less makes
    // QRect::isEmpty true.
    QTest::newRow("height used up") << QSize(100, 200) << 100 << QRect(100, 100, -100, 0) << true;
    QTest::newRow("width used up") << QSize(200, 300) << 100 << QRect(100, 100, 0, 100) << true;
    QTest::newRow("margins overlap") << QSize(100, 200) << 150 << QRect(150, 150, -200, -100) << true;
}

void HelpPrintingTest::bodyIsThePaperLessTheMargins()
{
    QFETCH(QSize, paper);
    QFETCH(int, margin);
    QFETCH(QRect, body);
    QFETCH(bool, empty);
    QCOMPARE(printBody(paper, margin), body);
    QCOMPARE(printBody(paper, margin).isEmpty(), empty);
}

void HelpPrintingTest::bandsCoverTheTextPageByPage_data()
{
    QTest::addColumn<qreal>("textHeight");
    QTest::addColumn<QSizeF>("body");
    QTest::addColumn<int>("pages");
    // The band count is the text height over the body height, rounded up, with a floor of one: 0
    // and 40 give 1, 100.5 gives 2, 60000 / 12143 ≈ 4.94 gives 5.
    QTest::newRow("empty text still one page") << 0.0 << QSizeF(80, 100) << 1;
    QTest::newRow("less than a page") << 40.0 << QSizeF(80, 100) << 1;
    QTest::newRow("exactly one page") << 100.0 << QSizeF(80, 100) << 1;
    QTest::newRow("just over one page") << 100.5 << QSizeF(80, 100) << 2;
    QTest::newRow("exactly three pages") << 300.0 << QSizeF(80, 100) << 3;
    QTest::newRow("A4 body, long text") << 60000.0 << QSizeF(8033, 12143) << 5;
}

void HelpPrintingTest::bandsCoverTheTextPageByPage()
{
    QFETCH(qreal, textHeight);
    QFETCH(QSizeF, body);
    QFETCH(int, pages);
    const QList<QRectF> bands = pageBands(textHeight, body);
    QCOMPARE(bands.size(), pages);
    // Bands stack with no gap or overlap, band n starting at n × body height in text coordinates.
    for (int page = 0; page < pages; ++page)
        QCOMPARE(bands[page], QRectF(0, page * body.height(), body.width(), body.height()));
    QVERIFY(bands.last().bottom() >= textHeight);
}

void HelpPrintingTest::noBandsWithoutARoomyBody_data()
{
    QTest::addColumn<qreal>("textHeight");
    QTest::addColumn<QSizeF>("body");
    // A body without positive width and height, or an infinite or NaN text height, must give no
    // bands rather than an endless count.
    QTest::newRow("no height") << 500.0 << QSizeF(80, 0);
    QTest::newRow("negative height") << 500.0 << QSizeF(80, -30);
    QTest::newRow("no width") << 500.0 << QSizeF(0, 100);
    QTest::newRow("endless text") << std::numeric_limits<qreal>::infinity() << QSizeF(80, 100);
    QTest::newRow("text of no number") << std::numeric_limits<qreal>::quiet_NaN() << QSizeF(80, 100);
}

void HelpPrintingTest::noBandsWithoutARoomyBody()
{
    QFETCH(qreal, textHeight);
    QFETCH(QSizeF, body);
    QVERIFY(pageBands(textHeight, body).isEmpty());
}

void HelpPrintingTest::pageNumberSitsBelowTheBody()
{
    const QRectF body(944, 944, 8033, 12143);
    const QRectF box = pageNumberBox(body, 200);
    // The box spans the body's width, has the asked height and starts on or just below the body's
    // bottom edge.
    QVERIFY(box.top() >= body.bottom());
    QVERIFY(box.top() < body.bottom() + 200);
    QCOMPARE(box.right(), body.right());
    QCOMPARE(box.left(), body.left());
    QCOMPARE(box.height(), 200.0);
}

QTEST_MAIN(HelpPrintingTest)
#include "HelpPrintingTest.moc"
