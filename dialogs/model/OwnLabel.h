#pragma once

#include <QLabel>

/// A label that reports mouse presses (any button) with their position in
/// its own pixel coordinates: the clickable room picture of the dialogs.
class OwnLabel : public QLabel {
    Q_OBJECT

public:
    explicit OwnLabel(QWidget* parent = nullptr, const QString& name = {}, Qt::WindowFlags flags = {});

signals:
    void signalClicked(int x, int y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
