/*
 * Wraps a libsndfile handle in a move-only owner that closes it on destruction, on move-assignment
 * and before every new open. Each open method first checks what kind of file-system entry the path
 * is, then calls sf_open. Only on success does it store the handle, the path and a copy of the
 * file's facts. On failure it keeps the library's text in error_ and leaves the object closed.
 * Seeking, reading and writing pass straight to libsndfile and answer -1 or 0 while nothing is
 * open.
 */
#include "SoundFile.h"

#include <sndfile.h>

#include <filesystem>
#include <utility>

namespace {

// handle_ is held as void*, so this cast is where the stored pointer becomes a SNDFILE* again.
SNDFILE* sf(void* handle)
{
    return static_cast<SNDFILE*>(handle);
}

} // namespace

// exchange leaves the source's handle null, so its destructor closes nothing.
SoundFile::SoundFile(SoundFile&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), info_(other.info_), error_(std::move(other.error_)),
      path_(std::move(other.path_))
{
}

SoundFile& SoundFile::operator=(SoundFile&& other) noexcept
{
    // Without this check, close() would shut the very handle about to be taken over.
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        info_ = other.info_;
        error_ = std::move(other.error_);
        path_ = std::move(other.path_);
    }
    return *this;
}

SoundFile::~SoundFile()
{
    close();
}

bool SoundFile::openRead(const std::string& path)
{
    close();
    // A pipe or a device could block the reader or never end.
    std::error_code ignored;
    const std::filesystem::file_status status = std::filesystem::status(path, ignored);
    // Only an existing non-regular entry is refused here; a missing path goes on to sf_open, whose
    // failure text is kept.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        error_ = "not a regular file";
        return false;
    }
    SF_INFO sfInfo{};
    SNDFILE* handle = sf_open(path.c_str(), SFM_READ, &sfInfo);
    if (!handle) {
        // With no handle, sf_strerror(nullptr) gives the text of the failed open.
        error_ = sf_strerror(nullptr);
        return false;
    }
    // A file that opens with no channel is closed and refused, so an open reader always reports at
    // least one channel.
    if (sfInfo.channels < 1) {
        sf_close(handle);
        error_ = "no channels";
        return false;
    }
    handle_ = handle;
    path_ = path;
    info_ = {sfInfo.frames, sfInfo.samplerate, sfInfo.channels, sfInfo.format, sfInfo.sections, sfInfo.seekable};
    return true;
}

int SoundFile::writableFormat(int format)
{
    // WAV keeps 8-bit samples unsigned; the signed code (the one documents
    // store for "8 bits") is written as the unsigned type WAV can hold.
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV && (format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_S8)
        return (format & ~SF_FORMAT_SUBMASK) | SF_FORMAT_PCM_U8;
    return format;
}

bool SoundFile::openWrite(const std::string& path, int sampleRate, int channels, int format)
{
    close();
    // Opening a pipe for writing waits for a reader that may never come.
    std::error_code ignored;
    const std::filesystem::file_status status = std::filesystem::status(path, ignored);
    // A missing path is neither pipe nor directory, so sf_open creates it.
    if (std::filesystem::is_fifo(status) || std::filesystem::is_socket(status)) {
        error_ = "a pipe or socket, not a file";
        return false;
    }
    if (std::filesystem::is_directory(status)) {
        error_ = "a directory, not a file";
        return false;
    }
    format = writableFormat(format);
    SF_INFO sfInfo{};
    sfInfo.samplerate = sampleRate;
    sfInfo.channels = channels;
    sfInfo.format = format;
    SNDFILE* handle = sf_open(path.c_str(), SFM_WRITE, &sfInfo);
    if (!handle) {
        error_ = sf_strerror(nullptr);
        return false;
    }
    // Samples beyond full scale are held at full scale, not wrapped around
    // to the opposite sign.
    sf_command(handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The peak chunk of float files carries the time of writing; without it
    // the same run always gives the same bytes.
    sf_command(handle, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    handle_ = handle;
    path_ = path;
    info_ = {0, sampleRate, channels, format, 0, 0};
    return true;
}

bool SoundFile::isFloatFormat(int format)
{
    const int type = format & SF_FORMAT_SUBMASK;
    return type == SF_FORMAT_FLOAT || type == SF_FORMAT_DOUBLE;
}

bool SoundFile::openUpdate(const std::string& path)
{
    close();
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) {
        error_ = "not a regular file";
        return false;
    }
    SF_INFO sfInfo{};
    SNDFILE* handle = sf_open(path.c_str(), SFM_RDWR, &sfInfo);
    if (!handle) {
        error_ = sf_strerror(nullptr);
        return false;
    }
    // Turning normalisation off makes a 16-bit sample of 1000 read as 1000.0 rather than about
    // 0.0305; float files keep their values either way.
    if (!isFloatFormat(sfInfo.format))
        sf_command(handle, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
    sf_command(handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_command(handle, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    handle_ = handle;
    path_ = path;
    info_ = {sfInfo.frames, sfInfo.samplerate, sfInfo.channels, sfInfo.format, sfInfo.sections, sfInfo.seekable};
    return true;
}

bool SoundFile::close()
{
    if (!handle_)
        return true;
    const int result = sf_close(sf(handle_));
    // The handle is dropped even when sf_close fails, so a later close or the destructor does not
    // close it twice.
    handle_ = nullptr;
    if (result != 0)
        error_ = sf_error_number(result);
    return result == 0;
}

int64_t SoundFile::seek(int64_t frame)
{
    if (!handle_)
        return -1;
    return sf_seek(sf(handle_), frame, SEEK_SET);
}

int64_t SoundFile::tell()
{
    if (!handle_)
        return -1;
    // A zero offset from the current position reports where the file stands without moving it.
    return sf_seek(sf(handle_), 0, SEEK_CUR);
}

int64_t SoundFile::readFrames(double* buffer, int64_t frames)
{
    if (!handle_ || frames <= 0)
        return 0;
    return sf_readf_double(sf(handle_), buffer, frames);
}

int64_t SoundFile::writeFrames(const double* buffer, int64_t frames)
{
    if (!handle_ || frames <= 0)
        return 0;
    const int64_t written = sf_writef_double(sf(handle_), buffer, frames);
    // A short write keeps the library's text; the caller sees the shortfall in the returned count.
    if (written < frames)
        error_ = sf_strerror(sf(handle_));
    return written;
}
