// A normalised file carries one gain per channel, whatever the block length:
// blocks are written with the peak reached so far and brought to the final
// peak when the file is closed. A file whose peak came in its first block
// keeps the bytes of a single write.

#include "OutputFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// The same rate is passed to open as the sample period's inverse and to writeInOneGo, so the
// written file and its reference carry the same header rate.
constexpr double rate = 22050.0;
constexpr int block = 64;
// 16 * 64 + 21 = 1045 frames; with a buffer length of 64 that makes 16 full blocks and a 21-frame
// remainder that only close writes.
constexpr int length = 16 * block + 21; // the last block is short

// A quiet passage at 1 % of the loud one, then a loud passage whose level
// still rises, so the peak grows in nearly every block.
std::vector<double> rising(double phaseStep, double sign)
{
    std::vector<double> values;
    for (int i = 0; i < length; ++i) {
        // length / 2 is 522, so frames 0 to 521 sit at 0.01; from frame 522 the level runs from
        // about 0.75 up to 0.9995 at frame 1044, so later blocks keep setting a new peak.
        const double level = i < length / 2 ? 0.01 : 0.5 + 0.5 * i / length;
        // The 0.2 phase offset keeps frame 0 off zero; sign lets the second channel be inverted
        // and scaled to 0.4, giving it a peak of its own.
        values.push_back(sign * level * std::sin(phaseStep * i + 0.2));
    }
    return values;
}

// Largest absolute value; an empty vector gives 0.
double peakOf(const std::vector<double>& values)
{
    double peak = 0.0;
    for (const double v : values)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

// Root mean square over the half-open range from..to; callers pass from < to.
double rms(const std::vector<double>& values, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += values[i] * values[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The whole file as raw bytes, header included, for exact comparison.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file a single write of the given frames makes, as libsndfile writes it.
void writeInOneGo(const std::string& path, int format, int channels, const std::vector<double>& interleaved)
{
    SoundFile file;
    // A failing ASSERT here returns from this helper only, so the test goes on and fails later
    // when it compares against the reference file.
    ASSERT_TRUE(file.openWrite(path, static_cast<int>(rate), channels, format)) << file.errorText();
    const int64_t frames = static_cast<int64_t>(interleaved.size()) / channels;
    ASSERT_EQ(file.writeFrames(interleaved.data(), frames), frames);
    ASSERT_TRUE(file.close());
}

class OutputGain : public ::testing::Test {
protected:
    ScriptedInteraction user;
    TemporaryDirectory directory;

    // The message after << is only evaluated when the check fails, so front() is only reached when
    // errors is non-empty.
    void TearDown() override { EXPECT_TRUE(user.errors.empty()) << user.errors.front(); }
};

} // namespace

TEST_F(OutputGain, RisingRecordingComesOutWithOneGainPerChannel)
{
    struct Format {
        const char* name;
        int code;
        double tolerance; // against the file one write at the final scale makes
    };
    // For 16 bit, blocks written at a provisional scale and rescaled later may round one step away
    // from a single write, hence the 1/32768 allowance.
    const Format formats[] = {
        {"16 bit", wav16, 1.0 / 32768 + 1e-12}, // one quantisation step
        {"32 bit float", wavFloat, 1e-6},
        {"64 bit float", wavDouble, 1e-6},
    };
    struct Layout {
        const char* name;
        int normalize;
        bool shared;
    };
    const Layout layouts[] = {
        {"own peak", 1, false},
        {"global peak", 2, false},
        {"stereo, own peaks", 1, true},
        {"stereo, global peak", 2, true},
    };
    for (const Format& f : formats) {
        for (const Layout& l : layouts) {
            SCOPED_TRACE(std::string(f.name) + ", " + l.name);
            // The channels peak at different heights, so own-peak and global-peak normalisation
            // give channel 1 different gains; mono layouts use raw[0] only.
            const std::vector<std::vector<double>> raw = {rising(0.05, 1.0), rising(0.11, -0.4)};
            const int channels = l.shared ? 2 : 1;
            OutputTable table(channels);
            table[0].fileName = directory.file("rising.wav");
            table[0].format = f.code;
            for (int c = 0; c < channels; ++c)
                table[c].normalize = l.normalize;
            // Output 0 lists output 1 after its own signal (-1), and output 1 is joined to output
            // 0's file, so its samples become the right channel of rising.wav.
            if (l.shared) {
                table[0].addChannel(1, -1);
                table[1].destination = 0;
                table[1].output = 0;
            }
            // A buffer length of 64 makes the output write every 64 frames while its peak is still
            // rising.
            ASSERT_EQ(table.open(block, 1.0 / rate), 0);
            for (int i = 0; i < length; ++i) {
                std::vector<double> values;
                for (int c = 0; c < channels; ++c)
                    values.push_back(raw[static_cast<size_t>(c)][static_cast<size_t>(i)]);
                table.step(values);
            }
            table.close();

            const double globalPeak = channels == 2 ? std::max(peakOf(raw[0]), peakOf(raw[1])) : peakOf(raw[0]);
            std::vector<double> ideal;
            for (int i = 0; i < length; ++i) {
                for (int c = 0; c < channels; ++c) {
                    const std::vector<double>& v = raw[static_cast<size_t>(c)];
                    // Both files aim for a peak of 0.7; in the global-peak stereo cases channel 1
                    // takes channel 0's larger peak, so it ends up near 0.28.
                    const double scale = 0.7 / (l.normalize == 1 ? peakOf(v) : globalPeak);
                    ideal.push_back(scale * v[static_cast<size_t>(i)]);
                }
            }
            const std::string idealPath = directory.file("ideal.wav");
            writeInOneGo(idealPath, f.code, channels, ideal);

            const WrittenFile written = readWritten(table[0].fileName);
            const WrittenFile expected = readWritten(idealPath);
            ASSERT_EQ(written.info.frames, length);
            ASSERT_EQ(written.info.channels, channels);
            for (int c = 0; c < channels; ++c) {
                const std::vector<double> got = written.channel(c);
                const std::vector<double> want = expected.channel(c);
                for (int i = 0; i < length; ++i)
                    ASSERT_NEAR(got[static_cast<size_t>(i)], want[static_cast<size_t>(i)], f.tolerance)
                        << "channel " << c << " frame " << i;
                // The 16-bit case is skipped: the quiet passage spans only about 229 quantisation
                // steps, so its rounding error is far above 1e-6.
                if (f.code != wav16) {
                    // The quiet passage keeps its level relative to the loud one.
                    const std::vector<double>& v = raw[static_cast<size_t>(c)];
                    const size_t half = length / 2;
                    // One gain per channel leaves this quiet-to-loud RMS ratio unchanged; blocks
                    // left at an earlier, larger gain would raise it.
                    const double written_ratio = rms(got, 0, half) / rms(got, half, length);
                    const double raw_ratio = rms(v, 0, half) / rms(v, half, length);
                    EXPECT_NEAR(written_ratio / raw_ratio, 1.0, 1e-6) << "channel " << c;
                }
            }
        }
    }
}

TEST_F(OutputGain, EveryWayOfClosingGivesOneGain)
{
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<OutputPoint>&)> finish;
    };
    // Each case ends the recording a different way; all of them must leave finished.wav at the
    // final peak's gain.
    const Case cases[] = {
        {"close", [](std::unique_ptr<OutputPoint>& o) { o->close(); }},
        {"destructor", [](std::unique_ptr<OutputPoint>& o) { o.reset(); }},
        {"copy of other settings", [](std::unique_ptr<OutputPoint>& o) { o->copyFrom(OutputPoint()); }},
        {"move assignment", [](std::unique_ptr<OutputPoint>& o) { OutputPoint other; *o = std::move(other); }},
        {"moved elsewhere, then destroyed", [](std::unique_ptr<OutputPoint>& o) { OutputPoint other(std::move(*o)); }},
        {"open for a new run", [](std::unique_ptr<OutputPoint>& o) {
             // A new name keeps the reopened run from overwriting the file under test.
             o->fileName += ".next.wav";
             o->open(8, 1.0 / rate);
             o->close();
         }},
    };
    const std::vector<double> raw = rising(0.07, 1.0);
    const double scale = 0.7 / peakOf(raw);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes to and reads back the same path, replacing the previous case's file.
        const std::string path = directory.file("finished.wav");
        auto output = std::make_unique<OutputPoint>();
        output->fileName = path;
        output->format = wavFloat;
        output->normalize = 1;
        ASSERT_EQ(output->open(block, 1.0 / rate), 0);
        for (const double v : raw)
            output->putSample(v);
        c.finish(output);

        const std::vector<double> written = readWritten(path).channel(0);
        ASSERT_EQ(written.size(), raw.size());
        for (size_t i = 0; i < raw.size(); ++i)
            ASSERT_NEAR(written[i], scale * raw[i], 1e-6 * std::fabs(scale * raw[i]) + 1e-9) << "frame " << i;
    }
}

TEST_F(OutputGain, PeakInTheFirstBlockKeepsTheBytesOfOneWrite)
{
    struct Case {
        const char* name;
        int format;
        int normalize;
    };
    const Case cases[] = {
        {"16 bit, own peak", wav16, 1},
        {"24 bit, global peak", wav24, 2},
        {"32 bit float, own peak", wavFloat, 1},
        {"64 bit float, global peak", wavDouble, 2},
    };
    // The loudest sample comes first; the level falls after it.
    std::vector<double> raw;
    // Frame 3 is boosted to 1.5 and later frames decay as 1/(1 + 0.01 i), so the final peak is
    // known inside the first 64-frame block and no later rescaling is needed.
    for (int i = 0; i < length; ++i)
        raw.push_back((i == 3 ? 1.5 : 1.0 / (1.0 + 0.01 * i)) * std::sin(0.3 * i + 1.0));
    const double scale = 0.7 / peakOf(raw);
    std::vector<double> scaled;
    for (const double v : raw)
        scaled.push_back(scale * v);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputPoint output;
        output.fileName = directory.file("first.wav");
        output.format = c.format;
        output.normalize = c.normalize;
        ASSERT_EQ(output.open(block, 1.0 / rate), 0);
        for (const double v : raw)
            output.putSample(v);
        output.close();

        const std::string idealPath = directory.file("one-write.wav");
        writeInOneGo(idealPath, c.format, 1, scaled);
        const std::string written = bytesOf(output.fileName);
        // Even 8 bits per sample would give at least 1045 data bytes, so this rules out an empty
        // or header-only file.
        ASSERT_GT(written.size(), static_cast<size_t>(length));
        EXPECT_TRUE(written == bytesOf(idealPath)) << "the file differs from one write at the peak's scale";
    }
}
