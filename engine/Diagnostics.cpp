#include "Diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

Diagnostics::Sink& sink()
{
    static Diagnostics::Sink current;
    return current;
}

} // namespace

void Diagnostics::setSink(Sink newSink)
{
    sink() = std::move(newSink);
}

void Diagnostics::print(const char* format, ...)
{
    char stackBuffer[512];
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, args);
    va_end(args);
    if (length < 0) {
        va_end(copy);
        return;
    }
    // Lines that fit the stack buffer reach the sink without allocating, so
    // the energy line of a running step costs no heap.
    std::string longText;
    std::string_view text;
    if (static_cast<size_t>(length) < sizeof stackBuffer) {
        text = std::string_view(stackBuffer, static_cast<size_t>(length));
    } else {
        longText.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(longText.data(), longText.size(), format, copy);
        longText.resize(static_cast<size_t>(length));
        text = longText;
    }
    va_end(copy);

    if (sink())
        sink()(text);
    else
        std::fwrite(text.data(), 1, text.size(), stderr);
}
