/*
 * Records the samples of one simulation output and writes them to a sound file: either one the
 * output owns, whose channels may come from other outputs of the same table, or another output's
 * file it is joined to. putSample buffers each value and tracks its peaks; a full buffer calls
 * flush, which a joined output hands to its owner, and writeBlock interleaves every channel's
 * samples scaled by its normalisation, then consumes them from each source. As peaks rise the
 * scales fall, so each new set of scales is noted with the frame it starts at, and closing
 * rescales earlier runs to the last one. open must come first; close, discard or the destructor
 * ends the file.
 */
#include "OutputPoint.h"

#include "ModelCodes.h"
#include "ModelValidation.h"
#include "UserInteraction.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <limits>
#include <utility>

namespace {

const char* const errorCaption = "Error !!!";

// Full scale is ±1.0; normalised outputs peak a little below it.
constexpr double headroom = 0.7;

// A record outside the table (index below 0) gets a generic name; index 0 with firstNumber 1 reads
// "Output 1".
std::string outputName(int index, int firstNumber)
{
    return index >= 0 ? "Output " + std::to_string(index + firstNumber) : std::string("An output");
}

// The factor a channel's samples are multiplied by: a fixed headroom without normalisation,
// otherwise headroom over the peak magnitude. A max of 2 and a min of -3.5 give peak 3.5 and scale
// 0.2; a zero peak or unknown mode gives 0, which writes silence.
double channelScale(const OutputPoint& source, double globalMax, double globalMin)
{
    double peak = 0.0;
    switch (source.normalize) {
    case OutputNormalization::kNone:
        return headroom;
    case OutputNormalization::kThisOutput:
        peak = std::max(source.maxValue, -source.minValue);
        break;
    case OutputNormalization::kAllOutputs:
        peak = std::max(globalMax, -globalMin);
        break;
    default:
        return 0.0;
    }
    return peak > 0.0 ? headroom / peak : 0.0;
}

} // namespace

OutputPoint::OutputPoint() = default;

// copyFrom takes only the settings, so a copy starts with no buffered samples and no file.
OutputPoint::OutputPoint(const OutputPoint& other) : OutputPoint()
{
    copyFrom(other);
}

// Any file this record has open is finished before the settings are taken over.
OutputPoint& OutputPoint::operator=(const OutputPoint& other)
{
    copyFrom(other);
    return *this;
}

OutputPoint::OutputPoint(OutputPoint&& other) noexcept
{
    *this = std::move(other);
}

// Finishes this record's own file, then takes over the other's settings, buffers, open file and
// scale runs; the other is emptied and its file closed, so its destructor has nothing left to
// write.
OutputPoint& OutputPoint::operator=(OutputPoint&& other) noexcept
{
    if (this == &other)
        return *this;
    finishOwnFile();
    static_cast<OutputSettings&>(*this) = other;
    bufferLength = other.bufferLength;
    outputTable = other.outputTable;
    tableCapacity = other.tableCapacity;
    minValue = other.minValue;
    maxValue = other.maxValue;
    previousValue = other.previousValue;
    integral = other.integral;
    samplePeriod = other.samplePeriod;
    sampleBuffer = std::move(other.sampleBuffer);
    bufferCount = other.bufferCount;
    soundFile = std::move(other.soundFile);
    frameArray = std::move(other.frameArray);
    writeFailed = other.writeFailed;
    clippedSamples = other.clippedSamples;
    firstNumber = other.firstNumber;
    scaleRunStarts = std::move(other.scaleRunStarts);
    scaleRuns = std::move(other.scaleRuns);
    blockScales = std::move(other.blockScales);
    framesWritten = other.framesWritten;
    fileMax = other.fileMax;
    fileMin = other.fileMin;
    // The record left behind holds no samples and no file any more.
    other.sampleBuffer.clear();
    other.frameArray.clear();
    other.bufferCount = 0;
    other.soundFile.close();
    other.forgetScales();
    return *this;
}

OutputPoint::~OutputPoint()
{
    finishOwnFile();
}

void OutputPoint::copyFrom(const OutputPoint& other)
{
    if (this == &other)
        return;
    finishOwnFile();
    static_cast<OutputSettings&>(*this) = other;
    bufferCount = 0;
}

// The table that channel entries and the joined output's number index into; a negative capacity
// counts as empty. Always returns 0.
int OutputPoint::setOutputTable(int capacity, OutputPoint* table)
{
    tableCapacity = std::max(capacity, 0);
    outputTable = table;
    return 0;
}

// Entries that can be used: channelCount cut to the list's size, so neither a negative count nor
// one beyond the list indexes past it.
int OutputPoint::listLength() const
{
    return std::clamp(channelCount, 0, static_cast<int>(channels.size()));
}

// Makes channelCount and the list agree, dropping entries past the count.
void OutputPoint::trimList()
{
    channelCount = listLength();
    channels.resize(static_cast<size_t>(channelCount));
}

// std::less gives a total order even for pointers outside the table, where a built-in comparison
// would be unspecified; a record outside gives -1.
int OutputPoint::indexInTable(const OutputPoint* record) const
{
    if (!outputTable || tableCapacity <= 0)
        return -1;
    const std::less<const OutputPoint*> before;
    if (before(record, outputTable) || !before(record, outputTable + tableCapacity))
        return -1;
    return static_cast<int>(record - outputTable);
}

// Entry -1 stands for this output itself, an index inside the table for that record, anything else
// for no source.
OutputPoint* OutputPoint::channelSource(int entry) const
{
    if (entry == -1)
        return const_cast<OutputPoint*>(this);
    if (entry >= 0 && outputTable && entry < tableCapacity)
        return outputTable + entry;
    return nullptr;
}

// A joined output writes to its owner's file; an output of its own writes only when it lists
// channels.
OutputPoint* OutputPoint::fileOwner()
{
    if (destination == OutputDestination::kJoined)
        return owner();
    return channelCount > 0 ? this : nullptr;
}

OutputPoint* OutputPoint::channelRecord(int channel) const
{
    if (channel < 0 || channel >= listLength())
        return nullptr;
    return channelSource(channels[static_cast<size_t>(channel)]);
}

// The scale writeBlock would use for this channel now, taking the peak over every source of the
// file as well as the peaks the file already reached.
double OutputPoint::channelGain(int channel) const
{
    const OutputPoint* source = channelRecord(channel);
    if (!source)
        return 0.0;
    // As writeBlock takes the file's peak: over every source of the file.
    double globalMax = fileMax;
    double globalMin = fileMin;
    for (int c = 0; c < listLength(); ++c) {
        if (const OutputPoint* other = channelRecord(c)) {
            globalMax = std::max(globalMax, other->maxValue);
            globalMin = std::min(globalMin, other->minValue);
        }
    }
    return channelScale(*source, globalMax, globalMin);
}

// Returns null when the number is outside the table, names this record, or names another joined
// output, so joins never chain.
OutputPoint* OutputPoint::owner() const
{
    if (!outputTable || output < 0 || output >= tableCapacity)
        return nullptr;
    OutputPoint* record = outputTable + output;
    if (record == this || record->destination == OutputDestination::kJoined)
        return nullptr;
    return record;
}

// Reports and fails unless the owner has its own file and lists this record as one of its
// channels.
bool OutputPoint::checkJoin() const
{
    const int self = indexInTable(this);
    const OutputPoint* file = owner();
    if (!file) {
        UserInteraction::current().error(errorCaption,
            outputName(self, firstNumber) + " is joined to the sound file of output " + std::to_string(output + firstNumber)
                + ", which is not an output in use with its own file.");
        return false;
    }
    if (self < 0 || file->findChannel(self) < 0) {
        UserInteraction::current().error(errorCaption,
            outputName(self, firstNumber) + " is joined to the sound file of output " + std::to_string(output + firstNumber)
                + ", but that file has no channel for it.");
        return false;
    }
    return true;
}

// Drops entries outside the table, then requires a channel left and every other output named to be
// joined to this one; each failure is reported.
bool OutputPoint::checkChannels()
{
    const int self = indexInTable(this);
    trimList();
    // Outputs that are not in use any more drop out of the file.
    std::erase_if(channels, [this](int entry) { return entry != -1 && !(entry >= 0 && outputTable && entry < tableCapacity); });
    channelCount = static_cast<int>(channels.size());
    if (channels.empty()) {
        UserInteraction::current().error(errorCaption,
            "The sound file " + fileName + " of " + outputName(self, firstNumber) + " has no channel left.");
        return false;
    }
    for (int entry : channels) {
        // Entries for this output itself need no join.
        if (entry < 0 || outputTable + entry == this)
            continue;
        const OutputPoint& source = outputTable[entry];
        if (self < 0 || source.destination != OutputDestination::kJoined || source.output != self) {
            UserInteraction::current().error(errorCaption,
                outputName(entry, firstNumber) + " is a channel of the sound file " + fileName + " of output "
                    + (self >= 0 ? std::to_string(self + firstNumber) : std::string("?")) + " but is not joined to it.");
            return false;
        }
    }
    return true;
}

// Resets everything of an earlier run, finishing any open file first. Returns 0, or -1 after an
// error; a failed allocation returns -1 without a message.
int OutputPoint::open(int newBufferLength, double newSamplePeriod)
{
    finishOwnFile();
    bufferCount = 0;
    writeFailed = false;
    clippedSamples = 0;
    forgetScales();
    std::vector<double>().swap(frameArray);

    if (newBufferLength < 1) {
        UserInteraction::current().error(errorCaption,
            "The buffer length for output sound files must be at least one sample.");
        return -1;
    }
    if (newBufferLength > RunLimits::kMaxBufferLength) {
        UserInteraction::current().error(errorCaption,
            "The buffer length for output sound files must be at most "
                + std::to_string(RunLimits::kMaxBufferLength) + " samples.");
        return -1;
    }
    // Rounds 1/period up only from .51: 22050.3 plus 0.49 floors to 22050, and 22050.6 gives
    // 22051.
    const double rate = std::isfinite(newSamplePeriod) && newSamplePeriod > 0.0
        ? std::floor(1.0 / newSamplePeriod + 0.49) : 0.0;
    // Written negated so that a NaN rate fails too.
    if (!(rate >= 1.0 && rate <= INT_MAX)) {
        UserInteraction::current().error(errorCaption,
            "The sample interval of the simulation gives no valid sample rate for the sound file " + fileName + ".");
        return -1;
    }
    try {
        sampleBuffer.assign(static_cast<size_t>(newBufferLength), 0.0);
    } catch (const std::exception&) {
        return -1;
    }
    bufferLength = newBufferLength;
    samplePeriod = newSamplePeriod;
    maxValue = minValue = previousValue = integral = 0.0;

    // A joined output only buffers; its owner's file holds its channel. An output with no channels
    // buffers without a file.
    if (destination == OutputDestination::kJoined)
        return checkJoin() ? 0 : -1;
    if (channelCount <= 0)
        return 0;

    if (!checkChannels())
        return -1;
    // Blocks of many channels are written in shorter pieces.
    const long long frames = std::clamp<long long>(RunLimits::kMaxFrameValues / channelCount, 1, bufferLength);
    try {
        frameArray.assign(static_cast<size_t>(frames) * static_cast<size_t>(channelCount), 0.0);
        // Room for the scales of many blocks; a level that keeps rising for
        // longer makes the table grow.
        constexpr size_t reservedRuns = 64;
        blockScales.assign(static_cast<size_t>(channelCount), 0.0);
        scaleRunStarts.reserve(reservedRuns);
        scaleRuns.reserve(reservedRuns * static_cast<size_t>(channelCount));
    } catch (const std::exception&) {
        return -1;
    }
    // The file is created only after every check and allocation has succeeded, so a failed open
    // leaves no file behind.
    if (!soundFile.openWrite(fileName, static_cast<int>(rate), channelCount, format)) {
        UserInteraction::current().error(errorCaption,
            "The sound file " + fileName + " could not be created:\n" + soundFile.errorText());
        return -1;
    }
    return 0;
}

// The integral adds the previous value, one sample behind: values 1, 1, 1 at period 0.5 are
// recorded as 0, 0.5, 1.0.
void OutputPoint::putSample(double value)
{
    // Velocities (the codes above pressure) are recorded as the running
    // integral of the weighted derivative.
    if (physics > OutputPhysics::kPressure) {
        integral += samplePeriod * previousValue;
        previousValue = value;
        value = integral;
    }
    if (value > maxValue)
        maxValue = value;
    if (value < minValue)
        minValue = value;
    // The tap fills until its vector is full, then takes no more.
    if (tap && tap->count < static_cast<int>(tap->samples.size()))
        tap->samples[static_cast<size_t>(tap->count++)] = value;

    const int capacity = static_cast<int>(sampleBuffer.size());
    if (capacity == 0)
        return;
    // A buffer is full on entry only when its last block could not be written, as with a shared
    // file still waiting for a source; a final flush forces out what is there.
    if (bufferCount >= capacity) {
        flush(true);
        // Only an output whose file cannot take its samples gets here.
        if (bufferCount >= capacity)
            bufferCount = 0;
    }
    sampleBuffer[static_cast<size_t>(bufferCount)] = value;
    ++bufferCount;
    // A full buffer offers its block at once; a shared file writes it only when every source is
    // full too.
    if (bufferCount >= capacity)
        flush(false);
}

// A joined output's samples are written by its owner, which reads them from this record's buffer.
void OutputPoint::flush(bool final)
{
    if (destination == OutputDestination::kJoined) {
        if (bufferCount <= 0)
            return;
        if (OutputPoint* file = owner())
            file->flush(final);
        return;
    }
    writeBlock(final, false);
}

// ownOnly takes only the entries for this output itself. A final block is as long as the longest
// buffer among the sources; otherwise it waits for full buffers everywhere.
void OutputPoint::writeBlock(bool final, bool ownOnly)
{
    const int channelsInFile = listLength();
    auto sourceOf = [&](int c) -> OutputPoint* {
        const int entry = channels[static_cast<size_t>(c)];
        return ownOnly && entry != -1 ? nullptr : channelSource(entry);
    };

    int frames = bufferCount;
    if (final) {
        for (int c = 0; c < channelsInFile; ++c)
            if (const OutputPoint* source = sourceOf(c))
                frames = std::max(frames, source->bufferCount);
    } else {
        // A shared file is written when this output and all its sources have a full block.
        if (frames < static_cast<int>(sampleBuffer.size()))
            return;
        for (int c = 0; c < channelsInFile; ++c)
            if (const OutputPoint* source = sourceOf(c); source && source->bufferCount < frames)
                return;
    }
    if (frames <= 0)
        return;

    // Sources left out of a last block (other records may be gone) keep the
    // global peak they had reached.
    double globalMax = fileMax;
    double globalMin = fileMin;
    for (int c = 0; c < channelsInFile; ++c) {
        if (const OutputPoint* source = sourceOf(c)) {
            globalMax = std::max(globalMax, source->maxValue);
            globalMin = std::min(globalMin, source->minValue);
        }
    }
    fileMax = globalMax;
    fileMin = globalMin;

    // frameArray holds whole frames for every channel; a longer block is written in several pieces
    // of this many frames.
    const int chunk = channelsInFile > 0 ? static_cast<int>(frameArray.size() / static_cast<size_t>(channelsInFile)) : 0;
    // After a short write the file is incomplete whatever follows.
    if (soundFile.isOpen() && chunk > 0 && !writeFailed) {
        // A channel list that changed since open gets a new scale table of its width.
        if (blockScales.size() != static_cast<size_t>(channelsInFile))
            blockScales.assign(static_cast<size_t>(channelsInFile), 0.0);
        for (int c = 0; c < channelsInFile; ++c) {
            const OutputPoint* source = sourceOf(c);
            // Not a number marks a channel without its source: it writes silence.
            blockScales[static_cast<size_t>(c)] = source ? channelScale(*source, globalMax, globalMin)
                                                         : std::numeric_limits<double>::quiet_NaN();
        }
        noteBlockScales(channelsInFile);
        // Integer formats cut values beyond ±1, so those are counted on their source; float
        // formats keep them.
        const bool clips = !SoundFile::isFloatFormat(soundFile.info().format);
        for (int start = 0; start < frames; start += chunk) {
            const int count = std::min(chunk, frames - start);
            for (int c = 0; c < channelsInFile; ++c) {
                OutputPoint* source = sourceOf(c);
                const double scale = blockScales[static_cast<size_t>(c)];
                // A source with fewer samples than the block is silent for the rest of it.
                const int available = source ? std::min(source->bufferCount, static_cast<int>(source->sampleBuffer.size())) : 0;
                for (int j = 0; j < count; ++j) {
                    const int i = start + j;
                    double value = i < available ? scale * source->sampleBuffer[static_cast<size_t>(i)] : 0.0;
                    if (!std::isfinite(value))
                        value = 0.0;
                    else if (clips && (value > 1.0 || value < -1.0))
                        ++source->clippedSamples;
                    frameArray[static_cast<size_t>(j) * static_cast<size_t>(channelsInFile) + static_cast<size_t>(c)] = value;
                }
            }
            // A short write marks the file failed and stops; the samples are still consumed below,
            // so buffering goes on.
            if (soundFile.writeFrames(frameArray.data(), count) < count) {
                writeFailed = true;
                break;
            }
            framesWritten += count;
        }
    }

    // Each source is consumed once even when listed on several channels: with channels [-1, 3, 3],
    // this record and record 3 each drop the block once.
    consume(frames);
    for (int c = 0; c < channelsInFile; ++c) {
        OutputPoint* source = sourceOf(c);
        if (!source || source == this)
            continue;
        bool seen = false;
        for (int earlier = 0; earlier < c && !seen; ++earlier)
            seen = sourceOf(earlier) == source;
        if (!seen)
            source->consume(frames);
    }
}

// Drops the first count samples and moves the rest to the front: 10 buffered and 6 taken leaves 4,
// now at positions 0 to 3.
void OutputPoint::consume(int count)
{
    const int available = std::min(bufferCount, static_cast<int>(sampleBuffer.size()));
    const int taken = std::clamp(count, 0, available);
    const int left = available - taken;
    if (left > 0)
        std::memmove(sampleBuffer.data(), sampleBuffer.data() + taken, static_cast<size_t>(left) * sizeof(double));
    bufferCount = left;
}

void OutputPoint::finishOwnFile()
{
    // Other records may already be gone here, so only this output's own
    // samples are written; channels of joined outputs stay silent.
    if (soundFile.isOpen())
        writeBlock(true, true);
    closeFile();
}

// A joined output's final flush makes its owner write its last block; the owner's own file is
// closed only by the owner.
void OutputPoint::close()
{
    flush(true);
    closeFile();
}

// Drops the buffered samples and removes the file without writing the rest.
void OutputPoint::discard()
{
    bufferCount = 0;
    forgetScales();
    if (!soundFile.isOpen())
        return;
    soundFile.close();
    removeFile();
}

// Closes the file, then brings earlier blocks to the last scale; a failure at either step removes
// the file and reports it.
void OutputPoint::closeFile()
{
    if (!soundFile.isOpen()) {
        forgetScales();
        return;
    }
    std::string error;
    if (!soundFile.close()) {
        writeFailed = true;
        error = soundFile.errorText();
    }
    if (!writeFailed && !applyOneGain(error))
        writeFailed = true;
    forgetScales();
    if (!writeFailed)
        return;
    // A file that lacks samples must not pass for a complete recording.
    removeFile();
    UserInteraction::current().error(errorCaption,
        "The sound file " + fileName + " could not be written completely:\n"
            + (error.empty() ? soundFile.errorText() : error) + "\nThe incomplete file was removed.");
}

// A new run is noted only when the scales differ from the last run's. Scales [0.35, 0.35] from
// frame 0 and then [0.2, 0.35] from frame 1024 give starts {0, 1024} and runs {0.35, 0.35, 0.2,
// 0.35}.
void OutputPoint::noteBlockScales(int channelsInFile)
{
    const size_t width = static_cast<size_t>(channelsInFile);
    const size_t runs = scaleRunStarts.size();
    // The channel list changed while the file was open: the scales of
    // earlier blocks no longer say which channel they belong to.
    if (runs > 0 && scaleRuns.size() != runs * width)
        return;
    const double* last = runs > 0 ? scaleRuns.data() + (runs - 1) * width : nullptr;
    // A channel that writes silence fits any scale: it keeps the one it had.
    for (size_t c = 0; c < width; ++c)
        if (std::isnan(blockScales[c]))
            blockScales[c] = last ? last[c] : 0.0;
    if (last && std::equal(blockScales.begin(), blockScales.begin() + static_cast<long>(width), last))
        return;
    scaleRunStarts.push_back(framesWritten);
    scaleRuns.insert(scaleRuns.end(), blockScales.begin(), blockScales.begin() + static_cast<long>(width));
}

void OutputPoint::forgetScales()
{
    scaleRunStarts.clear();
    scaleRuns.clear();
    framesWritten = 0;
    fileMax = 0.0;
    fileMin = 0.0;
}

// Multiplies each earlier run by the last scale over its own: 0.35 then 0.2 scales the first run's
// samples by about 0.571, so the file reads as if written at 0.2 throughout. The last run is never
// touched. Returns false with the error set when the file cannot be updated.
bool OutputPoint::applyOneGain(std::string& error)
{
    const size_t runs = scaleRunStarts.size();
    if (runs < 2 || scaleRuns.size() % runs != 0)
        return true;
    const size_t width = scaleRuns.size() / runs;
    const double* last = scaleRuns.data() + (runs - 1) * width;
    // Scales only fall as the peak rises, so a block is brought to the last
    // scale by the ratio of the two. A scale of 0 wrote silence, which stays.
    std::vector<double> ratios(width, 1.0);
    auto ratiosOf = [&](size_t run) {
        bool change = false;
        for (size_t c = 0; c < width; ++c) {
            const double used = scaleRuns[run * width + c];
            ratios[c] = used == last[c] || used == 0.0 ? 1.0 : last[c] / used;
            change = change || ratios[c] != 1.0;
        }
        return change;
    };
    bool change = false;
    // This first pass only checks whether any run needs rescaling before the file is opened.
    for (size_t run = 0; run + 1 < runs && !change; ++run)
        change = ratiosOf(run);
    if (!change)
        return true;

    // A device named as the destination cannot be read back.
    std::error_code ignored;
    // The file as it was created, even when the name was changed since.
    const std::string& path = soundFile.path();
    if (!std::filesystem::is_regular_file(path, ignored))
        return true;
    SoundFile file;
    // The file must still have this many channels and at least every frame written.
    if (!file.openUpdate(path) || file.info().channels != static_cast<int>(width)
        || file.info().frames < framesWritten) {
        error = file.isOpen() ? std::string("the file changed before its gain was set") : file.errorText();
        return false;
    }
    std::vector<double> local;
    // frameArray is reused when it holds a frame; otherwise a buffer of 4096 frames is made.
    std::vector<double>& buffer = frameArray.size() >= width ? frameArray : local;
    if (buffer.empty())
        local.assign(4096 * width, 0.0);
    const long long chunk = static_cast<long long>(buffer.size() / width);
    for (size_t run = 0; run + 1 < runs; ++run) {
        if (!ratiosOf(run))
            continue;
        const long long end = scaleRunStarts[run + 1];
        for (long long position = scaleRunStarts[run]; position < end; position += chunk) {
            const long long count = std::min(chunk, end - position);
            // Each piece is read, scaled and written back at the same position.
            if (file.seek(position) != position || file.readFrames(buffer.data(), count) != count) {
                error = "the written samples could not be read back";
                return false;
            }
            for (long long j = 0; j < count; ++j)
                for (size_t c = 0; c < width; ++c)
                    buffer[static_cast<size_t>(j) * width + c] *= ratios[c];
            if (file.seek(position) != position || file.writeFrames(buffer.data(), count) != count) {
                error = file.errorText();
                return false;
            }
        }
    }
    if (!file.close()) {
        error = file.errorText();
        return false;
    }
    return true;
}

// The path the file was created under, or fileName if none was created.
void OutputPoint::removeFile() const
{
    // Only a file this output created (under the name it was created with);
    // a device or pipe named as the destination stays.
    const std::string& path = soundFile.path().empty() ? fileName : soundFile.path();
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored))
        std::filesystem::remove(path, ignored);
}

// Searches only the usable part of the list; -1 when the source is not there.
int OutputPoint::findChannel(int source) const
{
    const int length = listLength();
    for (int i = 0; i < length; ++i)
        if (channels[static_cast<size_t>(i)] == source)
            return i;
    return -1;
}

// A joined output has no list. An empty list first gets the entry for this output itself, a source
// already listed is ignored, and an out-of-range position appends: [-1, 2] with source 5 at 1
// gives [-1, 5, 2].
void OutputPoint::addChannel(int source, int position)
{
    if (destination == OutputDestination::kJoined || source < -1)
        return;
    trimList();
    if (channels.empty())
        channels.push_back(-1);
    channelCount = static_cast<int>(channels.size());
    if (findChannel(source) >= 0)
        return;
    const int newCount = channelCount + 1;
    if (position < 0 || position >= newCount)
        channels.push_back(source);
    else
        channels.insert(channels.begin() + position, source);
    channelCount = newCount;
}

// findChannel searches only the usable entries, so the position stays valid after trimList.
int OutputPoint::removeChannel(int source)
{
    if (destination == OutputDestination::kJoined)
        return -1;
    const int position = findChannel(source);
    if (position < 0)
        return -1;
    trimList();
    channels.erase(channels.begin() + position);
    channelCount = static_cast<int>(channels.size());
    return 0;
}

// An out-of-range position means the end: moving -1 in [-1, 5, 2] to 7 gives [5, 2, -1].
int OutputPoint::moveChannel(int source, int position)
{
    if (destination == OutputDestination::kJoined)
        return -1;
    const int from = findChannel(source);
    if (from < 0)
        return -1;
    trimList();
    const int last = channelCount - 1;
    const int to = position < 0 || position > last ? last : position;
    channels.erase(channels.begin() + from);
    channels.insert(channels.begin() + to, source);
    return 0;
}
