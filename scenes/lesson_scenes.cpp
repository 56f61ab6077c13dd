// The manual lesson scene of the training chapters: the lesson frame around the lesson's video,
// with play / pause, restart, the slider over its frames and its timer, previous and next lesson
// (the player reloads this scene on the bookmark's new lesson), finish at the end of the series,
// the tips, and an online video of the technique streamed from the address in the settings.
#include "scenes/lesson_scenes.h"

#include "app/scene_names.h"
#include "engine/core/config.h"
#include "engine/core/engine.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "engine/video/video_player.h"
#include "lessons/ns_overview_manual.h"
#include "lessons/online_video_player.h"
#include "lessons/overview_ui.h"
#include "scenes/training_scenes.h"
#include "scenes/ui_builder.h"

namespace trephine {

using namespace ui_build;

namespace {

constexpr Color kBackground{0.06f, 0.09f, 0.14f, 1};
constexpr Color kScreen{0, 0, 0, 1};

// The scene's own bindings: the slider's timer runs from a press of play, releasing the slider
// shows the frame it was left on, and the online video opens and closes over the lesson.
class ManualLessonBindings : public Component {
  public:
    NsOverviewManual* manual = nullptr;
    Button* openOnline = nullptr;
    Button* closeOnline = nullptr;
    SceneObject* onlinePanel = nullptr;
    VideoPlayer* onlinePlayer = nullptr;

    void Start() override {
        if (manual && manual->buttonPlay)
            subs_ += manual->buttonPlay->onClick.Subscribe([this] {
                if (manual->isPlaying) manual->SpawnTimer();
            });
        if (manual && manual->slider)
            if (auto* trigger = manual->slider->GetComponent<EventTrigger>())
                subs_ += trigger->pointerUp.Subscribe([this](const PointerEventData&) {
                    manual->SetFrame(int(manual->slider->value()), manual->player);
                });
        if (openOnline && onlinePanel && onlinePlayer)
            subs_ += openOnline->onClick.Subscribe([this] {
                if (manual && manual->isPlaying) manual->Pause();
                onlinePanel->SetActive(true);
                onlinePlayer->Play();
            });
        if (closeOnline && onlinePanel && onlinePlayer)
            subs_ += closeOnline->onClick.Subscribe([this] {
                onlinePlayer->Pause();
                onlinePanel->SetActive(false);
            });
    }

  private:
    SubscriptionSet subs_;
};

// The online video over the lesson area, hidden until asked for. It starts preparing when the
// scene loads (OnlineVideoPlayer), so it is ready by the time it is opened.
void BuildOnlineVideo(SceneObject* canvas, SceneObject* area, ManualLessonBindings* bindings) {
    Image* panel = MakePanel(area, "Panel_OnlineVideo", {0.5f, 1}, {0, -380}, {1280, 760});
    Image* screen =
        MakePanel(&panel->object(), "OnlineScreen", {0.5f, 1}, {0, -340}, {1184, 666}, kScreen);
    auto* player = screen->object().AddComponent<VideoPlayer>();
    player->isLooping = true;
    MakeRect(&screen->object(), "OnlinePicture")->object().AddComponent<RawImage>()->texture =
        player->texture();
    auto* online = screen->object().AddComponent<OnlineVideoPlayer>();
    online->videoPlayer = player;
    online->videoUrl = Config::Get().GetString("manualLessonOnlineVideoUrl", online->videoUrl);
    bindings->closeOnline =
        MakeButton(&panel->object(), "Button_CloseOnline", "Close", {0.5f, 0}, {0, 45}, {240, 70});
    bindings->openOnline =
        MakeButton(canvas, "Button_OnlineVideo", "Online video", {0, 0}, {900, 70}, {240, 90});
    bindings->onlinePanel = &panel->object();
    bindings->onlinePlayer = player;
    panel->object().SetActive(false);
}

void BuildManualLesson(Scene&) {
    SceneObject* canvas = MakeCanvas("Canvas");
    AddImage(&MakeRect(canvas, "Background")->object(), kBackground);
    LessonFrame frame = BuildLessonFrame(canvas, "", "");
    // The video lesson moves along its series itself (and reloads this scene), so the frame's
    // previous and next buttons are its own, not scene changes.
    Engine::Current().Destroy(frame.previous);
    Engine::Current().Destroy(frame.next);

    SceneObject* area = frame.lessonArea;
    Image* screen = MakePanel(area, "VideoScreen", {0.5f, 1}, {0, -360}, {1280, 720}, kScreen);
    auto* player = screen->object().AddComponent<VideoPlayer>();
    MakeRect(&screen->object(), "VideoPicture")->object().AddComponent<RawImage>()->texture =
        player->texture();

    auto* manual = CreateObject("NsOverviewManual", canvas)->AddComponent<NsOverviewManual>();
    manual->player = player;
    manual->slider = MakeSlider(area, "Slider_Video", {0.5f, 1}, {0, -760}, {1280, 36});
    manual->slider->SetWholeNumbers(true);
    manual->slider->object().AddComponent<EventTrigger>();
    manual->buttonPlay = MakeButton(canvas, "Button_Play", "Play / Pause", {0, 0}, {380, 70},
                                    {260, 90}, palette::Accent);
    manual->buttonImage = manual->buttonPlay->GetComponent<Image>();
    manual->buttonRestart =
        MakeButton(canvas, "Button_Restart", "Restart", {0, 0}, {640, 70}, {240, 90});
    manual->buttonBack = frame.previous->component;
    manual->buttonNext = frame.next->component;
    manual->buttonFinish = frame.finish->component;
    manual->buttonFinish->object().SetActive(false);

    auto* bindings =
        CreateObject("ManualLessonBindings", canvas)->AddComponent<ManualLessonBindings>();
    bindings->manual = manual;
    BuildOnlineVideo(canvas, area, bindings);
}

}  // namespace

void RegisterLessonScenes() {
    Registry::Get().RegisterScene(SceneNames::AneurysmManualTraining, BuildManualLesson);
}

}  // namespace trephine
