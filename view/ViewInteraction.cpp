/*
 * Routes the engine's questions and error messages to message boxes on the parent widget. It
 * installs itself as the current UserInteraction when built and uninstalls only if still current.
 * Every error is also appended to shown.
 */
#include "ViewInteraction.h"

#include "MessageBoxes.h"

ViewInteraction::ViewInteraction(QWidget* parent) : parent_(parent)
{
    UserInteraction::install(this);
}

ViewInteraction::~ViewInteraction()
{
    // Another interaction may have been installed since; uninstalling then would remove that one
    // instead.
    if (&UserInteraction::current() == this)
        UserInteraction::install(nullptr);
}

UserInteraction::Answer ViewInteraction::question(const std::string& caption, const std::string& text,
                                                  Answer)
{
    return askYesNo(parent_, QMessageBox::Warning, QString::fromStdString(caption), QString::fromStdString(text))
               ? Yes
               : No;
}

void ViewInteraction::error(const std::string& caption, const std::string& text)
{
    shown.append(QString::fromStdString(caption) + u'|' + QString::fromStdString(text));
    showCritical(parent_, QString::fromStdString(caption), QString::fromStdString(text));
}
