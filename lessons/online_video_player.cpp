#include "lessons/online_video_player.h"

#include "engine/video/video_player.h"

namespace trephine {

void OnlineVideoPlayer::Awake() {
    if (!videoPlayer) return;
    videoPlayer->source = VideoPlayer::Source::Url;
    videoPlayer->url = videoUrl;
    videoPlayer->audio = true;  // track 0 to the sound device
    videoPlayer->Prepare();
}

}  // namespace trephine
