#include "ViewDialogSupport.h"

#include <QColorDialog>
#include <QFrame>
#include <QLabel>
#include <QPalette>

#include <cmath>

int scaledSliderPosition(double value, int scale, int minimum, int maximum)
{
    const double scaled = value * scale;
    // Clamp as a real number: a huge or not-a-number value from a file must
    // not reach the conversion to int.
    if (!(scaled > minimum))
        return minimum;
    if (scaled >= maximum)
        return maximum;
    // Six significant digits read back lie within a few units of the last
    // place of their step; a relative nudge of 1e-9 lifts them onto it
    // without moving any value that truly lies between two steps.
    return static_cast<int>(std::trunc(scaled * (1.0 + 1e-9)));
}

QColor colourFromPacked(quint32 packed)
{
    return QColor(QRgb(packed & 0xFFFFFFu));
}

quint32 packedWithColour(quint32 packed, const QColor& colour)
{
    return (packed & 0xFF000000u) | (colour.rgb() & 0xFFFFFFu);
}

QLabel* createSwatch(QWidget* parent, const QString& objectName)
{
    auto* swatch = new QLabel(parent);
    swatch->setObjectName(objectName);
    swatch->setMinimumSize(90, 25);
    swatch->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return swatch;
}

void showSwatch(QLabel* swatch, const QColor& colour)
{
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, colour);
    swatch->setPalette(palette);
    swatch->setAutoFillBackground(true);
}

bool chooseColour(QWidget* parent, const QString& objectName, QColor* colour)
{
    QColorDialog chooser(*colour, parent);
    chooser.setObjectName(objectName);
    // The toolkit's own chooser on every desktop, so it behaves the same
    // everywhere and tests can drive it.
    chooser.setOption(QColorDialog::DontUseNativeDialog);
    if (chooser.exec() != QDialog::Accepted)
        return false;
    const QColor chosen = chooser.selectedColor();
    if (!chosen.isValid())
        return false;
    *colour = chosen;
    return true;
}
