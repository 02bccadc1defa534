/*
 * Relays each change of the text in the spin box's line edit through newText before a value is
 * accepted; the second constructor adds range and step.
 */
#include "OwnSpinBox.h"

#include <QLineEdit>

OwnSpinBox::OwnSpinBox(QWidget* parent, const QString& name) : QSpinBox(parent)
{
    setObjectName(name);
    connect(lineEdit(), &QLineEdit::textChanged, this, &OwnSpinBox::slotNewText);
}

OwnSpinBox::OwnSpinBox(int minValue, int maxValue, int step, QWidget* parent, const QString& name)
    : OwnSpinBox(parent, name)
{
    setRange(minValue, maxValue);
    setSingleStep(step);
}

void OwnSpinBox::slotNewText(const QString& s)
{
    emit newText(s);
}
