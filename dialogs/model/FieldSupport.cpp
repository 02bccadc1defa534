/*
 * Moves values between record fields and Qt widgets for the model dialogs. The show functions put
 * a stored value on a combo box or button group and clear the widget when the value has no entry.
 * The read functions write their out parameter only on success, so the caller's field otherwise
 * keeps its value.
 */
#include "FieldSupport.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QKeyEvent>

bool isEnterKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

void showChoice(QComboBox* box, int index)
{
    // -1 leaves no entry current: index 5 in a box of three entries shows a blank box.
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

void showChoice(QButtonGroup* group, int id)
{
    if (QAbstractButton* button = group->button(id)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; it has to let go first.
    const bool exclusive = group->exclusive();
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons())
        button->setChecked(false);
    group->setExclusive(exclusive);
}

bool readChoice(const QComboBox* box, int* value)
{
    if (box->currentIndex() < 0)
        return false;
    *value = box->currentIndex();
    return true;
}

bool readChoice(const QButtonGroup* group, int* value)
{
    if (group->checkedId() == -1 || !group->checkedButton())
        return false;
    *value = group->checkedId();
    return true;
}

bool readInteger(const QString& text, int* value)
{
    bool ok = false;
    // Surrounding blanks are dropped first, so " 12 " reads as 12.
    const int number = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return false;
    *value = number;
    return true;
}
