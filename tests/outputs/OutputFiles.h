#pragma once

#include "OutputPoint.h"
#include "SoundFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// libsndfile format codes as documents store them (WAV plus sample type).
constexpr int wav8 = 0x10001;
constexpr int wav16 = 0x10002;
constexpr int wav24 = 0x10003;
constexpr int wav32 = 0x10004;
constexpr int wavFloat = 0x10006;
constexpr int wavDouble = 0x10007;
constexpr int wavUnsigned8 = 0x10005;

/// A sound file as read back: what libsndfile reports and every sample.
struct WrittenFile {
    bool opened = false;
    SoundFileInfo info;
    std::vector<double> samples; // interleaved

    double at(int frame, int channel) const
    {
        return samples.at(static_cast<size_t>(frame) * static_cast<size_t>(info.channels) + static_cast<size_t>(channel));
    }
    std::vector<double> channel(int c) const
    {
        std::vector<double> values;
        for (int64_t i = 0; i < info.frames; ++i)
            values.push_back(at(static_cast<int>(i), c));
        return values;
    }
};

inline WrittenFile readWritten(const std::string& path)
{
    WrittenFile written;
    SoundFile file;
    if (!file.openRead(path))
        return written;
    written.opened = true;
    written.info = file.info();
    written.samples.resize(static_cast<size_t>(written.info.frames * written.info.channels));
    file.readFrames(written.samples.data(), written.info.frames);
    return written;
}

inline bool soxiAvailable()
{
    return std::system("command -v soxi >/dev/null 2>&1") == 0;
}

/// True when soxi is missing or reads the file without complaint.
inline bool soxiAccepts(const std::string& path)
{
    if (!soxiAvailable())
        return true;
    return std::system(("soxi '" + path + "' >/dev/null 2>&1").c_str()) == 0;
}

/// A model's output array in miniature: every record knows the table.
struct OutputTable {
    explicit OutputTable(int count) : records(static_cast<size_t>(count))
    {
        for (OutputPoint& record : records)
            record.setOutputTable(count, records.data());
    }
    OutputPoint& operator[](int i) { return records[static_cast<size_t>(i)]; }
    int open(int bufferLength, double samplePeriod)
    {
        for (OutputPoint& record : records)
            if (int result = record.open(bufferLength, samplePeriod); result != 0)
                return result;
        return 0;
    }
    /// One simulation step: every output gets its value, in index order.
    void step(const std::vector<double>& values)
    {
        for (size_t i = 0; i < records.size(); ++i)
            records[i].putSample(values[i]);
    }
    void close()
    {
        for (OutputPoint& record : records)
            record.close();
    }
    std::vector<OutputPoint> records;
};
