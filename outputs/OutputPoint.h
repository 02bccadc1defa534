#pragma once

#include "ModelCodes.h"
#include "SoundFile.h"

#include <string>
#include <vector>

/// Where a listener or a movie's soundtrack gathers an output's samples as
/// they are recorded: room for a fixed number, filled by putSample, emptied
/// by its reader between blocks; samples beyond its room are dropped.
struct SampleTap {
    std::vector<double> samples;
    int count = 0;
};

/// The stored settings of an output point (document files, dialogs), copied as a whole.
struct OutputSettings {
    int normalize = OutputNormalization::kAllOutputs;
    int physics = OutputPhysics::kPressure;
    int destination = OutputDestination::kOwnFile;
    int output = -1;                 // owner of the file when joined
    int channelCount = 1;
    std::vector<int> channels{-1};   // source per channel: -1 this output, k output k;
                                     // the first channelCount entries are the list
    double radius = 0.0;             // polar position, 0 … 10
    double phase = 0.0;              // rad
    double x = 5.0;                  // 0 … 10
    double y = 5.0;                  // 0 … 10
    std::string fileName = "mero3K_out.wav";
    int format = SoundFormat::kWav16; // libsndfile format code

    /// Whether a run writes a sound file of this output's own: not joined
    /// to another output's file, and at least one channel.
    bool writesOwnFile() const { return destination != OutputDestination::kJoined && channelCount > 0; }
};

/// One output point: listens to the field at a position and records one
/// physical variable into a WAV file, alone or as a channel of a shared file.
class OutputPoint : public OutputSettings {
public:
    OutputPoint();
    /// Copies the settings (as copyFrom) of `other`; no open file is shared.
    OutputPoint(const OutputPoint& other);
    OutputPoint& operator=(const OutputPoint& other);
    OutputPoint(OutputPoint&&) noexcept;
    OutputPoint& operator=(OutputPoint&&) noexcept;
    /// Writes this output's own buffered samples and closes its file. It
    /// never reads other records (they may be gone): channels of joined
    /// outputs stay silent for that last block, so call close() on every
    /// output in use first.
    ~OutputPoint();

    /// Finishes its own file as the destructor does, then takes over the settings of `other`.
    void copyFrom(const OutputPoint& other);
    /// Tells the output the outputs in use: `capacity` records from `table`.
    int setOutputTable(int capacity, OutputPoint* table);
    /// Prepares a run; 0, or -1 (with a message) when the buffer or the file
    /// cannot be had or the file sharing reaches outside the outputs in use:
    /// a joined output needs an own-file owner in use that lists it, and a
    /// listed source must be an output in use joined to this one.
    int open(int bufferLength, double samplePeriod);
    /// Records one sample.
    void putSample(double value);
    /// Writes the buffered samples (a shared file waits for all its channels
    /// unless final; a final block is as long as its longest channel, shorter
    /// ones are silent at its end).
    void flush(bool final);
    /// Writes what is buffered, for a shared file all channels, and closes the file.
    /// A file that could not be written completely is removed, with a message.
    void close();
    /// Closes the file without writing and removes it: a run that could not
    /// start leaves no recording behind.
    void discard();

    void addChannel(int output, int position);
    int removeChannel(int output);
    int moveChannel(int output, int position);
    int findChannel(int output) const;

    /// The output whose sound file this one's samples go to in a prepared
    /// run: itself when it writes its own file, the owner when joined;
    /// nullptr when there is none.
    OutputPoint* fileOwner();
    /// Channels of this output's own file.
    int fileChannels() const { return listLength(); }
    /// The record whose samples channel `channel` of this output's file
    /// carries; nullptr for none.
    OutputPoint* channelRecord(int channel) const;
    /// The factor channel `channel` of this output's file is written with
    /// once the run ends with the peaks reached so far (the one gain the
    /// whole file gets); 0 for a channel without a source.
    double channelGain(int channel) const;

    // ---- Run-time state ----
    int bufferLength = 100000;       // samples
    OutputPoint* outputTable = nullptr;
    int tableCapacity = 150;
    double minValue = 0.0;
    double maxValue = 0.0;
    double previousValue = 0.0;
    double integral = 0.0;
    double samplePeriod = 1.0 / 22050; // s
    std::vector<double> sampleBuffer;
    int bufferCount = 0;
    SoundFile soundFile;
    std::vector<double> frameArray;  // interleaved frames of one block, allocated by open
    bool writeFailed = false;        // a block was not written in full since open
    int firstNumber = 1;             // messages number outputs from it: 1 as the dialogs, 0 as the document
    long long clippedSamples = 0; // samples beyond full scale written to an integer format since open
    /// Also takes every recorded sample while it has room: a listener's or
    /// a movie's soundtrack. Never copied or moved with the record; its
    /// reader sets it.
    SampleTap* tap = nullptr;

private:
    int listLength() const;
    void trimList();
    int indexInTable(const OutputPoint* record) const;
    OutputPoint* channelSource(int entry) const;
    OutputPoint* owner() const;
    bool checkJoin() const;
    bool checkChannels();
    void writeBlock(bool final, bool ownOnly);
    void consume(int count);
    void finishOwnFile();
    void closeFile();
    void removeFile() const;
    void noteBlockScales(int channelsInFile);
    void forgetScales();
    bool applyOneGain(std::string& error);

    // One gain per file: a normalised channel is written with the peak
    // reached so far, so at close the blocks written with an earlier scale
    // are brought to the last one. One row of scales per run of frames
    // written with the same scales.
    std::vector<long long> scaleRunStarts; // first frame of each run
    std::vector<double> scaleRuns;         // channels of the file per run
    std::vector<double> blockScales;       // of the block being written
    long long framesWritten = 0;
    // Peak over the file's sources so far, kept for a last block written
    // when the other records may be gone.
    double fileMax = 0.0;
    double fileMin = 0.0;
};
