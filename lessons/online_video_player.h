// OnlineVideoPlayer: a video played from a web address set in the scene. When the component is
// created it hands the address to its player, with the first sound track on, and starts
// preparing the video. Only http and https addresses are played; anything else (the
// placeholder text, a file or another scheme) is refused by the player with an error and a log
// line, and the picture stays blank.
#pragma once
#include <string>

#include "engine/scene/object.h"

namespace trephine {

class VideoPlayer;

class OnlineVideoPlayer : public Component {
  public:
    VideoPlayer* videoPlayer = nullptr;
    std::string videoUrl = "yourvideourl";

    void Awake() override;
};

}  // namespace trephine
