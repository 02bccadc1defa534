/*
 * Supplies the process-wide UserInteraction: a fallback that writes each message to standard error
 * and answers every question with its given default, used until install sets another; current
 * checks the installed pointer on each call.
 */
#include "UserInteraction.h"

#include <cstdio>

namespace {

class DefaultInteraction : public UserInteraction {
public:
    Answer question(const std::string& caption, const std::string& text,
                    Answer defaultAnswer) override
    {
        std::fprintf(stderr, "%s %s\n  -> %s\n", caption.c_str(), text.c_str(),
                     defaultAnswer == Yes ? "YES" : "NO");
        return defaultAnswer;
    }

    void error(const std::string& caption, const std::string& text) override
    {
        std::fprintf(stderr, "%s %s\n", caption.c_str(), text.c_str());
    }
};

DefaultInteraction defaultInteraction;
UserInteraction* installed = nullptr;

} // namespace

UserInteraction& UserInteraction::current()
{
    // Installing nullptr brings back the fallback, so callers never receive a null reference.
    return installed ? *installed : defaultInteraction;
}

void UserInteraction::install(UserInteraction* interaction)
{
    installed = interaction;
}
