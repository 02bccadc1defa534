#pragma once

#include "UserInteraction.h"
#include "Diagnostics.h"

#include <filesystem>
#include <string>
#include <vector>

/// Answers the engine's questions from a script and records everything asked
/// or reported, so tests can check the exact captions and texts.
class ScriptedInteraction : public UserInteraction {
public:
    ScriptedInteraction() { UserInteraction::install(this); }
    ~ScriptedInteraction() override { UserInteraction::install(nullptr); }

    Answer question(const std::string& caption, const std::string& text, Answer) override
    {
        questions.push_back(caption + "|" + text);
        return answer;
    }
    void error(const std::string& caption, const std::string& text) override
    {
        errors.push_back(caption + "|" + text);
    }

    Answer answer = Yes;
    std::vector<std::string> questions;
    std::vector<std::string> errors;
};

/// Collects diagnostic lines instead of printing them while alive.
class CapturedDiagnostics {
public:
    CapturedDiagnostics() { Diagnostics::setSink([this](std::string_view s) { text += s; }); }
    ~CapturedDiagnostics() { Diagnostics::setSink({}); }
    std::string text;
};

/// Files of this process may grow to `bytes` at most while the object
/// lives: writes beyond fail as on a full disk (the signal the kernel would
/// send is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long long previous_;
    void (*previousHandler_)(int);
};

/// A fresh empty directory below the system's temporary directory, removed
/// with the object.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};
