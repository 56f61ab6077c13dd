// VideoDecoder over libavformat/libavcodec, with libswscale for RGBA and libswresample for float
// sound. Sources are kept to what a lesson needs: local files or http(s) streams, demuxed only
// by the MP4/QuickTime and Matroska/WebM readers, so a crafted file cannot make FFmpeg follow a
// playlist or a reference to another protocol or file.
#include "engine/video/video_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/video/ffmpeg_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace trephine {

namespace {

constexpr const char* kFormats = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm";
constexpr const char* kFileProtocols = "file";
// https runs over tls, which runs over tcp, so the lower layers have to be listed as well or the
// connection is refused.
constexpr const char* kWebProtocols = "http,https,tcp,tls";
// A network read that stalls this long ends the stream with an error instead of freezing it.
constexpr const char* kNetworkTimeoutMicroseconds = "8000000";

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The reader's state behind avio's opaque pointer. position stays between 0 and bytes.size(), so
// the subtraction in ReadMemory cannot wrap.
struct MemoryInput {
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
};

// avio's read callback: copies what is left, up to size. With 100 bytes and position 90, a request
// for 64 returns 10 and the next returns AVERROR_EOF, which is how avio expects the end to be
// told.
int ReadMemory(void* opaque, std::uint8_t* buffer, int size) {
    auto* in = static_cast<MemoryInput*>(opaque);
    std::size_t left = in->bytes.size() - in->position;
    if (left == 0) return AVERROR_EOF;
    std::size_t n = std::min<std::size_t>(left, static_cast<std::size_t>(size));
    std::memcpy(buffer, in->bytes.data() + in->position, n);
    in->position += n;
    return static_cast<int>(n);
}

// avio's seek callback. AVSEEK_SIZE asks for the total size and must not move the position;
// AVSEEK_FORCE is only a hint, so it is masked off before whence is compared.
std::int64_t SeekMemory(void* opaque, std::int64_t offset, int whence) {
    auto* in = static_cast<MemoryInput*>(opaque);
    if (whence & AVSEEK_SIZE) return static_cast<std::int64_t>(in->bytes.size());
    std::int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = static_cast<std::int64_t>(in->position);
            break;
        case SEEK_END:
            base = static_cast<std::int64_t>(in->bytes.size());
            break;
        default:
            return -1;
    }
    // The end itself is a valid target. With 1000 bytes, SEEK_END and -200 gives 800, while
    // SEEK_END and 1 gives 1001 and fails with the position unchanged.
    std::int64_t to = base + offset;
    if (to < 0 || to > static_cast<std::int64_t>(in->bytes.size())) return -1;
    in->position = static_cast<std::size_t>(to);
    return to;
}

}  // namespace

// Owns every FFmpeg object of one decoder. Opening can stop at any stage, so pointers may still be
// null when the destructor runs.
struct VideoDecoder::Impl {
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;  // memory input only
    std::unique_ptr<MemoryInput> memory;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoStream = -1, audioStream = -1;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* decoded = av_frame_alloc();
    double startTime = 0;  // seconds of the video stream's first timestamp
    bool drained = false;  // the demuxer is at its end and the decoders have been flushed
    // Each is set once its decoder reports AVERROR_EOF, that is, after its last held frame has
    // been handed out; SeekToFrame clears them.
    bool videoDone = false, audioDone = false;

    // The free calls accept null. With custom I/O, avformat_close_input leaves io alone, so it is
    // released afterwards, starting with io->buffer, since avio may have replaced the buffer it
    // was given. The memory member goes last, after everything that reads from it.
    ~Impl() {
        sws_freeContext(scaler);
        swr_free(&resampler);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        av_frame_free(&decoded);
        av_packet_free(&packet);
        avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

VideoDecoder::VideoDecoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::IsWebAddress(const std::string& source) {
    auto starts = [&](const char* scheme) {
        std::size_t n = std::strlen(scheme);
        if (source.size() <= n) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(source[i])) != scheme[i]) return false;
        return true;
    };
    return starts("http://") || starts("https://");
}

// A null error drops the message. stop may be null too; otherwise the decoder keeps the pointer
// and reads it during later calls, so the flag must outlive the decoder.
std::unique_ptr<VideoDecoder> VideoDecoder::Open(const std::string& source, std::string* error,
                                                 const std::atomic<bool>* stop) {
    RouteFfmpegLog();
    auto impl = std::make_unique<Impl>();
    const bool web = IsWebAddress(source);
    if (!web && source.find("://") != std::string::npos) {
        if (error) *error = source + ": only files and http or https addresses are played";
        return nullptr;
    }
    // "file:" keeps a path that contains a colon from being read as a protocol.
    return OpenWith(std::move(impl), web ? source : "file:" + source, source, error, stop);
}

// Takes over the bytes and serves them through ReadMemory and SeekMemory. MemoryInput sits on the
// heap, so the pointer given to avio stays valid while impl is moved along.
std::unique_ptr<VideoDecoder> VideoDecoder::OpenMemory(std::vector<std::uint8_t> bytes,
                                                       std::string* error) {
    RouteFfmpegLog();
    auto impl = std::make_unique<Impl>();
    impl->memory = std::make_unique<MemoryInput>();
    impl->memory->bytes = std::move(bytes);
    constexpr int kBuffer = 1 << 16;
    // The buffer comes from av_malloc because avio may free or reallocate it itself.
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
    impl->io =
        avio_alloc_context(buffer, kBuffer, 0, impl->memory.get(), ReadMemory, nullptr, SeekMemory);
    impl->format = avformat_alloc_context();
    impl->format->pb = impl->io;
    // Marks pb as the caller's, so avformat does not close it; Impl's destructor does.
    impl->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    return OpenWith(std::move(impl), "", "the video in memory", error, nullptr);
}

// Shared end of Open and OpenMemory. url is what avformat opens, while name is the caller's
// wording, used in messages and to tell web from file. The decoder object is built first, so each
// early return releases everything through its destructor.
std::unique_ptr<VideoDecoder> VideoDecoder::OpenWith(std::unique_ptr<Impl> impl,
                                                     const std::string& url,
                                                     const std::string& name, std::string* error,
                                                     const std::atomic<bool>* stop) {
    std::unique_ptr<VideoDecoder> decoder(new VideoDecoder(std::move(impl)));
    decoder->stop_ = stop;
    Impl& d = *decoder->impl_;
    if (!d.format) d.format = avformat_alloc_context();
    // FFmpeg polls this during blocking reads and gives up when it returns 1, so setting the flag
    // also ends a stalled open. The opaque pointer is the heap address of the decoder, which does
    // not change when the unique_ptr is returned.
    d.format->interrupt_callback.callback = [](void* self) -> int {
        const auto* stop = static_cast<VideoDecoder*>(self)->stop_;
        return stop && stop->load() ? 1 : 0;
    };
    d.format->interrupt_callback.opaque = decoder.get();
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", kFormats, 0);
    // Bytes in memory come through the custom reader, so the protocol and network options concern
    // only files and web addresses.
    if (!d.memory) {
        const bool web = IsWebAddress(name);
        av_dict_set(&options, "protocol_whitelist", web ? kWebProtocols : kFileProtocols, 0);
        if (web) av_dict_set(&options, "rw_timeout", kNetworkTimeoutMicroseconds, 0);
    }
    int rc = avformat_open_input(&d.format, url.c_str(), nullptr, &options);
    // avformat_open_input leaves the entries it did not use in options, so the dictionary is freed
    // on success and failure alike.
    av_dict_free(&options);
    if (rc < 0) {
        // avformat_open_input frees the context on failure; a custom reader stays ours.
        d.format = nullptr;
        if (error) *error = name + ": cannot open the video (" + AvError(rc) + ")";
        return nullptr;
    }
    // Setup writes to its error pointer without testing it, so it gets a local string even when
    // the caller passed null.
    std::string why;
    if (!decoder->Setup(&why)) {
        if (error) *error = name + ": " + why;
        return nullptr;
    }
    return decoder;
}

namespace {
// Returns an opened decoder that the caller must free, or null with the reason in error when error
// is given.
AVCodecContext* OpenCodec(AVStream* stream, std::string* error) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        if (error)
            *error =
                std::string("unsupported codec ") + avcodec_get_name(stream->codecpar->codec_id);
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    // The stream's parameters, including any codec setup data, must be in the context before
    // avcodec_open2; a failed copy skips the open and shares its error path.
    int rc = avcodec_parameters_to_context(context, stream->codecpar);
    // One thread: the player decodes on its own worker, and frames leave in order at once.
    context->thread_count = 1;
    if (rc >= 0) rc = avcodec_open2(context, codec, nullptr);
    if (rc < 0) {
        avcodec_free_context(&context);
        if (error)
            *error =
                std::string("cannot open the ") + codec->name + " decoder (" + AvError(rc) + ")";
        return nullptr;
    }
    return context;
}
}  // namespace

// Picks the tracks, opens their decoders and fills info_. error must not be null. Failures use the
// comma operator: the message is assigned, then false is returned.
bool VideoDecoder::Setup(std::string* error) {
    Impl& d = *impl_;
    int rc = avformat_find_stream_info(d.format, nullptr);
    if (rc < 0) return *error = "not a readable video (" + AvError(rc) + ")", false;
    d.videoStream = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (d.videoStream < 0) return *error = "no picture track", false;
    AVStream* vs = d.format->streams[d.videoStream];
    const AVCodecParameters* par = vs->codecpar;
    if (par->width <= 0 || par->height <= 0) return *error = "the picture track has no size", false;
    // Tested before the decoder is opened, so an oversized track costs no codec setup.
    if (par->width > kMaxSide || par->height > kMaxSide)
        return *error = "the picture is " + std::to_string(par->width) + " x " +
                        std::to_string(par->height) + ", larger than " + std::to_string(kMaxSide) +
                        " on a side",
               false;
    d.video = OpenCodec(vs, error);
    if (!d.video) return false;

    // The average rate is preferred, with r_frame_rate as the fallback when it is unknown.
    // 30000/1001 becomes about 29.97; the check below keeps a zero denominator away from av_q2d.
    AVRational rate = vs->avg_frame_rate.num > 0 ? vs->avg_frame_rate : vs->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        return *error = "the picture track has no frame rate", false;
    info_.width = par->width;
    info_.height = par->height;
    info_.frameRate = av_q2d(rate);
    if (info_.frameRate <= 0 || info_.frameRate > 1000)
        return *error = "the picture track's frame rate is out of range", false;
    info_.codec = avcodec_get_name(par->codec_id);
    // A start_time of 1024 in a 1/12800 time base is 0.08 s. Next subtracts this and SeekToFrame
    // adds it back, so frame 0 is the first picture whatever the file's clock starts at.
    d.startTime = vs->start_time != AV_NOPTS_VALUE ? vs->start_time * av_q2d(vs->time_base) : 0;
    // The stream's own duration counts in its time base; the container's, used when the stream has
    // none, counts in AV_TIME_BASE units.
    if (vs->duration > 0 && vs->duration != AV_NOPTS_VALUE)
        info_.length = vs->duration * av_q2d(vs->time_base);
    else if (d.format->duration > 0)
        info_.length = d.format->duration / double(AV_TIME_BASE);
    // Without a stored count it is estimated: 10 s at 29.97 frames per second is 299.7, rounded to
    // 300.
    info_.frameCount =
        vs->nb_frames > 0 ? vs->nb_frames
                          : static_cast<std::int64_t>(std::llround(info_.length * info_.frameRate));
    if (info_.frameCount <= 0) return *error = "the picture track has no frames", false;
    // The length has to hold every counted frame: 300 frames at 25 per second raise a stated 11.96
    // s to 12 s.
    info_.length = std::max(info_.length, info_.frameCount / info_.frameRate);

    // Naming the picture track as related makes FFmpeg prefer sound from the same program.
    d.audioStream =
        av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, d.videoStream, nullptr, 0);
    if (d.audioStream >= 0) {
        std::string why;
        d.audio = OpenCodec(d.format->streams[d.audioStream], &why);
        if (d.audio && d.audio->sample_rate > 0 && d.audio->ch_layout.nb_channels > 0) {
            AVChannelLayout out;
            // At most two channels come out: six are mixed down to stereo, mono stays mono. The
            // sample rate is the same on both sides, so only layout and sample format change.
            av_channel_layout_default(&out, std::min(d.audio->ch_layout.nb_channels, 2));
            if (swr_alloc_set_opts2(&d.resampler, &out, AV_SAMPLE_FMT_FLT, d.audio->sample_rate,
                                    &d.audio->ch_layout, d.audio->sample_fmt, d.audio->sample_rate,
                                    0, nullptr) >= 0 &&
                swr_init(d.resampler) >= 0) {
                info_.hasAudio = true;
                info_.sampleRate = d.audio->sample_rate;
                info_.channels = out.nb_channels;
            }
        }
        // A sound track that cannot be read leaves a silent picture, not a failed video.
        if (!info_.hasAudio) {
            // A null d.audio is what Next and SeekToFrame test to leave sound out, and -1 puts the
            // track among those discarded below.
            avcodec_free_context(&d.audio);
            swr_free(&d.resampler);
            d.audioStream = -1;
        }
    }
    // Packets of tracks nobody decodes are dropped by the demuxer instead of being returned by
    // av_read_frame.
    for (unsigned i = 0; i < d.format->nb_streams; ++i)
        if (int(i) != d.videoStream && int(i) != d.audioStream)
            d.format->streams[i]->discard = AVDISCARD_ALL;
    return true;
}

// Returns one picture or one sound chunk per call, feeding packets until a decoder yields
// something. error must not be null. With decodePicture false the frame gets its index, time and
// size, but its pixels are left as they were.
VideoDecoder::Read VideoDecoder::Next(VideoFrame& frame, AudioChunk& audioOut, std::string* error,
                                      bool decodePicture) {
    Impl& d = *impl_;
    AVStream* vs = d.format->streams[d.videoStream];
    for (;;) {
        // Frames the decoders already hold go first.
        if (!d.videoDone) {
            int rc = avcodec_receive_frame(d.video, d.decoded);
            if (rc == 0) {
                std::int64_t pts = d.decoded->best_effort_timestamp;
                // Rounding absorbs coarse timestamps: at 30 frames per second in a millisecond
                // time base, frame 1 is stamped 33 ms, which gives 0.99 and so index 1. A missing
                // timestamp counts as 0.
                double t = (pts == AV_NOPTS_VALUE ? 0 : pts * av_q2d(vs->time_base)) - d.startTime;
                std::int64_t index = std::max<std::int64_t>(0, std::llround(t * info_.frameRate));
                // After a seek, pictures between the landing point and the target are decoded,
                // since later ones may depend on them, but not returned. Sound is not filtered, so
                // chunks may carry times before the target.
                if (index < skipUntil_) {
                    av_frame_unref(d.decoded);
                    continue;
                }
                skipUntil_ = -1;
                frame.index = index;
                // The time comes from the index, not the timestamp, so pictures lie on an even
                // grid: index 5 at 25 per second is 0.2 s.
                frame.time = index / info_.frameRate;
                frame.width = info_.width;
                frame.height = info_.height;
                bool converted = !decodePicture || ConvertPicture(frame);
                // ConvertPicture reads d.decoded, so the frame may be released only after it.
                av_frame_unref(d.decoded);
                if (!converted) return *error = "cannot convert the picture", Read::Error;
                return Read::Video;
            }
            if (rc == AVERROR_EOF)
                d.videoDone = true;
            else if (rc != AVERROR(EAGAIN))
                return *error = "picture decoding failed (" + AvError(rc) + ")", Read::Error;
        }
        if (d.audio && !d.audioDone) {
            int rc = avcodec_receive_frame(d.audio, d.decoded);
            if (rc == 0) {
                AVStream* as = d.format->streams[d.audioStream];
                std::int64_t pts = d.decoded->best_effort_timestamp;
                // Sound is timed from the picture track's start to share its clock, so sound that
                // begins earlier gets a negative time.
                audioOut.time =
                    (pts == AV_NOPTS_VALUE ? 0 : pts * av_q2d(as->time_base)) - d.startTime;
                // This is an upper bound. The buffer is sized for it, then cut to what swr_convert
                // delivered: 1024 stereo frames leave 2048 floats.
                int outFrames = swr_get_out_samples(d.resampler, d.decoded->nb_samples);
                audioOut.samples.resize(static_cast<std::size_t>(std::max(outFrames, 0)) *
                                        info_.channels);
                auto* out = reinterpret_cast<std::uint8_t*>(audioOut.samples.data());
                int got = swr_convert(d.resampler, &out, outFrames,
                                      const_cast<const std::uint8_t**>(d.decoded->extended_data),
                                      d.decoded->nb_samples);
                av_frame_unref(d.decoded);
                if (got < 0) return *error = "sound decoding failed", Read::Error;
                audioOut.samples.resize(static_cast<std::size_t>(got) * info_.channels);
                if (got > 0) return Read::Audio;
                continue;
            }
            if (rc == AVERROR_EOF)
                d.audioDone = true;
            else if (rc != AVERROR(EAGAIN))
                return *error = "sound decoding failed (" + AvError(rc) + ")", Read::Error;
        }
        if (d.videoDone && (!d.audio || d.audioDone)) return Read::End;
        if (d.drained) {
            // Flushed, yet a decoder still asks for input: nothing more will come.
            return Read::End;
        }
        // The interrupt callback covers blocking reads; this test also stops a loop whose reads
        // return at once.
        if (stop_ && stop_->load()) return *error = "stopped", Read::Error;
        int rc = av_read_frame(d.format, d.packet);
        if (rc == AVERROR_EOF) {
            // A null packet tells a decoder that no more input follows. It then gives out the
            // frames it still holds and reports AVERROR_EOF, which sets the done flags.
            d.drained = true;
            avcodec_send_packet(d.video, nullptr);
            if (d.audio) avcodec_send_packet(d.audio, nullptr);
            continue;
        }
        if (rc < 0) return *error = "reading the video failed (" + AvError(rc) + ")", Read::Error;
        AVCodecContext* target = d.packet->stream_index == d.videoStream   ? d.video
                                 : d.packet->stream_index == d.audioStream ? d.audio
                                                                           : nullptr;
        if (target) {
            // By now neither decoder had a frame left to give, so the packet is not refused for
            // lack of room.
            rc = avcodec_send_packet(target, d.packet);
            // A damaged packet is skipped; the decoder picks up at the next good one.
            (void)rc;
        }
        // The decoder keeps its own reference, so the packet is released whether it was sent,
        // refused or belonged to no track.
        av_packet_unref(d.packet);
    }
}

// Writes d.decoded into frame.rgba at the size in info_, with rows tightly packed. The bytes are
// in B, G, R, A order, whatever the field's name suggests.
bool VideoDecoder::ConvertPicture(VideoFrame& frame) {
    Impl& d = *impl_;
    AVFrame* f = d.decoded;
    // A stream that changes size mid-way is scaled back to its first size: the texture stays.
    if (f->width <= 0 || f->height <= 0 || f->width > kMaxSide || f->height > kMaxSide)
        return false;
    // The context is reused while size and pixel format stay the same and is replaced when either
    // changes.
    d.scaler = sws_getCachedContext(
        d.scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), info_.width,
        info_.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!d.scaler) return false;
    // The cast comes first so the product is computed in size_t; 1920 x 1080 needs 8,294,400
    // bytes.
    frame.rgba.resize(static_cast<std::size_t>(info_.width) * info_.height * 4);
    std::uint8_t* planes[1] = {frame.rgba.data()};
    int strides[1] = {info_.width * 4};
    return sws_scale(d.scaler, f->data, f->linesize, 0, f->height, planes, strides) > 0;
}

// Moves the demuxer to a point at or before the picture where it can, and leaves the rest to Next,
// which drops pictures until the target. If no seek works, the decoders and flags are left
// untouched.
bool VideoDecoder::SeekToFrame(std::int64_t index, std::string* error) {
    Impl& d = *impl_;
    // Setup refuses a video without frames, so the upper bound is at least 0; an index past the
    // end goes to the last frame.
    index = std::clamp<std::int64_t>(index, 0, info_.frameCount - 1);
    AVStream* vs = d.format->streams[d.videoStream];
    double seconds = index / info_.frameRate + d.startTime;
    // Frame 50 at 25 per second with a start of 0.08 s is 2.08 s, about 26624 ticks of 1/12800 s.
    // Rounding down errs towards an earlier landing point, which skipping makes up for.
    auto ts = static_cast<std::int64_t>(std::floor(seconds / av_q2d(vs->time_base)));
    int rc = av_seek_frame(d.format, d.videoStream, ts, AVSEEK_FLAG_BACKWARD);
    // The first try lands on a keyframe; if there is none to be found, the second accepts any
    // frame.
    if (rc < 0)
        rc = av_seek_frame(d.format, d.videoStream, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    if (rc < 0) {
        if (error) *error = "cannot seek (" + AvError(rc) + ")";
        return false;
    }
    // Drops frames from the old position and also takes the decoders out of the end state that the
    // null packets put them in, so a seek works after the video has ended.
    avcodec_flush_buffers(d.video);
    if (d.audio) avcodec_flush_buffers(d.audio);
    d.drained = d.videoDone = d.audioDone = false;
    skipUntil_ = index;
    return true;
}

}  // namespace trephine
