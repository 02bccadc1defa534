#pragma once

// What a movie file holds, as FFmpeg's own programs (ffprobe, ffmpeg) read
// it: its streams, a decoded picture and the decoded sound. The tests look
// at the file from outside, as a player would.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace movieprobe {

/// True when ffprobe and ffmpeg can be run.
inline bool available()
{
    return std::system("command -v ffprobe >/dev/null 2>&1 && command -v ffmpeg >/dev/null 2>&1") == 0;
}

/// The standard output of a shell command.
inline std::string output(const std::string& command)
{
    std::string text;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, read);
        pclose(pipe);
    }
    return text;
}

/// One stream's fields as ffprobe names them (codec_type, codec_name,
/// nb_read_frames, r_frame_rate, duration, channels, sample_rate, width, height).
using Stream = std::map<std::string, std::string>;

/// The streams of `file`, frames counted by reading them.
inline std::vector<Stream> streams(const std::string& file)
{
    const std::string text = output("ffprobe -v error -count_frames -show_entries "
                                    "stream=codec_type,codec_name,nb_read_frames,r_frame_rate,duration,channels,"
                                    "sample_rate,width,height -of compact=p=0 '" + file + "'");
    std::vector<Stream> found;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        Stream stream;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '|')) {
            const size_t equals = field.find('=');
            if (equals != std::string::npos)
                stream[field.substr(0, equals)] = field.substr(equals + 1);
        }
        if (!stream.empty())
            found.push_back(stream);
    }
    return found;
}

/// The streams of one type ("video", "audio").
inline std::vector<Stream> streamsOf(const std::vector<Stream>& all, const std::string& type)
{
    std::vector<Stream> of;
    for (const Stream& stream : all)
        if (stream.count("codec_type") && stream.at("codec_type") == type)
            of.push_back(stream);
    return of;
}

inline double number(const Stream& stream, const std::string& field)
{
    const auto found = stream.find(field);
    return found == stream.end() ? std::nan("") : std::atof(found->second.c_str());
}

/// Picture `index` (from 0) of `file` as rows of red, green, blue bytes,
/// top row first; empty when it cannot be had.
inline std::vector<unsigned char> picture(const std::string& file, int index, int width, int height)
{
    const std::string bytes = output("ffmpeg -v error -i '" + file + "' -vf 'select=eq(n\\," + std::to_string(index)
                                     + ")' -vsync 0 -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    if (bytes.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
        return {};
    return {bytes.begin(), bytes.end()};
}

/// The decoded soundtrack of `file` as interleaved floats.
inline std::vector<float> sound(const std::string& file)
{
    const std::string bytes = output("ffmpeg -v error -i '" + file + "' -map 0:a -f f32le -acodec pcm_f32le -");
    std::vector<float> samples(bytes.size() / sizeof(float));
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

/// The normalised correlation of channel `channel` of two interleaved
/// signals of `channels` channels over the first `frames` frames, the best
/// over shifts of up to `maxLag` frames either way.
inline double correlation(const std::vector<float>& a, const std::vector<float>& b, int channels, int channel,
                          long long frames, int maxLag = 2)
{
    double best = -1.0;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double ab = 0.0;
        double aa = 0.0;
        double bb = 0.0;
        for (long long i = 0; i < frames; ++i) {
            const long long j = i + lag;
            if (j < 0 || j >= frames)
                continue;
            const size_t ia = static_cast<size_t>(i * channels + channel);
            const size_t ib = static_cast<size_t>(j * channels + channel);
            if (ia >= a.size() || ib >= b.size())
                continue;
            ab += double(a[ia]) * double(b[ib]);
            aa += double(a[ia]) * double(a[ia]);
            bb += double(b[ib]) * double(b[ib]);
        }
        if (aa > 0.0 && bb > 0.0)
            best = std::max(best, ab / std::sqrt(aa * bb));
    }
    return best;
}

} // namespace movieprobe
