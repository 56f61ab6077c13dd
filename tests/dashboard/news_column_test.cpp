// The news column against the local web service and the fault server: interleaving up to the
// caps, pictures downloaded off the main thread, the waiting, offline and failure panels, and the
// addresses from the service that are refused. The carousel's swipe thresholds, the news shadow.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "catalog/savings_controller.h"
#include "dashboard/news_controller.h"
#include "dashboard/ns_dashboard.h"
#include "engine/core/config.h"
#include "engine/input/input.h"
#include "engine/render/runtime_pictures.h"
#include "engine/resources/resources.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "scenes/dashboard_scene.h"
#include "service/server.h"
#include "tests/support/app_fixture.h"
#include "tests/support/fault_server.h"

using namespace trephine;
using trephine::testing::AppTest;
using trephine::testing::FaultServer;

namespace {

namespace fs = std::filesystem;

// The title goes into every field that varies, so an item in the column can be traced to its
// source. The image address is well formed, but the tests expect nothing from it.
News MakeNews(const std::string& title) {
    NewsContract c;
    c.title = title;
    c.text = "text of " + title;
    c.image = "http://127.0.0.1:9/none.png";
    c.url = "https://example.org/" + title;
    return News(c);
}
Banner MakeBanner(const std::string& title) {
    BannerContract c;
    c.title = title;
    c.image = "http://127.0.0.1:9/none.png";
    return Banner(c);
}

// Each test opens the dashboard against a service it picks, steps frames until the downloads have
// landed, then compares the whole column as a list of strings.
class NewsColumn : public AppTest {
  protected:
    // The dashboard against the service at `base`, its disclaimer accepted.
    NewsController* OpenDashboard(const std::string& base) {
        // The address goes in before the scene loads, so the controller found below starts out
        // with this service and not with the configured one.
        Config::Get().Set("webServiceBaseUrl", base);
        engine->LoadSceneNow("NS_Dashboard");
        SavingsController::Instance().SetDisclaimerValueToTrue();
        return FindObjectOfType<NewsController>();
    }
    // Steps frames until `done` or 10 s of real time: downloads finish on the workers.
    template <typename F>
    bool FramesUntil(F done) {
        // The limit is on the wall clock because downloads run on worker threads in real time,
        // which simulated frames do not speed up.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            // Giving up returns false rather than failing here, so the caller's ASSERT_TRUE
            // reports the line that waited and its own message.
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frames(1);
            // The short sleep leaves the workers time to run; without it the loop would spin
            // through frames while a download is still under way.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Reduces the column to strings in child order: an item gives its title, anything else
    // (footer, waiting or offline panel) its object name. One comparison then checks order, count
    // and panels together.
    static std::vector<std::string> Column(const NewsController& c) {
        std::vector<std::string> out;
        for (const auto& child : c.NewsParent->children()) {
            // A destroyed object can still be among the children, so those marked for destruction
            // are left out; otherwise a panel already dismissed would be counted.
            if (child->destroyPending()) continue;
            auto* item = child->GetComponent<NewsAndBannerContainer>();
            out.push_back(item ? item->title->text() : child->name());
        }
        return out;
    }
    // The seeded service with its pictures from `mediaDir`.
    std::unique_ptr<service::TarvessaService> StartService(const std::string& mediaDir) {
        service::TarvessaService::Options o;
        o.mediaDir = mediaDir;
        auto s = std::make_unique<service::TarvessaService>(o);
        // The service is started before it is handed over, since callers ask for its base address
        // straight away. The caller owns it and must keep it alive while the dashboard fetches.
        s->Start();
        return s;
    }
    static std::string MediaDir() {
        return (fs::path(Resources::Root()).parent_path() / "service" / "media").string();
    }
};

// News and banners alternate until one kind runs out or reaches its cap, then the other continues
// alone. With caps 3 and 1, five news and two banners give n0, b0, n1, n2: b1, n3 and n4 are
// dropped. With one news item and three banners under a cap of 4, all the banners follow n0.
TEST_F(NewsColumn, NewsAndBannersInterleaveUpToTheirCaps) {
    struct Case {
        int newsCap, bannerCap, news, banners;
        std::vector<std::string> column;
    };
    const std::string footer = "NewsFooter";  // a copy bears its template's own name
    const Case cases[] = {
        {3, 1, 5, 2, {"n0", "b0", "n1", "n2", footer}},
        {2, 4, 1, 3, {"n0", "b0", "b1", "b2", footer}},
        {5, 5, 0, 0, {footer}},
    };
    // Offline, no fetched list can mix with the items each case stores by hand.
    engine->application().reachability = NetworkReachability::NotReachable;
    for (const Case& c : cases) {
        engine->LoadSceneNow("NS_Dashboard");
        auto* controller = FindObjectOfType<NewsController>();
        ASSERT_NE(controller, nullptr);
        Frames(1);  // it starts offline: the offline panel and the footer, cleared for the case
        for (const auto& child : controller->NewsParent->children()) Destroy(child.get());
        controller->NewsCap = c.newsCap;
        controller->BannerCap = c.bannerCap;
        controller->newses.clear();
        for (int i = 0; i < c.news; ++i) controller->StoreNews(MakeNews("n" + std::to_string(i)));
        for (int i = 0; i < c.banners; ++i)
            controller->StoreBanners(MakeBanner("b" + std::to_string(i)));
        controller->CreateItems();
        EXPECT_EQ(Column(*controller), c.column) << c.newsCap << "/" << c.bannerCap;
    }
}

TEST_F(NewsColumn, TheLocalServiceFillsTheColumnWithItsPictures) {
    auto service = StartService(MediaDir());
    NewsController* news = OpenDashboard(service->baseUrl());
    Frames(1);
    EXPECT_NE(FindObject("Await Object"), nullptr);  // waiting while the lists come
    // Eight pictures shown means that both lists have arrived and each item has its picture; with
    // the footer that makes the nine entries checked below.
    ASSERT_TRUE(FramesUntil([&] { return news->picturesShown() == 8; }))
        << news->picturesShown() << " of " << news->picturesRequested();
    const auto column = Column(*news);
    ASSERT_EQ(column.size(), 9u);
    EXPECT_EQ(column[0], "Pterional approach: new step-by-step module");
    EXPECT_EQ(column[1], "Training box AR");
    EXPECT_EQ(column.back(), "NewsFooter");
    EXPECT_EQ(FindObject("Await Object"), nullptr);
    for (const auto& child : news->NewsParent->children())
        if (auto* item = child->GetComponent<NewsAndBannerContainer>()) {
            // A downloaded picture is referred to by a runtime name in the sprite field, and that
            // name must lead back to the decoded picture with its real size.
            ASSERT_TRUE(RuntimePictures::IsRuntimeName(item->image->sprite));
            auto picture = RuntimePictures::Find(item->image->sprite);
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->width, 1024);
            EXPECT_EQ(picture->height, 576);
        }
    // Read more opens the item's own page.
    auto* first = news->NewsParent->children()[0]->GetComponent<NewsAndBannerContainer>();
    first->Button_ReadMore->onClick.Raise();
    ASSERT_FALSE(engine->application().openedUrls.empty());
    EXPECT_EQ(engine->application().openedUrls.back(),
              "https://www.trephine-training.example/news/pterional-module/");
    // The pictures go with the scene.
    const std::size_t before = RuntimePictures::Count();
    engine->LoadSceneNow("NS_Craniotomies_Step01");
    Frames(2);
    // The check is on the difference of eight, so runtime pictures held for other reasons do not
    // disturb it.
    EXPECT_EQ(RuntimePictures::Count(), before - 8);
}

// Three of the eight pictures are spoiled in different ways: one is text under a .png name, one is
// cut short, one is missing. Five must still show.
TEST_F(NewsColumn, BrokenPicturesKeepTheirPlaceholderAndNothingElseFails) {
    // The files are spoiled in a copy, so the shared media stay intact for other tests. The
    // process id in the name keeps parallel runs apart.
    const fs::path media =
        fs::temp_directory_path() / ("trephine-media-" + std::to_string(::getpid()));
    fs::remove_all(media);
    fs::copy(MediaDir(), media, fs::copy_options::recursive);
    std::ofstream(media / "news" / "pterional.png", std::ios::binary)
        << "<html>not a picture</html>";
    {
        std::ifstream whole(media / "news" / "endonasal.png", std::ios::binary);
        // The whole file has to be in memory before the next statement, because opening it with
        // trunc empties it.
        std::string bytes((std::istreambuf_iterator<char>(whole)), {});
        // The first third still begins like a genuine picture, so a check of the opening bytes
        // alone would not catch it.
        std::ofstream(media / "news" / "endonasal.png", std::ios::binary | std::ios::trunc)
            << bytes.substr(0, bytes.size() / 3);
    }
    fs::remove(media / "banners" / "box-ar.png");  // 404
    auto service = StartService(media.string());
    NewsController* news = OpenDashboard(service->baseUrl());
    // Every picture has answered once the five good ones show; the three broken ones never do.
    ASSERT_TRUE(FramesUntil([&] { return news->picturesShown() == 5; }));
    // The extra half second lets a late picture raise the count, so the next check shows that it
    // stays at five.
    Seconds(0.5);
    EXPECT_EQ(news->picturesShown(), 5);
    int placeholders = 0;
    for (const auto& child : news->NewsParent->children())
        if (auto* item = child->GetComponent<NewsAndBannerContainer>())
            placeholders += item->image->sprite.empty();
    EXPECT_EQ(placeholders, 3);
    fs::remove_all(media);
}

TEST_F(NewsColumn, ServiceTextsShowAsSentAndOnlyWebAddressesAreFollowed) {
    // Every request gets this one list: the news, the banners, and the pictures (not pictures).
    const std::string longText(5000, 'x');
    // The raw strings need the j delimiter: the text contains alert(1) followed by a quote, which
    // would end a plain raw string early.
    const std::string list =
        R"j([{"title":"","text":"","image":"ftp://127.0.0.1/a.png","url":"javascript:alert(1)"},)j"
        R"j({"title":"<b>Bold</b> claim","text":")j" +
        longText + R"j(","image":"file:///etc/passwd","url":"mailto:x@example.org"}])j";
    auto server = FaultServer::Replying(200, list);
    NewsController* news = OpenDashboard(server.baseUrl());
    // Both conditions matter: the waiting panel must be gone and both news items counted before
    // the column is read.
    ASSERT_TRUE(FramesUntil(
        [&] { return FindObject("Await Object") == nullptr && news->newsCounter == 2; }));
    Seconds(0.5);
    auto column = Column(*news);
    ASSERT_EQ(column.size(), 5u);  // two news, two banners, the footer
    EXPECT_EQ(column[0], "");
    // Both lists hold the same two entries, so the interleaved column is first, first, second,
    // second, footer, and index 2 is the second news item. Each opening angle bracket is escaped,
    // so the tags appear as text instead of turning it bold.
    EXPECT_EQ(column[2], "<lt>b>Bold<lt>/b> claim");
    auto* longItem = news->NewsParent->children()[2]->GetComponent<NewsAndBannerContainer>();
    EXPECT_EQ(longItem->description->text(), longText);
    EXPECT_EQ(news->picturesShown(), 0);
    // The pictures were never asked for: only http and https are fetched.
    for (const auto& r : server.requests())
        EXPECT_EQ(r.target.find(".png"), std::string::npos) << r.target;
    // The number of opened addresses is noted first, so the check is that the two clicks add none.
    const std::size_t opened = engine->application().openedUrls.size();
    for (int i : {0, 2})
        news->NewsParent->children()[i]
            ->GetComponent<NewsAndBannerContainer>()
            ->Button_ReadMore->onClick.Raise();
    EXPECT_EQ(engine->application().openedUrls.size(), opened);  // javascript: and mailto: refused
}

TEST_F(NewsColumn, AFailedListKeepsTheWaitingPanelAndOfflineShowsTheOfflinePanel) {
    auto server = FaultServer::Replying(500, R"({"code":"internal","message":"down"})");
    NewsController* news = OpenDashboard(server.baseUrl());
    // Waiting for the first request proves that the service was asked; the second that follows
    // gives the error reply time to be handled.
    ASSERT_TRUE(FramesUntil([&] { return !server.requests().empty(); }));
    Seconds(1);
    EXPECT_NE(FindObject("Await Object"), nullptr);
    // The waiting panel stands alone: after a failed list not even the footer is added.
    EXPECT_EQ(Column(*news), std::vector<std::string>{"Await Object"});

    engine->application().reachability = NetworkReachability::NotReachable;
    // The same server is kept and its request count noted, so a single fetch made while offline
    // would show up.
    const std::size_t asked = server.requests().size();
    news = OpenDashboard(server.baseUrl());
    Seconds(1);
    EXPECT_EQ(Column(*news), (std::vector<std::string>{"NewsOffline", "NewsFooter"}));
    EXPECT_EQ(server.requests().size(), asked);  // offline: no request
}

TEST_F(NewsColumn, TheShadowWaitsFiveSecondsThenFollowsTheScroll) {
    engine->application().reachability = NetworkReachability::NotReachable;
    NewsController* news = OpenDashboard("http://127.0.0.1:9/wp-json/plugin-tarvessa-api/v1/");
    Frames(1);
    // Enough in the column to scroll.
    CreateObject("Tall", news->NewsParent)
        ->AddComponent<RectTransform>()
        ->SetFixed({0.5f, 1}, {0, 0}, {500, 4000});
    auto* dashboard = FindObjectOfType<NS_Dashboard>();
    Frames(2);
    dashboard->NewsPanelScrollRect->SetVerticalNormalizedPosition(0.5f);
    // The frames stepped so far and these 4.5 s stay under five seconds, so the shadow must still
    // be hidden although the column is scrolled halfway. The further second below takes the total
    // past five.
    Seconds(4.5);
    EXPECT_FALSE(dashboard->NewsPanelShadow->object().activeSelf());
    dashboard->NewsPanelScrollRect->SetVerticalNormalizedPosition(0.5f);
    Seconds(1);
    EXPECT_TRUE(dashboard->NewsPanelShadow->object().activeSelf());
    // Once the wait is over the shadow depends on the position alone: back at 1 it goes within two
    // frames.
    dashboard->NewsPanelScrollRect->SetVerticalNormalizedPosition(1);
    Frames(2);
    EXPECT_FALSE(dashboard->NewsPanelShadow->object().activeSelf());
}

// Builds a strip of three 768-wide slides by hand on another scene's canvas, so the swipe rules
// are tested apart from the dashboard's own content.
class Carousel : public AppTest {
  protected:
    void SetUp() override {
        engine->application().reachability = NetworkReachability::NotReachable;
        engine->LoadSceneNow("NS_Craniotomies_Step01");
        Frames(1);
        SceneObject* canvas = &FindObjectOfType<Canvas>()->object();
        RectTransform* strip = MakeRectUnder(canvas, "Slides", {768, 400});
        for (int i = 0; i < 3; ++i)
            MakeRectUnder(&strip->object(), "Slide" + std::to_string(i), {768, 400});
        pages = CreateObject("SwipePages", canvas)->AddComponent<SwipePages>();
        // The strip and its slides exist before the component is given them, and no frame runs in
        // between; the slide count and width checked later come from this strip.
        pages->SlidesParent = &strip->object();
        Frames(2);
    }
    static RectTransform* MakeRectUnder(SceneObject* parent, const std::string& name,
                                        Vector2 size) {
        auto* rt = CreateObject(name, parent)->AddComponent<RectTransform>();
        rt->SetFixed({0.5f, 0.5f}, {0, 0}, size);
        return rt;
    }
    // One pointer from x to x + dx over `seconds`, then the strip's slide after its tween.
    float Swipe(float dx, double seconds) {
        InputSimulator& sim = Input::Simulator();
        sim.MoveMouse({600, 300});
        sim.PressMouseButton(0);
        Frames(1);
        // One step per frame at 60 frames a second: 0.1 s gives 6 moves, 1 s gives 60. At least
        // one step is kept, which also avoids a division by zero below.
        const int steps = std::max(1, static_cast<int>(seconds * 60));
        for (int i = 1; i <= steps; ++i) {
            // The last step lands exactly on 600 + dx. A swipe of -60 in 0.1 s goes 590, 580 and
            // so on down to 540.
            sim.MoveMouse({600 + dx * static_cast<float>(i) / static_cast<float>(steps), 300});
            Frames(1);
        }
        sim.ReleaseMouseButton(0);
        Frames(1);
        Seconds(1.2);
        return pages->CurrentSlide;
    }
    // At rest on slide n the strip stands at -(n - 1) * 768: 0 for the first, -768 for the second,
    // -1536 for the third.
    float StripX() {
        return pages->SlidesParent->GetComponent<RectTransform>()->anchoredPosition().x;
    }
    SwipePages* pages = nullptr;
};

// Slides count from 1 and each swipe starts where the one before ended, so the order of these
// lines matters. Half a slide is 384: a slow drag of 300 falls short and one of 420 passes, while
// a quick flick needs far less, with 40 too short and 60 enough.
TEST_F(Carousel, FlicksAndDragsPassTheirThresholdsAndTheEndsHold) {
    EXPECT_EQ(pages->SlidesCount, 3);
    EXPECT_EQ(pages->SlideWidth, 768);
    EXPECT_EQ(Swipe(-40, 0.1), 1);   // a short flick moves nothing
    EXPECT_EQ(Swipe(-60, 0.1), 2);   // a longer one does
    EXPECT_EQ(Swipe(-300, 1.0), 2);  // a slow drag under half a slide springs back
    EXPECT_NEAR(StripX(), -768, 0.5f);
    EXPECT_EQ(Swipe(-420, 1.0), 3);  // over half a slide: the next one
    EXPECT_EQ(Swipe(-60, 0.1), 3);   // past the last: it stays
    EXPECT_NEAR(StripX(), -2 * 768, 0.5f);
    EXPECT_EQ(Swipe(420, 1.0), 2);
    EXPECT_EQ(Swipe(60, 0.1), 1);
    EXPECT_EQ(Swipe(60, 0.1), 1);  // before the first: it stays, back in place
    EXPECT_NEAR(StripX(), 0, 0.5f);
}

TEST_F(Carousel, TheStripFollowsTheFingerAndOvershootsItsEndsByAHundred) {
    InputSimulator& sim = Input::Simulator();
    sim.MoveMouse({600, 300});
    sim.PressMouseButton(0);
    Frames(1);
    sim.MoveMouse({900, 300});  // back past the first slide
    Frames(1);
    // The pointer has moved 300 to the right, but the strip stops at 100 beyond its end.
    EXPECT_NEAR(StripX(), 100, 0.5f);
    sim.MoveMouse({550, 300});
    Frames(1);
    // The offset is measured from the press at 600, not from where the strip was held back: 550 -
    // 600 gives -50.
    EXPECT_NEAR(StripX(), -50, 0.5f);
    sim.ReleaseMouseButton(0);
    Frames(1);
}

}  // namespace
