#pragma once

#include <QSpinBox>

/// A spin box for a real number with three decimals on the integer value
/// model: the value counts thousandths, and so do range and step. Any text
/// may be typed; text that is no finite number leaves the value as it was.
/// While the typed text still denotes the value it is kept as typed, so
/// "0.5" is not turned into "0.500" halfway through typing.
class DoubleSpinBox : public QSpinBox {
    Q_OBJECT

public:
    explicit DoubleSpinBox(QWidget* parent = nullptr, const QString& name = {});
    DoubleSpinBox(int minValue, int maxValue, int step, QWidget* parent = nullptr,
                  const QString& name = {});

signals:
    /// Every change of the text, typed or set by the program.
    void newText(const QString& s);

public slots:
    void slotNewText(const QString& s);

protected:
    int valueFromText(const QString& text) const override;
    QString textFromValue(int value) const override;
    QValidator::State validate(QString& input, int& pos) const override;

private:
    void init();
    // The number a text denotes, prefix and suffix removed; false when it is
    // no finite number.
    bool parse(const QString& text, double* number) const;

    QString lastText_;
};
