/*
 * Emits signalClicked with the whole-pixel position of each press, after QLabel has handled the
 * press itself.
 */
#include "OwnLabel.h"

#include <QMouseEvent>

OwnLabel::OwnLabel(QWidget* parent, const QString& name, Qt::WindowFlags flags) : QLabel(parent, flags)
{
    setObjectName(name);
}

void OwnLabel::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    emit signalClicked(at.x(), at.y());
}
