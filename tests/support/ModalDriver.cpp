/*
 * Runs queued test actions on modal windows from the event loop. onNextModal adds an action with a
 * ten-second deadline and starts poll only when the queue was empty, so only one chain of polls
 * runs at a time. poll checks every 10 ms, hands the front action the newly shown modal, and fails
 * the test and drops all actions once the front action's deadline passes.
 */
#include "ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <deque>

namespace {

struct Pending {
    std::function<void(QWidget*)> action;
    QDeadlineTimer deadline;
};

std::deque<Pending>& queue()
{
    static std::deque<Pending> pending;
    return pending;
}

// A QPointer turns null when the widget it points to is destroyed, so a later modal is not
// mistaken for one already handled.
QPointer<QWidget>& lastHandled()
{
    static QPointer<QWidget> widget;
    return widget;
}

void poll()
{
    if (queue().empty())
        return;
    QWidget* modal = QApplication::activeModalWidget();
    // A modal handled a moment ago may still be closing.
    if (modal && modal->isVisible() && modal != lastHandled()) {
        Pending next = std::move(queue().front());
        queue().pop_front();
        lastHandled() = modal;
        next.action(modal);
    } else if (queue().front().deadline.hasExpired()) {
        queue().clear();
        QTest::qFail("a modal window the test waited for never appeared", __FILE__, __LINE__);
        return;
    }
    // Reached only while actions remain; once the queue empties, the next call returns at the top
    // and the chain stops.
    QTimer::singleShot(10, poll);
}

} // namespace

void onNextModal(std::function<void(QWidget*)> action)
{
    const bool idle = queue().empty();
    // The deadline counts from queueing, not from when the action reaches the front.
    queue().push_back({std::move(action), QDeadlineTimer(10000)});
    if (idle)
        QTimer::singleShot(0, poll);
}

QStringList& modalLog()
{
    static QStringList log;
    return log;
}

void clearModalLog()
{
    modalLog().clear();
}

void answerNextMessageBox(const QString& buttonText)
{
    onNextModal([buttonText](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            modalLog().append(QStringLiteral("<not a message box: %1>").arg(modal->metaObject()->className()));
            modal->close();
            return;
        }
        modalLog().append(box->windowTitle() + u'|' + box->text());
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == buttonText) {
                button->click();
                return;
            }
        }
        // Rejecting the box when no button matches keeps the modal's exec() from waiting forever.
        modalLog().append(QStringLiteral("<no button %1>").arg(buttonText));
        box->reject();
    });
}

bool allModalsHandled()
{
    return queue().empty();
}
