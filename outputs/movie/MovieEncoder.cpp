/*
 * Writes a movie as an MP4 file with H.264 pictures and an optional AAC soundtrack, in two phases.
 * During a run, addPicture converts each BGRA picture to YUV 4:2:0, encodes it and appends the
 * packets to an unnamed spool file beside the movie, while addSamples appends raw interleaved
 * float samples to a second spool. finish flushes the picture encoder, then reads the sound spool
 * back with per-channel gains, clamps and resamples it to the AAC rate, encodes it, and
 * interleaves both packet streams by time into the MP4; a failure after the movie file is opened
 * removes it. open must succeed before the other calls; after a failure, addPicture and addSamples
 * return false and finish reports the first error. State holds one movie's objects, and open,
 * abandon or finish drops it.
 */
#include "MovieEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

// One owner for each FFmpeg object.
struct CodecContextFree {
    // Deleters for unique_ptr: most FFmpeg free functions take a pointer to the pointer, so each
    // one is given the address of its local copy.
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerFree {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
struct ResamplerFree {
    void operator()(SwrContext* resampler) const { swr_free(&resampler); }
};
struct FifoFree {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
struct OutputFree {
    void operator()(AVFormatContext* output) const
    {
        // The I/O handle exists only after avio_open; finish closes it with avio_closep, which
        // nulls pb, so it is not closed twice here.
        if (output->pb)
            avio_closep(&output->pb);
        avformat_free_context(output);
    }
};
struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
struct SamplesFree {
    void operator()(uint8_t** planes) const
    {
        // av_samples_alloc_array_and_samples puts every plane's samples in one buffer at
        // planes[0], so that buffer is freed first, then the array of plane pointers.
        if (planes)
            av_freep(&planes[0]);
        av_freep(&planes);
    }
};

using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Scaler = std::unique_ptr<SwsContext, ScalerFree>;
using Resampler = std::unique_ptr<SwrContext, ResamplerFree>;
using Fifo = std::unique_ptr<AVAudioFifo, FifoFree>;
using Output = std::unique_ptr<AVFormatContext, OutputFree>;
using File = std::unique_ptr<std::FILE, FileClose>;
using Samples = std::unique_ptr<uint8_t*, SamplesFree>;

std::string ffmpegText(int code)
{
    // The zero-filled buffer keeps the returned text terminated within it.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// An unnamed file beside the movie (so a long movie's spool goes to the disk
// the user chose), removed from the directory at once; the system's
// temporary directory when the movie's own refuses.
File spoolBeside(const std::string& movie)
{
    std::filesystem::path directory = std::filesystem::path(movie).parent_path();
    // A bare file name has no parent path, so the spool goes to the current directory.
    if (directory.empty())
        directory = ".";
    std::string pattern = (directory / ".mero3k-movie-XXXXXX").string();
    // mkstemp fills in the XXXXXX of `pattern` in place, so it needs the string's writable data.
    const int fd = mkstemp(pattern.data());
    if (fd >= 0) {
        // Unlinked at once, the spool has no name and its space is freed when the FILE is closed,
        // whatever way the movie ends.
        unlink(pattern.c_str());
        if (std::FILE* file = fdopen(fd, "w+b"))
            return File(file);
        // fdopen failed, so the descriptor is closed here rather than leaked before falling back.
        close(fd);
    }
    // tmpfile may also fail; the empty File that results is what open checks for.
    return File(std::tmpfile());
}

// How an encoded picture waits in the spool: this, then its bytes.
struct SpooledPacket {
    // Written and read with fwrite/fread as raw bytes of this struct, so the spool is only
    // readable by the same build that wrote it; size is followed by that many bytes of packet
    // data.
    int64_t pts = 0;
    int64_t dts = 0;
    int64_t duration = 0;
    int32_t flags = 0;
    int32_t size = 0;
};

// AAC's rates; a soundtrack at any other rate is resampled to 48 kHz.
int aacRate(const AVCodec* codec, double rate)
{
    // The rate is rounded first: 44099.6 becomes 44100, which is kept only if the encoder lists
    // it; with no list, 48000 is always chosen.
    const int wanted = static_cast<int>(std::lround(rate));
    if (codec->supported_samplerates) {
        for (const int* r = codec->supported_samplerates; *r != 0; ++r)
            if (*r == wanted)
                return wanted;
    }
    return 48000;
}

// Process-wide, shared by every encoder, and read only when open sets FFmpeg's log level.
bool libraryMessages = false;

} // namespace

// Everything of one open movie; it lives only between a successful open and finish or abandon.
struct MovieEncoder::State {
    MovieFormat format;
    std::string error;
    bool failed = false;

    CodecContext video;
    Scaler scaler;
    Frame picture;
    Packet packet;
    File videoSpool;
    // Pictures accepted by the encoder; also the next picture's pts, in the 1/fps time base.
    long long pictures = 0;

    const AVCodec* audioCodec = nullptr;
    int audioRate = 0;                // Hz of the encoded soundtrack
    File soundSpool;
    // Frames (one sample per channel) written to the sound spool so far.
    long long soundFrames = 0;

    // Only the first failure is kept, since later ones usually follow from it; returning false
    // lets callers write return s.fail(...).
    bool fail(std::string text)
    {
        if (!failed) {
            failed = true;
            error = std::move(text);
        }
        return false;
    }

    bool spoolVideoPackets();
};

// Drains every packet the encoder has ready; EAGAIN (needs more pictures) and EOF (fully flushed)
// both end the loop normally.
bool MovieEncoder::State::spoolVideoPackets()
{
    for (;;) {
        const int received = avcodec_receive_packet(video.get(), packet.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0)
            return fail("the H.264 encoder failed: " + ffmpegText(received));
        SpooledPacket header;
        header.pts = packet->pts;
        header.dts = packet->dts;
        // Without a duration the last picture would last no time and the
        // stream come out one picture short.
        header.duration = packet->duration > 0 ? packet->duration : 1;
        header.flags = packet->flags;
        header.size = packet->size;
        // The bytes are written only if the header was, so a short header write never leaves data
        // without one.
        const bool written = std::fwrite(&header, sizeof header, 1, videoSpool.get()) == 1
                             && std::fwrite(packet->data, 1, static_cast<size_t>(packet->size), videoSpool.get())
                                    == static_cast<size_t>(packet->size);
        // The packet is emptied before the check so it can be reused by the next receive either
        // way.
        av_packet_unref(packet.get());
        if (!written)
            return fail("the movie's spool file could not be written (disk full?)");
    }
}

MovieEncoder::MovieEncoder() = default;
MovieEncoder::~MovieEncoder() = default;

bool MovieEncoder::isOpen() const
{
    return state_ != nullptr;
}

const MovieFormat& MovieEncoder::format() const
{
    // A static empty value gives callers a valid reference while no movie is open.
    static const MovieFormat none;
    return state_ ? state_->format : none;
}

const std::string& MovieEncoder::errorText() const
{
    static const std::string none;
    return state_ ? state_->error : none;
}

long long MovieEncoder::pictures() const
{
    return state_ ? state_->pictures : 0;
}

long long MovieEncoder::soundFrames() const
{
    return state_ ? state_->soundFrames : 0;
}

void MovieEncoder::showLibraryMessages(bool show)
{
    // Takes effect at the next open, which sets FFmpeg's log level from it.
    libraryMessages = show;
}

bool MovieEncoder::open(const MovieFormat& format, std::string& error)
{
    // Any movie already open is dropped, its spools closed without writing a movie.
    state_.reset();
    av_log_set_level(libraryMessages ? AV_LOG_INFO : AV_LOG_ERROR);
    // 4:2:0 chroma has half the resolution in both directions, so odd sizes are refused.
    if (format.width < 2 || format.height < 2 || format.width % 2 != 0 || format.height % 2 != 0) {
        error = "the movie's width and height must be even numbers of pixels, 2 or more";
        return false;
    }
    if (format.fps < 1) {
        error = "a movie needs at least one picture per second";
        return false;
    }
    // Zero channels means no soundtrack, but the rate must still be positive; !(rate > 0) also
    // refuses NaN.
    if (format.audioChannels < 0 || format.audioChannels > 8 || !(format.audioRate > 0.0)) {
        error = "a movie's soundtrack has 1 to 8 channels";
        return false;
    }

    // Built locally and moved into state_ only at the end, so each early return leaves the encoder
    // closed and frees what was made.
    auto state = std::make_unique<State>();
    state->format = format;

    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264) {
        error = "this FFmpeg has no H.264 encoder (libx264)";
        return false;
    }
    state->video.reset(avcodec_alloc_context3(h264));
    state->picture.reset(av_frame_alloc());
    state->packet.reset(av_packet_alloc());
    if (!state->video || !state->picture || !state->packet) {
        error = "out of memory";
        return false;
    }
    AVCodecContext& v = *state->video;
    v.width = format.width;
    v.height = format.height;
    // A time base of 1/fps lets each picture's pts simply be its index.
    v.time_base = AVRational{1, format.fps};
    v.framerate = AVRational{format.fps, 1};
    v.pix_fmt = AV_PIX_FMT_YUV420P;
    // The colours as the converter below makes them, so players show them so.
    v.color_range = AVCOL_RANGE_MPEG;
    v.colorspace = AVCOL_SPC_SMPTE170M;
    v.color_primaries = AVCOL_PRI_SMPTE170M;
    v.color_trc = AVCOL_TRC_SMPTE170M;
    // MP4 keeps the stream's parameter sets in its header, not in the stream.
    v.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The preset name and CRF quality go by name to libx264's private options.
    av_opt_set(v.priv_data, "preset", format.preset.c_str(), 0);
    av_opt_set_double(v.priv_data, "crf", format.quality, 0);
    if (const int opened = avcodec_open2(&v, h264, nullptr); opened < 0) {
        error = "the H.264 encoder could not be opened: " + ffmpegText(opened);
        return false;
    }
    // One picture frame, sized like the encoder, is reused for every picture.
    state->picture->format = v.pix_fmt;
    state->picture->width = v.width;
    state->picture->height = v.height;
    if (av_frame_get_buffer(state->picture.get(), 0) < 0) {
        error = "out of memory";
        return false;
    }
    // Same size in and out: the scaler only converts BGRA to YUV 4:2:0.
    state->scaler.reset(sws_getContext(v.width, v.height, AV_PIX_FMT_BGRA, v.width, v.height, AV_PIX_FMT_YUV420P,
                                       SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!state->scaler) {
        error = "the colour converter could not be set up";
        return false;
    }

    if (format.audioChannels > 0) {
        state->audioCodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!state->audioCodec) {
            error = "this FFmpeg has no AAC encoder";
            return false;
        }
        state->audioRate = aacRate(state->audioCodec, format.audioRate);
        // The sound spool is made only with a soundtrack; addSamples and finish check for it.
        state->soundSpool = spoolBeside(format.fileName);
        if (!state->soundSpool) {
            error = "no spool file for the soundtrack could be made";
            return false;
        }
    }
    state->videoSpool = spoolBeside(format.fileName);
    if (!state->videoSpool) {
        error = "no spool file for the pictures could be made";
        return false;
    }
    state_ = std::move(state);
    return true;
}

bool MovieEncoder::addPicture(const uint8_t* bgra, int stride, bool bottomUp)
{
    if (!state_ || state_->failed)
        return false;
    State& s = *state_;
    // The encoder may still reference the frame's buffers from the previous picture; this gives
    // the frame its own buffers before they are overwritten.
    if (const int writable = av_frame_make_writable(s.picture.get()); writable < 0)
        return s.fail("out of memory: " + ffmpegText(writable));
    const int height = s.format.height;
    // For a bottom-up image the start is the last row and the stride negative, so rows are read
    // upward: height 480 and stride 2560 start at byte 479 × 2560.
    const uint8_t* rows[1] = {bottomUp ? bgra + static_cast<ptrdiff_t>(height - 1) * stride : bgra};
    const int strides[1] = {bottomUp ? -stride : stride};
    sws_scale(s.scaler.get(), rows, strides, 0, height, s.picture->data, s.picture->linesize);
    // pts counts pictures in 1/fps: at 30 fps, picture 30 is shown at 1 s.
    s.picture->pts = s.pictures;
    if (const int sent = avcodec_send_frame(s.video.get(), s.picture.get()); sent < 0)
        return s.fail("the H.264 encoder refused a picture: " + ffmpegText(sent));
    // Counted only once the encoder accepted the picture.
    ++s.pictures;
    return s.spoolVideoPackets();
}

bool MovieEncoder::addSamples(const float* interleaved, int frames)
{
    if (!state_ || state_->failed)
        return false;
    State& s = *state_;
    // Without a soundtrack the samples are dropped and the call still succeeds.
    if (!s.soundSpool || frames <= 0)
        return true;
    // One float per channel per frame: 512 stereo frames are 1024 floats.
    const size_t values = static_cast<size_t>(frames) * static_cast<size_t>(s.format.audioChannels);
    if (std::fwrite(interleaved, sizeof(float), values, s.soundSpool.get()) != values)
        return s.fail("the movie's spool file could not be written (disk full?)");
    s.soundFrames += frames;
    return true;
}

void MovieEncoder::abandon()
{
    // No movie file exists before finish, so dropping the state leaves only closed, unnamed
    // spools, which vanish.
    state_.reset();
}

namespace {

// The soundtrack's encoding at the end: the spooled samples scaled,
// resampled to the encoder's rate and format, cut into the encoder's
// frames (1024 samples for AAC; a shorter last one) and encoded.
class SoundEncoding {
public:
    // Sets up the AAC encoder, a resampler from interleaved float at the input rate to planar
    // float at `rate`, a FIFO to cut frames, and a buffer for one chunk of spooled input.
    bool open(const AVCodec* codec, int rate, int channels, double inputRate, std::string& error)
    {
        channels_ = channels;
        context_.reset(avcodec_alloc_context3(codec));
        packet_.reset(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        if (!context_ || !packet_ || !frame_) {
            error = "out of memory";
            return false;
        }
        AVCodecContext& a = *context_;
        a.sample_fmt = AV_SAMPLE_FMT_FLTP;
        a.sample_rate = rate;
        av_channel_layout_default(&a.ch_layout, channels);
        // 64 kb/s per channel, at most 320 kb/s: stereo gets 128000, six channels 320000.
        a.bit_rate = std::min(64000 * channels, 320000);
        a.time_base = AVRational{1, rate};
        a.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (const int opened = avcodec_open2(&a, codec, nullptr); opened < 0) {
            error = "the AAC encoder could not be opened: " + ffmpegText(opened);
            return false;
        }
        // frame_size is known only after the encoder opens; 0 would mean any size, so 1024 is
        // used.
        frameSize_ = a.frame_size > 0 ? a.frame_size : 1024;

        AVChannelLayout layout{};
        av_channel_layout_default(&layout, channels);
        SwrContext* resampler = nullptr;
        // At least 1 Hz, so the rate ratio below never divides by zero.
        const int inRate = std::max(1, static_cast<int>(std::lround(inputRate)));
        const int set = swr_alloc_set_opts2(&resampler, &layout, AV_SAMPLE_FMT_FLTP, rate, &layout,
                                            AV_SAMPLE_FMT_FLT, inRate, 0, nullptr);
        // The resampler keeps its own copy of the layout, so the local one is released.
        av_channel_layout_uninit(&layout);
        resampler_.reset(resampler);
        if (set < 0 || swr_init(resampler_.get()) < 0) {
            error = "the soundtrack's resampler could not be set up";
            return false;
        }
        // Room for four encoder frames to begin with; writes grow it as needed.
        fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels, 4 * frameSize_));
        // Output room for a chunk of input at any rate ratio.
        outRoom_ = static_cast<int>(
            av_rescale_rnd(swr_get_delay(resampler_.get(), inRate) + kChunk, rate, inRate, AV_ROUND_UP) + 64);
        uint8_t** planes = nullptr;
        if (!fifo_ || av_samples_alloc_array_and_samples(&planes, nullptr, channels, outRoom_, AV_SAMPLE_FMT_FLTP, 0) < 0) {
            error = "out of memory";
            return false;
        }
        converted_.reset(planes);
        // One chunk of interleaved input: kChunk frames × channels floats.
        input_.resize(static_cast<size_t>(kChunk) * static_cast<size_t>(channels));
        return true;
    }

    // Reads `frames` frames from the start of `spool`; gains beyond the channel count are ignored
    // and missing ones are 1.0.
    void setSource(std::FILE* spool, long long frames, const std::vector<double>& gains)
    {
        spool_ = spool;
        left_ = frames;
        gains_.assign(static_cast<size_t>(channels_), 1.0);
        for (size_t c = 0; c < gains_.size() && c < gains.size(); ++c)
            gains_[c] = gains[c];
        std::rewind(spool_);
    }

    AVCodecContext* context() const { return context_.get(); }

    // The next encoded packet; false at the end of the stream (`error` set on failure).
    bool next(AVPacket*& packet, std::string& error)
    {
        for (;;) {
            const int received = avcodec_receive_packet(context_.get(), packet_.get());
            if (received == 0) {
                packet = packet_.get();
                return true;
            }
            if (received == AVERROR_EOF)
                return false;
            if (received != AVERROR(EAGAIN)) {
                error = "the AAC encoder failed: " + ffmpegText(received);
                return false;
            }
            if (!feed(error))
                return false;
        }
    }

private:
    static constexpr int kChunk = 4096;

    // Gives the encoder its next frame, or the end of the stream.
    bool feed(std::string& error)
    {
        // Converts until the FIFO holds a whole frame or the input and the resampler are
        // exhausted.
        while (!drained_ && av_audio_fifo_size(fifo_.get()) < frameSize_) {
            if (!convertMore(error))
                return false;
        }
        const int available = av_audio_fifo_size(fifo_.get());
        if (available == 0) {
            // Nothing left: a null frame flushes the encoder; EOF means it was already flushed and
            // is not an error.
            if (const int sent = avcodec_send_frame(context_.get(), nullptr); sent < 0 && sent != AVERROR_EOF) {
                error = "the AAC encoder could not be flushed: " + ffmpegText(sent);
                return false;
            }
            return true;
        }
        // The last frame may be short: 2500 samples with 1024 per frame give 1024, 1024 and 452.
        const int count = std::min(available, frameSize_);
        // Each frame gets new buffers, since the encoder may keep a reference to the previous
        // frame's.
        av_frame_unref(frame_.get());
        frame_->nb_samples = count;
        frame_->format = AV_SAMPLE_FMT_FLTP;
        frame_->sample_rate = context_->sample_rate;
        av_channel_layout_copy(&frame_->ch_layout, &context_->ch_layout);
        if (av_frame_get_buffer(frame_.get(), 0) < 0) {
            error = "out of memory";
            return false;
        }
        av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame_->data), count);
        // pts counts samples, matching the 1/rate time base.
        frame_->pts = pts_;
        pts_ += count;
        if (const int sent = avcodec_send_frame(context_.get(), frame_.get()); sent < 0) {
            error = "the AAC encoder refused the soundtrack: " + ffmpegText(sent);
            return false;
        }
        return true;
    }

    // Reads up to one chunk of spooled frames into the FIFO through the resampler; with the spool
    // used up, flushes the resampler, and an empty flush marks the end.
    bool convertMore(std::string& error)
    {
        int got = 0;
        if (left_ > 0) {
            // Whole chunks, then the rest: 5000 frames left are read as 4096, then 904.
            const int frames = static_cast<int>(std::min<long long>(kChunk, left_));
            const size_t values = static_cast<size_t>(frames) * static_cast<size_t>(channels_);
            if (std::fread(input_.data(), sizeof(float), values, spool_) != values) {
                error = "the soundtrack's spool file could not be read back";
                return false;
            }
            left_ -= frames;
            for (size_t i = 0; i < values; ++i) {
                // i % channels is the channel in interleaved order; a gain of 2.5 on 0.5 gives
                // 1.25, clamped to 1.0, and non-finite values become 0.
                const double value = gains_[i % static_cast<size_t>(channels_)] * input_[i];
                input_[i] = static_cast<float>(std::isfinite(value) ? std::clamp(value, -1.0, 1.0) : 0.0);
            }
            const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(input_.data())};
            // The resampler may return fewer frames than it took, holding some back as its delay
            // until flushed.
            got = swr_convert(resampler_.get(), converted_.get(), outRoom_, in, frames);
        } else {
            // What the resampler still holds, then the end.
            got = swr_convert(resampler_.get(), converted_.get(), outRoom_, nullptr, 0);
            if (got == 0)
                drained_ = true;
        }
        if (got < 0) {
            error = "the soundtrack could not be resampled: " + ffmpegText(got);
            return false;
        }
        if (got > 0 && av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(converted_.get()), got) < got) {
            error = "out of memory";
            return false;
        }
        return true;
    }

    int channels_ = 0;
    int frameSize_ = 1024;
    int outRoom_ = 0;
    CodecContext context_;
    Packet packet_;
    Frame frame_;
    Resampler resampler_;
    Fifo fifo_;
    Samples converted_;
    std::vector<float> input_;
    std::vector<double> gains_;
    std::FILE* spool_ = nullptr;
    long long left_ = 0;
    int64_t pts_ = 0;
    bool drained_ = false;
};

// The spooled pictures, one packet at a time.
class SpoolReader {
public:
    // Reads from the start of the pictures' spool; if the packet cannot be allocated, next reports
    // the end with no error.
    explicit SpoolReader(std::FILE* spool) : spool_(spool), packet_(av_packet_alloc()) { std::rewind(spool_); }

    // The next packet; false at the end (`error` set when the spool is damaged).
    bool next(AVPacket*& packet, std::string& error)
    {
        SpooledPacket header;
        // A header that cannot be read in full ends the stream without an error; a header read
        // with no data after it is an error.
        if (!packet_ || std::fread(&header, sizeof header, 1, spool_) != 1)
            return false;
        // av_new_packet allocates the data (with padding) for the packet just emptied.
        av_packet_unref(packet_.get());
        if (header.size < 0 || av_new_packet(packet_.get(), header.size) < 0
            || std::fread(packet_->data, 1, static_cast<size_t>(header.size), spool_) != static_cast<size_t>(header.size)) {
            error = "the pictures' spool file could not be read back";
            return false;
        }
        packet_->pts = header.pts;
        packet_->dts = header.dts;
        packet_->duration = header.duration;
        packet_->flags = header.flags;
        packet = packet_.get();
        return true;
    }

private:
    std::FILE* spool_;
    Packet packet_;
};

} // namespace

// Moving the state out closes the encoder whatever happens; `soundFrames` limits how many spooled
// sound frames go into the movie and `gains` scales each channel.
bool MovieEncoder::finish(const std::vector<double>& gains, long long soundFrames, std::string& error)
{
    if (!state_) {
        error = "no movie is being written";
        return false;
    }
    std::unique_ptr<State> state = std::move(state_);
    State& s = *state;
    const MovieFormat& f = s.format;
    const auto failed = [&](std::string text) {
        error = std::move(text);
        return false;
    };
    if (s.failed)
        return failed(s.error);

    // x264 holds pictures back for its look-ahead until it is flushed.
    if (const int sent = avcodec_send_frame(s.video.get(), nullptr); sent < 0)
        return failed("the H.264 encoder could not be flushed: " + ffmpegText(sent));
    // Collects the packets the flush released.
    if (!s.spoolVideoPackets())
        return failed(s.error);
    // Buffered spool writes can still fail here, such as on a full disk, so they are pushed out
    // before reading back.
    if (std::fflush(s.videoSpool.get()) != 0)
        return failed("the movie's spool file could not be written (disk full?)");

    // Kept within what was spooled: 10000 asked of 9000 spooled gives 9000, and 0 or less leaves
    // the movie silent.
    const long long soundKept = std::clamp(soundFrames, 0LL, s.soundFrames);
    SoundEncoding sound;
    const bool withSound = s.audioCodec && soundKept > 0;
    if (withSound) {
        // open sets `error` itself on failure.
        if (!sound.open(s.audioCodec, s.audioRate, f.audioChannels, f.audioRate, error))
            return false;
        if (std::fflush(s.soundSpool.get()) != 0)
            return failed("the movie's spool file could not be written (disk full?)");
        sound.setSource(s.soundSpool.get(), soundKept, gains);
    }

    AVFormatContext* allocated = nullptr;
    // The MP4 muxer is asked for by name, not guessed from the file name.
    avformat_alloc_output_context2(&allocated, nullptr, "mp4", f.fileName.c_str());
    if (!allocated)
        return failed("no MP4 writer in this FFmpeg");
    Output output(allocated);
    AVStream* videoStream = avformat_new_stream(output.get(), nullptr);
    // The picture stream is index 0 and the soundtrack, when there is one, index 1.
    AVStream* soundStream = withSound ? avformat_new_stream(output.get(), nullptr) : nullptr;
    if (!videoStream || (withSound && !soundStream))
        return failed("out of memory");
    avcodec_parameters_from_context(videoStream->codecpar, s.video.get());
    // The muxer may change these time bases when writing the header, so each packet is rescaled to
    // its stream's time base when written.
    videoStream->time_base = s.video->time_base;
    videoStream->avg_frame_rate = s.video->framerate;
    if (soundStream) {
        avcodec_parameters_from_context(soundStream->codecpar, sound.context());
        soundStream->time_base = sound.context()->time_base;
    }

    std::error_code ignored;
    // Closes the file through the Output deleter before deleting it; removal errors are ignored.
    const auto removeFile = [&] {
        output.reset();
        std::filesystem::remove(f.fileName, ignored);
    };
    // Failing here created no file, so nothing is removed.
    if (const int opened = avio_open(&output->pb, f.fileName.c_str(), AVIO_FLAG_WRITE); opened < 0)
        return failed("cannot write '" + f.fileName + "': " + ffmpegText(opened));
    if (const int written = avformat_write_header(output.get(), nullptr); written < 0) {
        removeFile();
        return failed("the MP4 header could not be written: " + ffmpegText(written));
    }

    // Both streams in time order, so a player reads the file front to back.
    SpoolReader pictures(s.videoSpool.get());
    AVPacket* picture = nullptr;
    AVPacket* soundPacket = nullptr;
    std::string problem;
    // Primes one packet from each stream; the sound is not started if the pictures' spool already
    // failed.
    bool morePictures = pictures.next(picture, problem);
    bool moreSound = withSound && problem.empty() && sound.next(soundPacket, problem);
    while (problem.empty() && (morePictures || moreSound)) {
        // DTS compared across time bases, pictures first on a tie: picture dts 1 at 1/30 (33.3 ms)
        // against sound dts 1024 at 1/48000 (21.3 ms) puts the sound first.
        const bool pictureFirst = morePictures
                                  && (!moreSound
                                      || av_compare_ts(picture->dts, s.video->time_base, soundPacket->dts,
                                                       sound.context()->time_base) <= 0);
        AVPacket* packet = pictureFirst ? picture : soundPacket;
        AVStream* stream = pictureFirst ? videoStream : soundStream;
        av_packet_rescale_ts(packet, pictureFirst ? s.video->time_base : sound.context()->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (const int written = av_interleaved_write_frame(output.get(), packet); written < 0) {
            problem = "the movie could not be written: " + ffmpegText(written);
            break;
        }
        // Only the stream just written advances, so the other stream's waiting packet is compared
        // again.
        if (pictureFirst)
            morePictures = pictures.next(picture, problem);
        else
            moreSound = sound.next(soundPacket, problem);
    }
    if (problem.empty()) {
        // The trailer is written only after all packets went through; for MP4 it completes the
        // index a player needs.
        if (const int written = av_write_trailer(output.get()); written < 0)
            problem = "the movie could not be finished: " + ffmpegText(written);
    }
    if (problem.empty()) {
        // avio_closep nulls pb, so the Output deleter does not close it again.
        if (const int closed = avio_closep(&output->pb); closed < 0)
            problem = "the movie could not be closed: " + ffmpegText(closed);
    }
    if (!problem.empty()) {
        // Any failure after the header leaves no partial movie behind.
        removeFile();
        return failed(problem);
    }
    return true;
}
