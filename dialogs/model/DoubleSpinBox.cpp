/*
 * A spin box whose integer value counts thousandths. valueFromText and textFromValue convert
 * between that value and the text through parse. validate lets every text through. slotNewText
 * merges the editor's and the spin box's text signals into one newText per distinct text.
 */
#include "DoubleSpinBox.h"

#include "DialogSupport.h"

#include <QLineEdit>

#include <algorithm>
#include <cmath>

DoubleSpinBox::DoubleSpinBox(QWidget* parent, const QString& name) : QSpinBox(parent)
{
    setObjectName(name);
    init();
}

DoubleSpinBox::DoubleSpinBox(int minValue, int maxValue, int step, QWidget* parent, const QString& name)
    : QSpinBox(parent)
{
    setObjectName(name);
    setRange(minValue, maxValue);
    setSingleStep(step);
    init();
}

void DoubleSpinBox::init()
{
    connect(lineEdit(), &QLineEdit::textChanged, this, &DoubleSpinBox::slotNewText);
    // The spin box writes its own text with the editor's signals blocked;
    // its textChanged reports those writes.
    connect(this, &QSpinBox::textChanged, this, &DoubleSpinBox::slotNewText);
    lineEdit()->setInputMask(QString());
    lineEdit()->setValidator(nullptr);
}

void DoubleSpinBox::slotNewText(const QString& s)
{
    // Typed text arrives through both connections.
    if (s == lastText_)
        return;
    lastText_ = s;
    emit newText(s);
}

bool DoubleSpinBox::parse(const QString& text, double* number) const
{
    QString body = text;
    if (!prefix().isEmpty() && body.startsWith(prefix()))
        body.remove(0, prefix().size());
    if (!suffix().isEmpty() && body.endsWith(suffix()))
        body.chop(suffix().size());
    return readFiniteNumber(body, number);
}

int DoubleSpinBox::valueFromText(const QString& text) const
{
    double d = 0.0;
    if (!parse(text, &d))
        return value();
    // Clamped as a real number first: 1e10 thousandths would not fit an int.
    const double thousandths = std::clamp(d * 1000.0, double(minimum()), double(maximum()));
    // Truncated toward zero after clamping: "2.5" gives 2500, "0.0005" gives 0 and "-0.0015" gives
    // -1, within the range.
    return static_cast<int>(std::trunc(thousandths));
}

QString DoubleSpinBox::textFromValue(int value) const
{
    double d = 0.0;
    const QString current = lineEdit()->text();
    // Typed text survives while it still truncates to the value: "0.5" stays for 500, while 500
    // with "0.6" in the editor becomes "0.500".
    if (parse(current, &d) && std::trunc(d * 1000.0) == double(value))
        return current;
    return QString::number(value / 1000.0, 'f', 3);
}

QValidator::State DoubleSpinBox::validate(QString& input, int&) const
{
    double d = 0.0;
    // Never Invalid, so any keystroke is accepted; only unreadable text is held as Intermediate.
    return parse(input, &d) ? QValidator::Acceptable : QValidator::Intermediate;
}
