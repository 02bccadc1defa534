#pragma once

#include <array>
#include <cstdint>
#include <string>

// The colour legend of the height map: where its bar and labels go in a
// picture, what the labels say and the dots of the small font they are
// written in. No GL and no toolkit fonts, so the window, screenshots and the
// headless movie pictures show the same legend, pixel for pixel.

/// The unit of the field's values that the legend names: they are relative
/// (scaled by the number of harmonics), not pascal.
constexpr const char* kLegendUnit = "rel.";

/// `value` with three significant digits, a sign unless it is 0, a decimal
/// point whatever the locale: "+0.0153", "-2.5", "+1.2e-05", "0".
std::string legendNumber(double value);

/// Dots of the legend font: kGlyphHeight rows from the top, each row's
/// kGlyphWidth columns in its low bits with the leftmost column in bit
/// kGlyphWidth − 1. Characters the font does not have are blank.
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
/// Columns from one character to the next: a glyph and a blank column.
constexpr int kGlyphAdvance = kGlyphWidth + 1;
const std::array<uint8_t, kGlyphHeight>& legendGlyph(char c);

/// The width in picture pixels of `text` written with dots of `dot` pixels.
int legendTextWidth(const std::string& text, int dot);

/// One line of text: its lower left corner in picture pixels.
struct LegendLabel {
    std::string text;
    int left = 0;
    int bottom = 0;
};

/// The legend in a picture of width × height pixels, all positions in
/// pixels from its lower left corner (as OpenGL's window coordinates count):
/// an upright bar in the lower right corner running from −range (bottom) to
/// +range (top), the end values and 0 to its left, the unit above it.
struct LegendLayout {
    int dot = 1; // pixels per dot of the font
    int barLeft = 0;
    int barBottom = 0;
    int barWidth = 0;
    int barHeight = 0;
    int border = 1; // width of the frame around the bar
    LegendLabel top;
    LegendLabel middle;
    LegendLabel bottom;
    LegendLabel unit;
};

LegendLayout legendLayout(int width, int height, double range);
