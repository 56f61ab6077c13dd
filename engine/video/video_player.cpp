// VideoPlayer and its decode thread. The thread owns the decoder and keeps a short queue of
// decoded frames (and sound) ahead of the main thread; every seek starts a new generation, so
// frames decoded for an old position are dropped instead of shown. Frame buffers go back to the
// thread once shown, so steady playback allocates nothing.
#include "engine/video/video_player.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/live_pictures.h"
#include "engine/resources/resources.h"
#include "engine/video/audio_output.h"
#include "engine/video/video_decoder.h"

namespace trephine {

namespace {
constexpr std::size_t kQueuedFrames = 8;
constexpr double kMaxQueuedSound = 2.0;  // seconds decoded ahead at most
constexpr double kSoundAhead = 0.2;      // seconds handed to the device ahead of its play head
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

class VideoPlayer::Decoding {
    template <typename F>
    auto Locked(F f) const {
        std::lock_guard lock(mutex_);
        return f();
    }

  public:
    Decoding(std::string source, bool wantSound)
        : source_(std::move(source)), wantSound_(wantSound), thread_([this] { Run(); }) {}
    ~Decoding() {
        stopFlag_ = true;  // a blocking network read gives up before the join
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    bool opened() const {
        return Locked([&] { return opened_; });
    }
    bool failed() const {
        return Locked([&] { return failed_; });
    }
    std::string error() const {
        return Locked([&] { return error_; });
    }
    VideoInfo info() const {
        return Locked([&] { return info_; });
    }
    // The decoder is at the end of the current pass and every frame of it has been taken.
    bool drained() const {
        return Locked([&] { return ended_ && frames_.empty(); });
    }
    std::int64_t lastIndex() const {
        return Locked([&] { return lastIndex_; });
    }
    bool settled() const {
        return Locked([&] {
            return failed_ ||
                   (opened_ && pendingSeek_ < 0 && (ended_ || frames_.size() >= kQueuedFrames));
        });
    }

    void Seek(std::int64_t index) {
        {
            std::lock_guard lock(mutex_);
            ++generation_;
            pendingSeek_ = index;
            for (auto& f : frames_) spare_.push_back(std::move(f.rgba));
            frames_.clear();
            sound_.clear();
            soundQueued_ = 0;
            ended_ = false;
        }
        wake_.notify_all();
    }

    // The time of the next frame, if one is decoded.
    bool PeekFrame(double* time) const {
        return Locked([&] {
            if (frames_.empty()) return false;
            *time = frames_.front().time;
            return true;
        });
    }
    // Moves the next frame out; out's old pixel buffer goes back for reuse.
    bool TakeFrame(VideoFrame& out) {
        {
            std::lock_guard lock(mutex_);
            if (frames_.empty()) return false;
            if (!out.rgba.empty()) spare_.push_back(std::move(out.rgba));
            out = std::move(frames_.front());
            frames_.pop_front();
        }
        wake_.notify_all();
        return true;
    }
    bool TakeSound(AudioChunk& out) {
        {
            std::lock_guard lock(mutex_);
            if (sound_.empty()) return false;
            out = std::move(sound_.front());
            sound_.pop_front();
            soundQueued_ -= double(out.samples.size()) / std::max(1, info_.channels) /
                            std::max(1, info_.sampleRate);
        }
        wake_.notify_all();
        return true;
    }

  private:
    void Run() {
        std::string why;
        auto decoder = VideoDecoder::Open(source_, &why, &stopFlag_);
        {
            std::lock_guard lock(mutex_);
            if (!decoder) return void((failed_ = true, error_ = why));
            info_ = decoder->info();
            opened_ = true;
        }
        VideoFrame frame;
        AudioChunk chunk;
        for (;;) {
            std::int64_t seekTo = -1;
            std::uint64_t generation;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] {
                    return stop_ || pendingSeek_ >= 0 ||
                           (!ended_ && frames_.size() < kQueuedFrames &&
                            soundQueued_ < kMaxQueuedSound);
                });
                if (stop_) return;
                std::swap(seekTo, pendingSeek_);
                generation = generation_;
                if (frame.rgba.empty() && !spare_.empty()) {
                    frame.rgba = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            if (seekTo >= 0 && !decoder->SeekToFrame(seekTo, &why)) return Failed(why);
            VideoDecoder::Read read = decoder->Next(frame, chunk, &why);
            std::lock_guard lock(mutex_);
            if (stop_) return;
            if (generation != generation_) continue;  // a seek came in meanwhile
            switch (read) {
                case VideoDecoder::Read::Video:
                    lastIndex_ = std::max(lastIndex_, frame.index);
                    frames_.push_back(std::move(frame));
                    frame = VideoFrame{};
                    break;
                case VideoDecoder::Read::Audio:
                    if (!wantSound_) break;
                    soundQueued_ +=
                        double(chunk.samples.size()) / info_.channels / info_.sampleRate;
                    sound_.push_back(std::move(chunk));
                    chunk = AudioChunk{};
                    break;
                case VideoDecoder::Read::End:
                    ended_ = true;
                    break;
                case VideoDecoder::Read::Error:
                    failed_ = true;
                    error_ = source_ + ": " + why;
                    return;
            }
        }
    }

    void Failed(const std::string& why) {
        std::lock_guard lock(mutex_);
        failed_ = true;
        error_ = source_ + ": " + why;
    }

    const std::string source_;
    const bool wantSound_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> stopFlag_{false};
    bool stop_ = false;
    bool opened_ = false, failed_ = false, ended_ = false;
    std::string error_;
    VideoInfo info_;
    std::uint64_t generation_ = 0;
    std::int64_t pendingSeek_ = -1;
    std::int64_t lastIndex_ = -1;
    std::deque<VideoFrame> frames_;
    std::deque<AudioChunk> sound_;
    double soundQueued_ = 0;
    std::vector<std::vector<std::uint8_t>> spare_;
    std::thread thread_;  // last: starts once everything above exists
};

namespace {
std::vector<const VideoPlayer*>& LivePlayers() {
    static std::vector<const VideoPlayer*> players;
    return players;
}
}  // namespace

VideoPlayer::VideoPlayer() : texture_(LivePictures::Create()) {
    LivePlayers().push_back(this);
}

VideoPlayer::~VideoPlayer() {
    std::erase(LivePlayers(), this);
    Close();
    LivePictures::Release(texture_);
}

void VideoPlayer::Awake() {
    if (playOnAwake) Play();
}

void VideoPlayer::OnDestroy() {
    Close();
}

void VideoPlayer::SetPlaybackSpeed(double speed) {
    if (speed > 0 && std::isfinite(speed)) speed_ = speed;
}

void VideoPlayer::Prepare() {
    if (decoding_) return;
    Open();
}

void VideoPlayer::Open() {
    error_.clear();
    prepared_ = false;
    endRaised_ = false;
    std::string where;
    if (source == Source::Url) {
        if (!VideoDecoder::IsWebAddress(url))
            return Fail("video address refused (only http and https are played): " + url);
        where = url;
    } else {
        auto path = Resources::Resolve(clip);
        if (clip.empty() || !path)
            return Fail("video clip not found: " + (clip.empty() ? "(none)" : clip));
        where = *path;
    }
    seeking_ = true;  // the first frame shows as soon as it is decoded
    clock_ = 0;
    shownFrame_ = -1;
    decoding_ = std::make_unique<Decoding>(where, audio && AudioOutputs::Available());
}

void VideoPlayer::Close() {
    decoding_.reset();
    audioOut_.reset();
    prepared_ = playing_ = playWhenPrepared_ = seeking_ = false;
}

void VideoPlayer::Fail(const std::string& message) {
    Close();
    error_ = message;
    LivePictures::Clear(texture_);
    shownFrame_ = -1;
    Log::Error("video: " + message);
    errorReceived.Raise(*this, message);
}

void VideoPlayer::Play() {
    if (hasError()) return;
    if (!decoding_) Open();
    if (!decoding_) return;
    if (!prepared_) {
        playWhenPrepared_ = true;
        return;
    }
    if (endRaised_ && !isLooping) Seek(0);  // played to the end: from the start again
    playing_ = true;
    if (audioOut_) audioOut_->SetPaused(false);
}

void VideoPlayer::Pause() {
    playWhenPrepared_ = false;
    playing_ = false;
    if (audioOut_) audioOut_->SetPaused(true);
}

void VideoPlayer::Stop() {
    Pause();
    if (prepared_) Seek(0);
}

void VideoPlayer::SetFrame(std::int64_t index) {
    if (!prepared_) return;
    Seek(std::clamp<std::int64_t>(index, 0, frameCount() - 1));
}

void VideoPlayer::SetTime(double seconds) {
    if (!prepared_ || !std::isfinite(seconds)) return;
    seconds = std::clamp(seconds, 0.0, length());
    Seek(std::min<std::int64_t>(std::int64_t(std::floor(seconds * frameRate() + kTimeEpsilon)),
                                frameCount() - 1));
    clock_ = seconds;
    audioBase_ = clock_;
}

void VideoPlayer::Seek(std::int64_t index) {
    decoding_->Seek(index);
    clock_ = index / frameRate();
    audioBase_ = clock_;
    soundQueuedSinceFlush_ = 0;
    if (audioOut_) audioOut_->Flush();
    seeking_ = true;
    endRaised_ = false;
}

std::int64_t VideoPlayer::frameCount() const {
    return prepared_ ? info_.frameCount : 0;
}
double VideoPlayer::frameRate() const {
    return prepared_ ? info_.frameRate : 0;
}
double VideoPlayer::length() const {
    return prepared_ ? info_.length : 0;
}
int VideoPlayer::width() const {
    return prepared_ ? info_.width : 0;
}
int VideoPlayer::height() const {
    return prepared_ ? info_.height : 0;
}

bool VideoPlayer::decoderSettled() const {
    return !decoding_ || decoding_->settled();
}

bool VideoPlayer::AllDecodersSettled() {
    for (const VideoPlayer* player : LivePlayers())
        if (!player->decoderSettled()) return false;
    return true;
}

void VideoPlayer::Update() {
    if (!decoding_) return;
    if (decoding_->failed()) return Fail(decoding_->error());
    if (!prepared_) {
        if (!decoding_->opened()) return;
        info_ = decoding_->info();
        prepared_ = true;
        if (audio && info_.hasAudio) {
            audioOut_ = AudioOutputs::Make();
            if (audioOut_ && !audioOut_->Open(info_.sampleRate, info_.channels)) audioOut_.reset();
            if (audioOut_) audioOut_->SetPaused(true);
        }
        prepareCompleted.Raise(*this);
        if (!decoding_) return;  // a handler closed or failed it
        if (playWhenPrepared_) {
            playWhenPrepared_ = false;
            Play();
        }
    }
    const bool soundClock = audioOut_ && speed_ == 1.0;
    if (playing_) {
        if (soundClock) {
            FeedAudio();
            if (audioOut_->QueuedFrames() == 0) {
                // Nothing to hear (a gap, or a sound track shorter than the picture): the frame
                // clock carries the picture on, and the sound takes up from where it is.
                clock_ += Time::deltaTime();
                audioBase_ = clock_ - audioOut_->PlayedFrames() / info_.sampleRate;
            } else {
                clock_ = AudioClock();
            }
        } else {
            clock_ += Time::deltaTime() * speed_;
        }
    }
    ShowDueFrame();
    if (!playing_) return;
    const double frameTime = 1.0 / info_.frameRate;
    if (!decoding_->drained()) {
        // Without a sound clock the picture waits for a decoder that falls behind (a stalled
        // stream) rather than jumping ahead of the frames it has.
        double next;
        if (!soundClock && !seeking_ && shownFrame_ >= 0 && !decoding_->PeekFrame(&next))
            clock_ = std::min(clock_, (shownFrame_ + 1) * frameTime - kTimeEpsilon);
        return;
    }
    if (clock_ + kTimeEpsilon >= info_.length ||
        clock_ + kTimeEpsilon >= (decoding_->lastIndex() + 1) * frameTime)
        ReachEnd();
}

void VideoPlayer::ShowDueFrame() {
    bool took = false;
    double next;
    while (decoding_->PeekFrame(&next)) {
        // After a seek the first frame of the new position shows whatever the clock says.
        if (!seeking_ && next > clock_ + kTimeEpsilon) break;
        decoding_->TakeFrame(current_);
        took = true;
        if (seeking_) {
            seeking_ = false;
            break;
        }
    }
    if (!took) return;
    shownFrame_ = current_.index;
    LivePictures::Swap(texture_, current_.width, current_.height, current_.rgba, true);
}

double VideoPlayer::AudioClock() const {
    return audioBase_ + audioOut_->PlayedFrames() / info_.sampleRate;
}

void VideoPlayer::FeedAudio() {
    const int channels = info_.channels;
    const double rate = info_.sampleRate;
    while (audioOut_->QueuedFrames() < kSoundAhead * rate && decoding_->TakeSound(chunk_)) {
        std::size_t frames = chunk_.samples.size() / channels;
        double queuedEnd = audioBase_ + soundQueuedSinceFlush_ / rate;
        // A seek lands on the sound before the picture's key frame: what lies before the
        // position is dropped, so the sound starts where the picture does.
        std::size_t skip = 0;
        if (chunk_.time < queuedEnd)
            skip = std::min(frames, std::size_t(std::llround((queuedEnd - chunk_.time) * rate)));
        if (skip == frames) continue;
        audioOut_->Queue(chunk_.samples.data() + skip * channels, frames - skip);
        soundQueuedSinceFlush_ += double(frames - skip);
    }
}

void VideoPlayer::ReachEnd() {
    // A file that ends well before its own index says it should is cut short, not finished.
    if (decoding_->lastIndex() + 2 < info_.frameCount)
        return Fail("the video stops at frame " + std::to_string(decoding_->lastIndex() + 1) +
                    " of " + std::to_string(info_.frameCount) + " (cut short or broken)");
    if (!endRaised_) {
        endRaised_ = true;
        loopPointReached.Raise(*this);
        if (!decoding_) return;
    }
    if (isLooping) {
        Seek(0);
        return;
    }
    playing_ = false;
    if (audioOut_) audioOut_->SetPaused(true);
}

}  // namespace trephine
