// OnlineVideoPlayer hands its address to the player when it is created and starts preparing;
// only http(s) addresses play, the placeholder and other schemes end in the player's error.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/video/video_player.h"
#include "lessons/online_video_player.h"
#include "service/server.h"
#include "tests/support/counter_clip.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using namespace trephine::testing;

namespace {

// Builds an object that carries a video player and the component feeding it an address, then runs
// frames until the player settles in one of its two end states. One test serves a generated clip
// from a local service; the other walks through addresses that must be turned away.
class OnlineVideoPlayerTest : public EngineTest {
  protected:
    VideoPlayer& Made(const std::string& url) {
        engine->BeginBuild();
        SceneObject* object = engine->CreateObject("OnlineVideo", nullptr);
        auto* player = object->AddComponent<VideoPlayer>();
        auto* online = object->AddComponent<OnlineVideoPlayer>();
        online->videoPlayer = player;
        online->videoUrl = url;
        engine->EndBuild();
        // Stops at the first of prepared or error, or after 300 rounds of 2 ms, so at least 0.6
        // seconds. A player that never settles comes back in neither state and fails the caller's
        // first expectation.
        for (int i = 0; i < 300 && !player->isPrepared() && !player->hasError(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Frames(1);
        }
        return *player;
    }
};

TEST_F(OnlineVideoPlayerTest, PreparesTheVideoAtItsAddressWhenCreated) {
    const std::string folder = TemporaryFolder("online-video");
    MakeCounterClip(folder + "/Tips.mp4", CounterClip{});
    service::TarvessaService::Options options;
    // Port 0 leaves the choice of a free port to the system, so the address can be built only
    // after Start, from port().
    options.port = 0;
    options.dataFile = ":memory:";
    options.mediaDir = folder;
    service::TarvessaService service(options);
    service.Start();
    VideoPlayer& player =
        Made("http://127.0.0.1:" + std::to_string(service.port()) + "/media/Tips.mp4");
    EXPECT_TRUE(player.isPrepared()) << player.error();
    EXPECT_EQ(player.source, VideoPlayer::Source::Url);
    EXPECT_TRUE(player.audio);
    EXPECT_EQ(player.frameCount(), 50);
    service.Stop();
}

TEST_F(OnlineVideoPlayerTest, PlaysOnlyWebAddresses) {
    for (const char* url : {"yourvideourl", "file:///etc/passwd", "javascript:alert(1)",
                            "ftp://127.0.0.1/v.mp4", "/etc/passwd"}) {
        SCOPED_TRACE(url);
        // Otherwise an earlier address's message would satisfy the check for this one.
        log.Clear();
        VideoPlayer& player = Made(url);
        EXPECT_TRUE(player.hasError());
        EXPECT_FALSE(player.isPrepared());
        EXPECT_TRUE(log.Contains("only http and https")) << log.All();
    }
}

}  // namespace
