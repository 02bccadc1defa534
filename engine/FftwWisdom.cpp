#include "FftwWisdom.h"

#include <fftw3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

bool enabled = true;
bool loaded = false;
// What the file holds as far as this process knows: saving the same again is skipped.
std::string known;

std::string exported()
{
    char* text = fftw_export_wisdom_to_string();
    if (!text)
        return {};
    std::string result(text);
    fftw_free(text);
    return result;
}

} // namespace

namespace FftwWisdom {

std::string path()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // Relative paths in XDG_CACHE_HOME are to be ignored, as the base directory rules say.
    if (cache && cache[0] == '/')
        return std::string(cache) + "/mero3k/fftw-wisdom";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0')
        return std::string(home) + "/.cache/mero3k/fftw-wisdom";
    return {};
}

void setEnabled(bool on)
{
    enabled = on;
    if (!on)
        loaded = false;
}

void forget()
{
    fftw_forget_wisdom();
}

void load()
{
    if (!enabled || loaded)
        return;
    loaded = true;
    const std::string file = path();
    if (file.empty())
        return;
    // A damaged or foreign file is ignored: FFTW then measures again.
    if (fftw_import_wisdom_from_filename(file.c_str()))
        known = exported();
}

void save()
{
    if (!enabled)
        return;
    const std::string file = path();
    if (file.empty())
        return;
    const std::string wisdom = exported();
    if (wisdom.empty() || wisdom == known)
        return;
    std::error_code error;
    const std::filesystem::path target(file);
    std::filesystem::create_directories(target.parent_path(), error);
    // Written beside the file and renamed, so a reader never sees half of it.
    const std::string temporary = file + "." + std::to_string(::getpid()) + ".tmp";
    if (FILE* out = std::fopen(temporary.c_str(), "w")) {
        const bool written = std::fputs(wisdom.c_str(), out) >= 0;
        const bool closed = std::fclose(out) == 0;
        if (written && closed && std::rename(temporary.c_str(), file.c_str()) == 0) {
            known = wisdom;
            return;
        }
    }
    std::remove(temporary.c_str());
}

} // namespace FftwWisdom
