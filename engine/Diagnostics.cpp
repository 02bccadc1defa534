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
    std::string text;
    if (static_cast<size_t>(length) < sizeof stackBuffer) {
        text.assign(stackBuffer, static_cast<size_t>(length));
    } else {
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, copy);
        text.resize(static_cast<size_t>(length));
    }
    va_end(copy);

    if (sink())
        sink()(text);
    else
        std::fputs(text.c_str(), stderr);
}
