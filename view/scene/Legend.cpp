/*
 * Turns a colour range into the legend's texts and pixel positions, and supplies the dots of its
 * font. legendLayout formats the labels with legendNumber and right-aligns them against the bar
 * with legendTextWidth. Whoever draws the legend then walks each label's characters through
 * legendGlyph. All of it is integer arithmetic on picture pixels, with no GL state involved.
 */
#include "Legend.h"

#include <algorithm>
#include <charconv>
#include <cmath>

std::string legendNumber(double value)
{
    // NaN is the only value unequal to itself, so it prints as "?"; infinities get an explicit
    // sign.
    if (!std::isfinite(value))
        return value != value ? "?" : value > 0.0 ? "+inf" : "-inf";
    // Zero, −0.0 included since it compares equal, takes no sign.
    if (value == 0.0)
        return "0";
    char digits[32];
    // to_chars ignores the locale, unlike printf.
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 3);
    std::string text(digits, result.ptr);
    // Only positive values get a "+" added; negative ones already carry the "-" from to_chars.
    return value > 0.0 ? "+" + text : text;
}

const std::array<uint8_t, kGlyphHeight>& legendGlyph(char c)
{
    // 5 × 7 dots, drawn for the characters numbers and the unit need.
    static const std::array<uint8_t, kGlyphHeight> blank{};
    static const std::array<uint8_t, kGlyphHeight> digits[10] = {
        {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, // 0
        {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}, // 1
        {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, // 2
        {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}, // 3
        {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, // 4
        {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}, // 5
        {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, // 6
        {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}, // 7
        {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, // 8
        {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}, // 9
    };
    static const std::array<uint8_t, kGlyphHeight> plus{0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00};
    static const std::array<uint8_t, kGlyphHeight> minus{0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00};
    static const std::array<uint8_t, kGlyphHeight> point{0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C};
    static const std::array<uint8_t, kGlyphHeight> e{0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E};
    static const std::array<uint8_t, kGlyphHeight> r{0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10};
    static const std::array<uint8_t, kGlyphHeight> l{0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E};
    static const std::array<uint8_t, kGlyphHeight> i{0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E};
    static const std::array<uint8_t, kGlyphHeight> n{0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11};
    static const std::array<uint8_t, kGlyphHeight> f{0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08};
    static const std::array<uint8_t, kGlyphHeight> question{0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04};
    // Digits index the table by their offset from '0'; any character not listed below gets the
    // blank glyph.
    if (c >= '0' && c <= '9')
        return digits[c - '0'];
    switch (c) {
    case '+': return plus;
    case '-': return minus;
    case '.': return point;
    case 'e': return e;
    case 'r': return r;
    case 'l': return l;
    case 'i': return i;
    case 'n': return n;
    case 'f': return f;
    case '?': return question;
    default: return blank;
    }
}

int legendTextWidth(const std::string& text, int dot)
{
    if (text.empty())
        return 0;
    // Each character advances kGlyphAdvance dots, but the last one's trailing blank column is not
    // counted: three characters with dot 2 give (3·6 − 1)·2 = 34 pixels.
    return (static_cast<int>(text.size()) * kGlyphAdvance - 1) * dot;
}

LegendLayout legendLayout(int width, int height, double range)
{
    const int w = std::max(width, 1);
    const int h = std::max(height, 1);
    LegendLayout l;
    // Two-pixel dots in a 720 × 576 movie picture, growing with the picture.
    l.dot = std::max(1, (h + 150) / 300);
    const int d = l.dot;
    const int glyph = kGlyphHeight * d;
    const int margin = 6 * d;
    l.border = d;
    l.barWidth = 5 * d;
    // The bar takes 35% of the picture's height but is never shorter than three glyphs, so the
    // three labels beside it cannot overlap.
    l.barHeight = std::max(3 * glyph, static_cast<int>(std::lround(0.35 * h)));
    l.barLeft = w - margin - l.barWidth;
    // Room below the bar for half of the bottom label.
    l.barBottom = margin + glyph / 2;

    // The ends are symmetric about 0, so only the magnitude of a finite range matters; non-finite
    // values pass unchanged for legendNumber to print.
    const double end = std::isfinite(range) ? std::abs(range) : range;
    // legendNumber(0) is "0": a field at rest has no sign at either end.
    l.top.text = legendNumber(end);
    l.middle.text = legendNumber(0.0);
    l.bottom.text = legendNumber(end == 0.0 ? 0.0 : -end);
    // Labels end three dots left of the bar's frame and are right-aligned to that column.
    const int labelRight = l.barLeft - l.border - 3 * d;
    const auto place = [&](LegendLabel& label, int centre) {
        label.left = labelRight - legendTextWidth(label.text, d);
        // The centre minus half a glyph puts the label's middle row at the given height.
        label.bottom = centre - glyph / 2;
    };
    place(l.top, l.barBottom + l.barHeight);
    place(l.middle, l.barBottom + l.barHeight / 2);
    place(l.bottom, l.barBottom);
    l.unit.text = std::string(kLegendUnit);
    // The unit is right-aligned with the frame's outer edge and sits border + 2 dots above the top
    // label's upper edge.
    l.unit.left = l.barLeft + l.barWidth + l.border - legendTextWidth(l.unit.text, d);
    l.unit.bottom = l.barBottom + l.barHeight + l.border + glyph / 2 + 2 * d;
    return l;
}
