#pragma once

#include <QColor>
#include <QString>
#include <QtGlobal>

class QLabel;
class QWidget;

// Helpers the view dialogs share: sliders that show a scaled real number,
// and colours kept as packed document values.

/// The position at which a slider with `scale` steps per unit shows `value`:
/// truncated toward zero, clamped to minimum ... maximum. A value that lies a
/// rounding error below a step (1.001 read back from a file is
/// 1.000999...) opens at that step, so accepting the dialog unchanged writes
/// the same number again.
int scaledSliderPosition(double value, int scale, int minimum, int maximum);

/// A packed colour (red in bits 16-23, green 8-15, blue 0-7) as a colour;
/// the top byte is not part of it.
QColor colourFromPacked(quint32 packed);

/// `packed` with its low 24 bits taken from `colour`; the stored top byte
/// stays, so an unchanged colour is written back as the same number.
quint32 packedWithColour(quint32 packed, const QColor& colour);

/// A colour swatch: a sunken label of at least 90 x 25 pixels.
QLabel* createSwatch(QWidget* parent, const QString& objectName);

/// Shows `colour` as the background of a swatch label.
void showSwatch(QLabel* swatch, const QColor& colour);

/// Runs the standard colour chooser, preset to `*colour`, as a child of
/// `parent` with the object name `objectName`. True, and `*colour` replaced,
/// when the user chose a valid colour; false when the chooser was cancelled.
bool chooseColour(QWidget* parent, const QString& objectName, QColor* colour);
