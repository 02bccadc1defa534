#pragma once

#include <string>

/// What the engine must ask or tell the user: the aliasing question and the
/// wave-file error boxes. The GUI answers with message boxes; the renderer
/// and the tests install their own answers. The engine never shows a window.
class UserInteraction {
public:
    enum Answer { Yes, No };

    virtual ~UserInteraction() = default;

    /// A yes/no question ("Warning !!!" caption and the like); `defaultAnswer`
    /// is what a user pressing Enter would choose.
    virtual Answer question(const std::string& caption, const std::string& text,
                            Answer defaultAnswer) = 0;

    /// A critical message with a single "OK" button.
    virtual void error(const std::string& caption, const std::string& text) = 0;

    /// The interaction in force: the installed one, else one that takes the
    /// default answers and writes messages to standard error.
    static UserInteraction& current();

    /// Installs `interaction` (not owned); nullptr restores the default.
    static void install(UserInteraction* interaction);
};
