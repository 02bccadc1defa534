#pragma once

#include <functional>
#include <string_view>

/// The engine's diagnostic lines ("Total number of Harmonics: …" and the
/// like). They go to one replaceable sink that defaults to standard error,
/// so the GUI, the renderer and the tests decide where they end up.
class Diagnostics {
public:
    using Sink = std::function<void(std::string_view line)>;

    /// Replaces the sink; an empty function restores standard error.
    static void setSink(Sink sink);

    /// Formats like printf and hands the text to the sink.
    static void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
};
