/*
 * Fills the dashboard's column with news and banners from the service, loads their pictures in the
 * background, and moves a strip of slides by swiping. NewsController subscribes to the server's
 * events, requests news and then banners, and builds the entries once both requests are over.
 * Pictures are fetched on a worker, registered with RuntimePictures and shown on the main thread;
 * the component that keeps a picture's key releases it when destroyed. SwipePages works apart from
 * this: it turns pointer movement into a strip position and a 1-based slide number.
 */
#include "dashboard/news_controller.h"

#include <algorithm>

#include "account/server_manager.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/render/runtime_pictures.h"
#include "engine/routine/worker.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "webclient/http_client.h"
#include "webclient/picture_fetch.h"

namespace trephine {

bool OpenServiceLink(const std::string& url) {
    try {
        // The address is parsed before the system sees it; a refusal arrives as an exception and
        // ends as a warning and false.
        Application::OpenURL(ParseAbsoluteHttpUrl(url));
        return true;
    } catch (const std::exception& e) {
        Log::Warning("Link rifiutato (" + UrlForDisplay(url) + "): " + e.what());
        return false;
    }
}

namespace {
bool Online() {
    return Application::internetReachability() != NetworkReachability::NotReachable;
}

// Downloads and decodes on a worker; the routine resumes on the main thread with the picture
// registered for images, or nothing (the reason logged when `logFailure`).
Task<FetchedPicture> FetchInBackground(const std::string& url) {
    // The lambda takes its own copy of url, since the caller's string may be gone while the worker
    // still runs.
    return RunInBackground(Engine::Current().workers(),
                           [url](std::stop_token stop) { return FetchPicture(url, stop); });
}

void ShowPicture(Image* image, std::string& slot, std::shared_ptr<const Texture2D> picture) {
    // The old key must be released before slot is overwritten, or that picture could no longer be
    // released. Afterwards slot holds the new key, which the owner's OnDestroy gives back.
    if (!slot.empty()) RuntimePictures::Release(slot);
    slot = RuntimePictures::Put(std::move(picture));
    image->sprite = slot;
    image->SetColor(Color::white());  // the placeholder's tint goes with it
}
}  // namespace

void NewsAndBannerContainer::OnDestroy() {
    if (!picture.empty()) RuntimePictures::Release(picture);
}

// ---- NewsController ------------------------------------------------------------------------

void NewsController::Start() {
    ServerManager& server = ServerManager::Instance();
    // Both subscriptions come before the requests start, so that no reply is missed. The handlers
    // capture this, which is why OnDestroy resets them.
    news_ = server.OnNewsSent.Subscribe([this](const News& n) { StoreNews(n); });
    banner_ = server.OnBannerSent.Subscribe([this](const Banner& b) { StoreBanners(b); });
    if (Online()) {
        awaitObject = SpawnPanel(News_Wait);
        if (awaitObject) awaitObject->SetName("Await Object");
        Launch(PrepareNewsAndBanner(), "news and banners");
    } else {
        SpawnPanel(News_Error);
        SpawnPanel(NewsFooter);
    }
}

void NewsController::OnDestroy() {
    news_.Reset();
    banner_.Reset();
}

SceneObject* NewsController::SpawnPanel(const ObjectTemplate* panel) {
    // Null means that the template or the parent is not set; callers that use the result have to
    // check it.
    if (!panel || !NewsParent) return nullptr;
    SceneObject* copy = Instantiate(*panel, NewsParent, false);
    copy->transform().SetLocalScale({1, 1, 1});
    return copy;
}

Task<void> NewsController::PrepareNewsAndBanner() {
    // The column is rebuilt by the next dashboard load; one gone meanwhile takes nothing.
    std::shared_ptr<LifeToken> alive = life();
    ServerManager& server = ServerManager::Instance();
    co_await server.GetNews();
    // The token is shared and can be read even when this object is gone. Members may be touched
    // only after the check, which has to be repeated after each co_await.
    if (!alive->alive) co_return;
    co_await server.GetBanner();
    if (!alive->alive) co_return;
    CreateItems();
}

void NewsController::CreateItems() {
    // The 0 keeps negative caps from turning into a huge unsigned count. News and banners
    // alternate: with caps 2 and 3 and enough items the order is news, banner, news, banner,
    // banner.
    const std::size_t rounds = static_cast<std::size_t>(std::max({NewsCap, BannerCap, 0}));
    for (std::size_t i = 0; i < rounds; ++i) {
        if (i < newses.size()) NewsCreation(i);
        if (i < banners.size()) BannerCreation(i);
    }
    SpawnPanel(NewsFooter);
    if (awaitObject) Destroy(awaitObject);
    awaitObject = nullptr;
}

template <typename Item>
void NewsController::Create(const Item& item, const ObjectTemplate* tmpl) {
    if (!tmpl) return;
    // Created without a parent, so a template that lacks a container is destroyed again before it
    // ever enters the column.
    SceneObject* copy = Instantiate(*tmpl, nullptr, false);
    auto* container = copy->GetComponentInChildren<NewsAndBannerContainer>(true);
    if (!container) {
        Destroy(copy);
        return;
    }
    if (NewsParent) copy->transform().SetParent(&NewsParent->transform(), false);
    copy->transform().SetLocalScale({1, 1, 1});
    // Texts from the service show as sent, never as markup.
    if (container->title) container->title->SetText(Text::EscapeMarkup(item.Title()));
    if (container->description) container->description->SetText(Text::EscapeMarkup(item.Text()));
    if (container->Button_ReadMore) {
        // Copied because the click handler outlives the item reference.
        std::string url = item.Url();
        container->readMore =
            container->Button_ReadMore->onClick.Subscribe([url] { OpenServiceLink(url); });
    }
    if (container->image) container->StartRoutine(GetImagefromURL(container->image, item.Image()));
}

void NewsController::NewsCreation(std::size_t value) {
    // The counter is a member, so the cap holds for the controller's total and not for a single
    // CreateItems call.
    if (value >= newses.size() || newsCounter >= NewsCap) return;
    Create(newses[value], newsTemplate);
    ++newsCounter;
}

void NewsController::BannerCreation(std::size_t value) {
    if (value >= banners.size() || bannerCounter >= BannerCap) return;
    Create(banners[value], bannerTemplate);
    ++bannerCounter;
}

// The address is taken by value: the coroutine keeps it across the wait, while the caller's
// temporary is gone by then.
Routine NewsController::GetImagefromURL(Image* NewImage, std::string imageURL) {
    ++picturesRequested_;
    FetchedPicture fetched;
    try {
        fetched = co_await FetchInBackground(imageURL);  // pixels shared, not copied
    } catch (const std::exception& e) {
        co_return;  // stopped with the engine
    }
    // A failed picture leaves the template's placeholder in place.
    if (!fetched.picture) {
        Log::Warning("News: " + fetched.error);
        co_return;
    }
    // The key is stored in the entry's container, whose OnDestroy releases it. Without a container
    // nobody would release the picture, so it is not registered.
    auto* container = NewImage->object().GetComponentInParent<NewsAndBannerContainer>();
    if (!container) co_return;
    ShowPicture(NewImage, container->picture, std::move(fetched.picture));
    ++picturesShown_;
}

// ---- GetOnlineImage ------------------------------------------------------------------------

void GetOnlineImage::Start() {
    StartRoutine(DownloadImage(url));
}

void GetOnlineImage::OnDestroy() {
    if (!picture_.empty()) RuntimePictures::Release(picture_);
}

Routine GetOnlineImage::DownloadImage(std::string MediaUrl) {
    FetchedPicture fetched;
    try {
        fetched = co_await FetchInBackground(MediaUrl);
    } catch (const std::exception&) {
        co_return;
    }
    // An error reply can still carry a decodable picture, so the status counts too. If error is
    // empty, the log shows the status, such as "HTTP 404".
    if (!fetched.picture || fetched.status >= 400) {
        Log::Error("GetOnlineImage: " + (fetched.error.empty()
                                             ? "HTTP " + std::to_string(fetched.status)
                                             : fetched.error));
        co_return;
    }
    if (_image) ShowPicture(_image, picture_, std::move(fetched.picture));
}

// ---- SwipePages ----------------------------------------------------------------------------

void SwipePages::Start() {
    if (!SlidesParent) return;
    if (auto* rt = SlidesParent->GetComponent<RectTransform>()) SlideWidth = rt->rect().width;
    int k = 0;
    // Slides are laid side by side: with a width of 800 they stand at 0, 800 and 1600.
    for (const auto& child : SlidesParent->children())
        if (auto* rt = child->GetComponent<RectTransform>())
            rt->SetAnchoredPosition({static_cast<float>(k++) * SlideWidth, 0});
    SlidesCount = static_cast<int>(SlidesParent->children().size());
    StartSlides();
}

void SwipePages::MoveTo(float x, float duration, float delay) {
    auto* rt = SlidesParent ? SlidesParent->GetComponent<RectTransform>() : nullptr;
    if (!rt) return;
    // A running tween would go on writing x and fight the new one.
    tween_.Kill();
    // The strip's x is its anchored position: where the slides were laid out from.
    TweenOptions o;
    o.delay = delay;
    // The callback holds a bare rt pointer, so the strip's life token is handed to the tween along
    // with it.
    tween_ = Tween::Value(
        rt->anchoredPosition().x, x, duration,
        [rt](float v) {
            rt->SetAnchoredPosition({v, rt->anchoredPosition().y});
        },
        o, SlidesParent->life());
}

void SwipePages::StartSlides() {
    isSwipeInit = false;
    MoveTo(0, 0, 0);
    CurrentSlide = 1;
}

void SwipePages::EndSlides() {
    isSwipeInit = false;
    MoveTo(0, 0, 1);
}

void SwipePages::MoveSlides() {
    // The upper bound is at least 1 because std::clamp needs low <= high, even with no slides.
    // Slide 3 at width 800 gives x = -1600, reached in one second.
    CurrentSlide = std::clamp(CurrentSlide, 1.0f, static_cast<float>(std::max(SlidesCount, 1)));
    MoveTo(-(CurrentSlide - 1) * SlideWidth, 1, 0);
}

void SwipePages::Update() {
    if (!SlidesParent) return;
    const Vector3 pointer = Input::mousePosition();
    if (Input::GetMouseButtonDown(0)) {
        isSwipeInit = true;
        LastMouseDown = {pointer.x, pointer.y};
        LastMouseTime = static_cast<float>(Time::time());
    }
    if (Input::GetMouseButtonUp(0)) {
        isSwipeInit = false;
        const float dx = pointer.x - LastMouseDown.x;
        const bool flick = static_cast<float>(Time::time()) - LastMouseTime < kFlickSeconds;
        // A quick flick needs just kFlickDistance, a slow drag more than half a slide: over 400 at
        // width 800. Moving right goes back one slide, moving left goes forward.
        const float threshold = flick ? kFlickDistance : SlideWidth * 0.5f;
        if (dx > threshold)
            CurrentSlide -= 1;
        else if (dx < -threshold)
            CurrentSlide += 1;
        // Called even when the threshold was missed, so the strip slides back to its current page;
        // it also clamps a step past either end.
        MoveSlides();
        return;
    }
    if (isSwipeInit && Input::GetMouseButton(0) && Input::touchCount() <= 1) {
        const float dx = pointer.x - LastMouseDown.x;
        // The drag is added to the slide's resting place: on slide 2 at width 800, dx = 100 gives
        // -800 + 100 = -700. The strip can pass the first and last slide by kOvershoot at most.
        const float x =
            std::clamp(dx - SlideWidth * (CurrentSlide - 1),
                       -kOvershoot - SlideWidth * static_cast<float>(SlidesCount - 1), kOvershoot);
        // Stops the glide of an earlier release, which would otherwise pull the strip away from
        // the pointer.
        tween_.Kill();
        if (auto* rt = SlidesParent->GetComponent<RectTransform>()) rt->SetAnchoredPosition({x, 0});
    }
}

}  // namespace trephine
