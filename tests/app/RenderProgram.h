#pragma once

// Runs the mero3k-render program as a user would, for the command-line tests.

#include "TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

struct CommandRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Runs the renderer with `arguments` in `dir`, bounded by `seconds`; `shell`
/// goes before it (resource limits, for example). Standard output and error
/// are kept in dir's stdout.txt and stderr.txt.
inline CommandRun runRenderer(const TemporaryDirectory& dir, const std::string& arguments, int seconds = 120,
                              const std::string& shell = "")
{
    const std::string out = dir.file("stdout.txt");
    const std::string err = dir.file("stderr.txt");
    const std::string command = "cd '" + dir.path().string() + "' && " + shell + " timeout "
        + std::to_string(seconds) + " '" MERO3K_RENDER "' " + arguments + " >'" + out + "' 2>'" + err
        + "' </dev/null";
    const int status = std::system(command.c_str());
    CommandRun result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(out);
    result.err = readFile(err);
    return result;
}
