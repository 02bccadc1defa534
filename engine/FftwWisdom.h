#pragma once

#include <string>

/// FFTW wisdom kept on disk, so that plans made with FFTW_MEASURE are measured
/// once per machine and size: `$XDG_CACHE_HOME/mero3k/fftw-wisdom`, or
/// `$HOME/.cache/mero3k/fftw-wisdom` when XDG_CACHE_HOME is not set.
namespace FftwWisdom {

/// Reads the wisdom file into FFTW, once per process (later calls do nothing).
void load();
/// Writes FFTW's wisdom to the file when it holds plans the file lacks.
void save();
/// The file, or an empty string when neither variable names a directory.
std::string path();
/// Switches the file on or off (default on); off also makes the next load read again.
void setEnabled(bool enabled);
/// Drops the wisdom FFTW holds in memory (the file stays), so the next plans are measured anew.
void forget();

} // namespace FftwWisdom
