// The dashboard end to end through the automation driver: its sections and buttons, a chapter
// opened, a lesson card started, and the news column filled from the local web service.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/scene_names.h"
#include "catalog/savings_controller.h"
#include "dashboard/news_controller.h"
#include "dashboard/ns_dashboard.h"
#include "engine/core/config.h"
#include "engine/resources/resources.h"
#include "lessons/chapter_reader.h"
#include "service/server.h"
#include "tests/support/app_fixture.h"

using namespace trephine;
using trephine::testing::AppTest;

namespace {

class DashboardScripts : public AppTest {
  protected:
    void Open() {
        engine->LoadSceneNow("NS_Dashboard");
        SavingsController::Instance().SetDisclaimerValueToTrue();
        Seconds(0.6);  // the dashboard wires its buttons half a second after it starts
    }
};

// Every experience of the AR section is built now: each card opens its scene (a lesson whose
// scene is missing says so: the training flow's tests cover the notice).
TEST_F(DashboardScripts, TheSectionsSwitchAndTheArCardsOpenTheirScenes) {
    Config::Get().Set("webServiceBaseUrl", "http://127.0.0.1:9/wp-json/plugin-tarvessa-api/v1/");
    Open();
    ASSERT_EQ(RunScript(R"(
click "LoginParent/Button_SkipLogin"
expect-active Section_Training true
expect-active Section_Modules false
toggle Toggle_Section_AR on
expect-active Section_AR true
expect-active Section_Training false
click Button_PosterAr
frames 2
expect-scene NS_Poster
)"),
              0)
        << scriptErrors;
    const std::pair<const char*, const char*> cards[] = {
        {"Button_BoxAr", SceneNames::BoxAR},
        {"Button_PalomirOneMarker", SceneNames::OneMarker},
        {"Button_Sutures", SceneNames::Sutures}};
    for (const auto& [card, scene] : cards) {
        Open();
        ASSERT_EQ(RunScript("toggle Toggle_Section_AR on\nclick " + std::string(card) +
                            "\nframes 2\nexpect-scene \"" + scene + "\"\n"),
                  0)
            << card << ": " << scriptErrors;
    }
    Open();
    ASSERT_EQ(RunScript(R"(
toggle Toggle_Section_Modules on
click Button_NS_Craniotomies
frames 2
expect-scene NS_Craniotomies_Step01
)"),
              0)
        << scriptErrors;
}

TEST_F(DashboardScripts, AChapterOpensWithItsDisabledCardsAndABuiltLessonStarts) {
    Config::Get().Set("webServiceBaseUrl", "http://127.0.0.1:9/wp-json/plugin-tarvessa-api/v1/");
    Open();
    // A lesson whose scene comes later (the reader marks it so): its card cannot be started.
    ApproachData* chapter = ChapterLibrary::Find("TNS Approach");
    OverviewLesson* hybrid = chapter->hybridTraning[0].get();
    hybrid->buttonInteractable = false;
    ASSERT_EQ(RunScript(R"(
click Button_OpenTNS
frames 2
expect-active Panel_Chapter true
expect-text Panel_Chapter/title TNS
expect-text "content_Mental Training/title" "Anatomy and indications"
expect-interactable "content_Mental Training/start" true
expect-interactable "content_Hybrid Training/start" false
click backButton
expect-active Panel_Chapter false
)"),
              0)
        << scriptErrors;
    hybrid->buttonInteractable = true;

    // A lesson whose scene is built starts from its card, after the loading fade.
    ApproachData* tns = ChapterLibrary::Find("TNS Approach");
    OverviewLesson* first = tns->mentalTraining[0].get();
    const std::string scene = first->sceneToLoad;
    first->sceneToLoad = "NS_Craniotomies_Step01";
    first->buttonInteractable = true;
    ASSERT_EQ(RunScript(R"(
click Button_OpenTNS
frames 2
click "content_Mental Training/start"
frames 1
expect-active canvasLoading true
seconds 1.2
expect-scene NS_Craniotomies_Step01
)"),
              0)
        << scriptErrors;
    first->sceneToLoad = scene;
}

TEST_F(DashboardScripts, TheNewsColumnFillsFromTheLocalService) {
    service::TarvessaService::Options o;
    o.mediaDir =
        (std::filesystem::path(Resources::Root()).parent_path() / "service" / "media").string();
    service::TarvessaService service(o);
    service.Start();
    Config::Get().Set("webServiceBaseUrl", service.baseUrl());
    Open();
    ASSERT_EQ(RunScript(R"(
click "LoginParent/Button_SkipLogin"
seconds 1
expect-active NewsFooter true
expect-text "NewsPanelScrollRect/title" "Pterional approach: new step-by-step module"
expect-contains "NewsPanelScrollRect/description" "sphenoid ridge"
click Button_ReadMore
)"),
              0)
        << scriptErrors;
    ASSERT_FALSE(engine->application().openedUrls.empty());
    EXPECT_EQ(engine->application().openedUrls.back(),
              "https://www.trephine-training.example/news/pterional-module/");
}

}  // namespace
