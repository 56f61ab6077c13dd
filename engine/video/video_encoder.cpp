// VideoEncoder: RGBA through libswscale to 4:2:0, x264 at a constant rate factor, AAC for sound,
// the MP4 muxer with its index moved to the front.
#include "engine/video/video_encoder.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/video/ffmpeg_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace trephine {

namespace {
// Turns raw RGBA pictures and optional float sound into one MP4, with all FFmpeg state held in
// Impl so that its destructor can clean up from any stage. Create must succeed first: it opens the
// encoders, describes the streams and writes the header. AddFrame and AddAudio can then be called
// in turn, and both pass their data through Encode, which drains finished packets into the shared
// muxer. Sound waits in pendingAudio until it fills an encoder frame. Finish flushes both
// encoders, writes the trailer and renames the temporary file, and until that succeeds the
// destructor deletes the temporary.
std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}
}  // namespace

struct VideoEncoder::Impl {
    std::string path, temporary;
    VideoEncoderSettings settings;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = av_packet_alloc();
    std::vector<float> pendingAudio;  // interleaved samples not yet a whole encoder frame
    std::int64_t frames = 0, samples = 0;
    bool headerWritten = false, finished = false;

    // Runs on half-built objects too, since Create drops the Impl on each failure; the FFmpeg free
    // calls accept null, and only format needs a test because it is dereferenced. The output is
    // closed before the context goes, as freeing the context does not close it, and before the
    // file is removed.
    ~Impl() {
        if (format && !(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
        avformat_free_context(format);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        av_frame_free(&picture);
        av_frame_free(&sound);
        av_packet_free(&packet);
        sws_freeContext(scaler);
        if (!finished && !temporary.empty()) std::remove(temporary.c_str());
    }

    // Returns false so that callers can report and leave in one statement; Create uses the comma
    // operator to turn that into a null pointer.
    bool Fail(std::string* error, const std::string& why) {
        if (error) *error = path + ": " + why;
        return false;
    }

    // Sends one frame (null: the end) and writes every packet the encoder gives back.
    bool Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string* error) {
        int rc = avcodec_send_frame(codec, frame);
        if (rc < 0) return Fail(error, "encoding failed (" + AvError(rc) + ")");
        for (;;) {
            rc = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants more input before it gives another packet, which is
            // normal while it buffers frames; EOF ends the drain after a null frame.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) return Fail(error, "encoding failed (" + AvError(rc) + ")");
            // The encoder counts in its own time base, but the muxer may choose another for the
            // stream when the header is written. With 1/25 against 1/12800, timestamp 3 becomes
            // 1536.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves the packet blank, so the same one can be
            // received into again. It also orders sound and picture packets by time.
            rc = av_interleaved_write_frame(format, packet);
            if (rc < 0) return Fail(error, "writing failed (" + AvError(rc) + ")");
        }
    }

    // Cuts pendingAudio into encoder frames. With mono sound, a frame size of 1024 and 2500
    // samples waiting, two frames go out and 452 samples stay; with flushPartial those 452 go out
    // too, followed by 572 zeros.
    bool EncodeAudioFrames(bool flushPartial, std::string* error) {
        const int channels = settings.channels;
        const int frameSize = audio->frame_size > 0 ? audio->frame_size : 1024;
        while (pendingAudio.size() >= std::size_t(frameSize * channels) ||
               (flushPartial && !pendingAudio.empty())) {
            std::size_t n = std::min<std::size_t>(frameSize, pendingAudio.size() / channels);
            // The encoder may still hold a reference to the buffer sent last time, so writing into
            // it directly could change sound not yet encoded.
            if (av_frame_make_writable(sound) < 0) return Fail(error, "no memory for sound");
            sound->nb_samples = frameSize;
            for (int c = 0; c < channels; ++c) {
                // The encoder takes planar floats, one array per channel, so the interleaved input
                // is split here: in stereo, sample i of channel 1 is at i * 2 + 1.
                auto* plane = reinterpret_cast<float*>(sound->data[c]);
                for (int i = 0; i < frameSize; ++i)
                    plane[i] =
                        std::size_t(i) < n ? pendingAudio[std::size_t(i) * channels + c] : 0.0f;
            }
            // The audio time base is 1/sampleRate, so the running count of samples per channel is
            // the timestamp itself.
            sound->pts = samples;
            samples += frameSize;
            pendingAudio.erase(pendingAudio.begin(), pendingAudio.begin() + n * channels);
            if (!Encode(audio, audioStream, sound, error)) return false;
        }
        return true;
    }
};

VideoEncoder::VideoEncoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
VideoEncoder::~VideoEncoder() = default;

std::unique_ptr<VideoEncoder> VideoEncoder::Create(const std::string& path,
                                                   const VideoEncoderSettings& s,
                                                   std::string* error) {
    RouteFfmpegLog();
    auto impl = std::make_unique<Impl>();
    Impl& e = *impl;
    e.path = path;
    e.temporary = path + ".part.mp4";
    e.settings = s;
    // 4:2:0 keeps one colour sample for each 2x2 block, so 1280x720 has 640x360 colour planes and
    // an odd side would not divide.
    if (s.width <= 0 || s.height <= 0 || s.width % 2 || s.height % 2)
        return e.Fail(error, "the picture size must be even and positive"), nullptr;
    if (s.frameRate <= 0) return e.Fail(error, "the frame rate must be positive"), nullptr;
    int rc = avformat_alloc_output_context2(&e.format, nullptr, "mp4", e.temporary.c_str());
    if (rc < 0 || !e.format) return e.Fail(error, "no MP4 writer (" + AvError(rc) + ")"), nullptr;

    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264) h264 = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!h264) return e.Fail(error, "no H.264 encoder in this FFmpeg"), nullptr;
    e.videoStream = avformat_new_stream(e.format, nullptr);
    e.video = avcodec_alloc_context3(h264);
    e.video->width = s.width;
    e.video->height = s.height;
    e.video->time_base = AVRational{1, s.frameRate};
    e.video->framerate = AVRational{s.frameRate, 1};
    e.video->gop_size = s.keyframeInterval;
    e.video->pix_fmt = AV_PIX_FMT_YUV420P;
    e.video->thread_count = 0;
    // MP4 keeps the codec's setup data in the file header rather than in the stream. The flag has
    // to be set before the encoder is opened.
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER)
        e.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(e.video->priv_data, "preset", "veryfast", 0);
    av_opt_set(e.video->priv_data, "crf", std::to_string(s.quality).c_str(), 0);
    rc = avcodec_open2(e.video, h264, nullptr);
    if (rc < 0)
        return e.Fail(error, "cannot open the H.264 encoder (" + AvError(rc) + ")"), nullptr;
    // Copied only after opening, when the encoder has filled in the setup data the header needs.
    avcodec_parameters_from_context(e.videoStream->codecpar, e.video);
    e.videoStream->time_base = e.video->time_base;
    e.videoStream->avg_frame_rate = e.video->framerate;

    if (s.sampleRate > 0) {
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!aac) return e.Fail(error, "no AAC encoder in this FFmpeg"), nullptr;
        e.audioStream = avformat_new_stream(e.format, nullptr);
        e.audio = avcodec_alloc_context3(aac);
        e.audio->sample_rate = s.sampleRate;
        e.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&e.audio->ch_layout, s.channels);
        e.audio->bit_rate = 96000;
        e.audio->time_base = AVRational{1, s.sampleRate};
        if (e.format->oformat->flags & AVFMT_GLOBALHEADER)
            e.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        rc = avcodec_open2(e.audio, aac, nullptr);
        if (rc < 0)
            return e.Fail(error, "cannot open the AAC encoder (" + AvError(rc) + ")"), nullptr;
        avcodec_parameters_from_context(e.audioStream->codecpar, e.audio);
        e.audioStream->time_base = e.audio->time_base;
        e.sound = av_frame_alloc();
        e.sound->format = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_copy(&e.sound->ch_layout, &e.audio->ch_layout);
        e.sound->sample_rate = s.sampleRate;
        // The encoder's frame size is known only once it is open; the fallback must match the one
        // in EncodeAudioFrames, which fills this buffer.
        e.sound->nb_samples = e.audio->frame_size > 0 ? e.audio->frame_size : 1024;
        if (av_frame_get_buffer(e.sound, 0) < 0)
            return e.Fail(error, "no memory for sound"), nullptr;
    }

    e.picture = av_frame_alloc();
    e.picture->format = AV_PIX_FMT_YUV420P;
    e.picture->width = s.width;
    e.picture->height = s.height;
    if (av_frame_get_buffer(e.picture, 0) < 0)
        return e.Fail(error, "no memory for pictures"), nullptr;
    // Both sizes are equal, so this converts colour without resizing.
    e.scaler = sws_getContext(s.width, s.height, AV_PIX_FMT_RGBA, s.width, s.height,
                              AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!e.scaler) return e.Fail(error, "no colour converter"), nullptr;

    // Left until the encoders and buffers are ready, so that a failure in those creates no file.
    // Both streams must exist before the header is written.
    rc = avio_open(&e.format->pb, e.temporary.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) return e.Fail(error, "cannot write (" + AvError(rc) + ")"), nullptr;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    rc = avformat_write_header(e.format, &options);
    av_dict_free(&options);
    if (rc < 0) return e.Fail(error, "cannot start the file (" + AvError(rc) + ")"), nullptr;
    e.headerWritten = true;
    return std::unique_ptr<VideoEncoder>(new VideoEncoder(std::move(impl)));
}

bool VideoEncoder::AddFrame(const std::uint8_t* rgba, std::string* error) {
    Impl& e = *impl_;
    if (e.finished) return e.Fail(error, "already finished");
    if (av_frame_make_writable(e.picture) < 0) return e.Fail(error, "no memory for pictures");
    const std::uint8_t* planes[1] = {rgba};
    // Rows are expected without padding: 1280 pixels take 5120 bytes.
    int strides[1] = {e.settings.width * 4};
    sws_scale(e.scaler, planes, strides, 0, e.settings.height, e.picture->data,
              e.picture->linesize);
    // With a time base of 1/frameRate the frame number is the timestamp: at 25 per second, frame
    // 50 is shown at 2 seconds.
    e.picture->pts = e.frames++;
    return e.Encode(e.video, e.videoStream, e.picture, error);
}

bool VideoEncoder::AddAudio(const float* samples, std::size_t frames, std::string* error) {
    Impl& e = *impl_;
    if (!e.audio) return e.Fail(error, "the video was made without a sound track");
    e.pendingAudio.insert(e.pendingAudio.end(), samples, samples + frames * e.settings.channels);
    return e.EncodeAudioFrames(false, error);
}

bool VideoEncoder::Finish(std::string* error) {
    Impl& e = *impl_;
    if (e.finished) return true;
    if (e.frames == 0) return e.Fail(error, "no picture was added");
    // A null frame makes the encoder release the pictures it was holding back; it takes no more
    // input afterwards.
    if (!e.Encode(e.video, e.videoStream, nullptr, error)) return false;
    // The padded remainder has to go in before the null frame that ends the sound.
    if (e.audio &&
        (!e.EncodeAudioFrames(true, error) || !e.Encode(e.audio, e.audioStream, nullptr, error)))
        return false;
    int rc = av_write_trailer(e.format);
    if (rc < 0) return e.Fail(error, "cannot end the file (" + AvError(rc) + ")");
    // Closing writes out buffered bytes, so it comes before the rename puts the file under its
    // final name.
    avio_closep(&e.format->pb);
    std::error_code ec;
    std::filesystem::rename(e.temporary, e.path, ec);
    if (ec) return e.Fail(error, "cannot move the video into place: " + ec.message());
    // Set last, so a failure in any earlier step still has the destructor remove the temporary
    // file.
    e.finished = true;
    return true;
}

// Counts pictures handed to the encoder, which may still be holding some of them until Finish.
std::int64_t VideoEncoder::framesWritten() const {
    return impl_->frames;
}

}  // namespace trephine
