// The height map's legend without GL: its numbers, its font and where its
// bar and labels go in pictures of any size.

#include "Legend.h"

#include <QRect>
#include <QTest>

#include <limits>
#include <set>

// Checks the height map legend's pure functions against tables, with no drawing. The data slots
// feed their slot row by row. One table maps values to label text. The font test checks that every
// character the labels can use has its own visible glyph that fits the glyph width. The layout
// test builds a layout for each picture size and checks the dot size, containment, ordering and
// centring of the bar and labels.
class LegendTest : public QObject {
    Q_OBJECT

private slots:
    void numbers_data();
    void numbers();
    void fontHasEveryCharacterTheLabelsUse();
    void layout_data();
    void layout();
};

void LegendTest::numbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("minus zero") << -0.0 << "0";
    // Nonzero values carry a sign and three significant digits, with trailing zeros dropped:
    // 12.345 gives +12.3, and 0.99996 rounds to +1.
    QTest::newRow("small") << 0.0153 << "+0.0153";
    QTest::newRow("small, negative") << -0.0153 << "-0.0153";
    QTest::newRow("three digits") << 12.345 << "+12.3";
    QTest::newRow("rounded up") << 0.99996 << "+1";
    // Very small and very large magnitudes switch to exponent form, still with an explicit sign.
    QTest::newRow("tiny") << 1.5e-5 << "+1.5e-05";
    QTest::newRow("huge") << -1234567.0 << "-1.23e+06";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "?";
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "+inf";
}

void LegendTest::numbers()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(legendNumber(value)), text);
}

void LegendTest::fontHasEveryCharacterTheLabelsUse()
{
    // Bitmaps seen so far; insert reports false on a repeat, so two characters sharing one bitmap
    // fail the check.
    std::set<std::array<uint8_t, kGlyphHeight>> seen;
    const std::string used = std::string("0123456789+-.e") + kLegendUnit;
    // Going through a set drops characters that appear twice in the string, so a repeated
    // character is not taken for a look-alike of itself.
    for (const char c : std::set<char>(used.begin(), used.end())) {
        const auto& glyph = legendGlyph(c);
        bool dots = false;
        for (const uint8_t row : glyph) {
            dots = dots || row != 0;
            // Each row is a bit mask of kGlyphWidth dots; a value at or above 1 << kGlyphWidth
            // would light a dot outside the glyph.
            QVERIFY2(row < (1 << kGlyphWidth), qPrintable(QString(QChar(c))));
        }
        QVERIFY2(dots, qPrintable(QString(QChar(c))));
        // No two characters look alike.
        QVERIFY2(seen.insert(glyph).second, qPrintable(QString(QChar(c))));
    }
    // A character with no glyph of its own draws as the space glyph.
    QVERIFY(legendGlyph('#') == legendGlyph(' '));
    QCOMPARE(legendTextWidth("", 3), 0);
    // Four characters advance kGlyphAdvance dots each, less the gap after the last, times a dot
    // size of 2.
    QCOMPARE(legendTextWidth("+0.5", 2), (4 * kGlyphAdvance - 1) * 2);
}

void LegendTest::layout_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<double>("range");
    QTest::addColumn<int>("dot");
    // The expected dot size grows with the picture: 1 at 160x120 and 320x240, 2 at 720x576 and
    // 800x600, 4 at 1920x1080.
    QTest::newRow("movie picture") << QSize(720, 576) << 0.0153 << 2;
    QTest::newRow("small window") << QSize(320, 240) << 2.5 << 1;
    QTest::newRow("test picture") << QSize(160, 120) << 1.5e-5 << 1;
    QTest::newRow("full hd") << QSize(1920, 1080) << 123.0 << 4;
    QTest::newRow("at rest") << QSize(800, 600) << 0.0 << 2;
}

// Everything inside the picture, the labels beside the bar at its ends and
// middle, top above middle above bottom, none overlapping.
void LegendTest::layout()
{
    QFETCH(QSize, picture);
    QFETCH(double, range);
    QFETCH(int, dot);
    const LegendLayout l = legendLayout(picture.width(), picture.height(), range);
    QCOMPARE(l.dot, dot);
    const QRect frame(0, 0, picture.width(), picture.height());
    // The bar's rectangle includes its border on every side.
    const QRect bar(l.barLeft - l.border, l.barBottom - l.border, l.barWidth + 2 * l.border,
                    l.barHeight + 2 * l.border);
    QVERIFY(frame.contains(bar));
    // Rows count upward from the picture's bottom, so a box's top() is its lowest row and bottom()
    // its highest; a.bottom() < b.top() means a lies wholly below b.
    const auto box = [&](const LegendLabel& label) {
        return QRect(label.left, label.bottom, legendTextWidth(label.text, l.dot), kGlyphHeight * l.dot);
    };
    for (const LegendLabel* label : {&l.top, &l.middle, &l.bottom, &l.unit}) {
        QVERIFY2(frame.contains(box(*label)), label->text.c_str());
        QVERIFY2(!box(*label).intersects(bar), label->text.c_str());
    }
    QVERIFY(box(l.top).bottom() < box(l.unit).top());
    QVERIFY(box(l.middle).bottom() < box(l.top).top());
    QVERIFY(box(l.bottom).bottom() < box(l.middle).top());
    // Each end or middle label must be centred on its point of the bar to within one dot.
    const int half = kGlyphHeight * l.dot / 2;
    QVERIFY(std::abs(l.top.bottom + half - (l.barBottom + l.barHeight)) <= l.dot);
    QVERIFY(std::abs(l.middle.bottom + half - (l.barBottom + l.barHeight / 2)) <= l.dot);
    QVERIFY(std::abs(l.bottom.bottom + half - l.barBottom) <= l.dot);
    // At rest the range is zero, and both end labels read 0.
    QCOMPARE(l.top.text, range == 0.0 ? std::string("0") : legendNumber(range));
    QCOMPARE(l.bottom.text, range == 0.0 ? std::string("0") : legendNumber(-range));
    QCOMPARE(l.unit.text, std::string(kLegendUnit));
}

QTEST_MAIN(LegendTest)
#include "LegendTest.moc"
