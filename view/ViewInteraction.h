#pragma once

#include "UserInteraction.h"

#include <QPointer>
#include <QStringList>

class QWidget;

/// The GUI's answer to the engine's questions and messages: message boxes
/// on the view. Installed for the view's life. The messages of one run
/// preparation are also collected, so the view can tell whether a source or
/// an output has already named its file.
class ViewInteraction : public UserInteraction {
public:
    explicit ViewInteraction(QWidget* parent);
    ~ViewInteraction() override;

    Answer question(const std::string& caption, const std::string& text, Answer defaultAnswer) override;
    void error(const std::string& caption, const std::string& text) override;

    /// "caption|text" of every error shown since the last clearShown().
    QStringList shown;
    void clearShown() { shown.clear(); }

private:
    QPointer<QWidget> parent_;
};
