#pragma once

#include <QSpinBox>

/// An integer spin box that also reports every keystroke in its text field,
/// so a dialog can react before the value is confirmed.
class OwnSpinBox : public QSpinBox {
    Q_OBJECT

public:
    explicit OwnSpinBox(QWidget* parent = nullptr, const QString& name = {});
    OwnSpinBox(int minValue, int maxValue, int step, QWidget* parent = nullptr, const QString& name = {});

signals:
    void newText(const QString& s);

public slots:
    void slotNewText(const QString& s);
};
