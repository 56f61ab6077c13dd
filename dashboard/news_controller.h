// The dashboard's news column: the web service's news items and banners, interleaved, each with
// its title, text, picture and read-more link. NewsController fills the column from the account
// manager's events; NewsAndBannerContainer is one item; GetOnlineImage shows one picture from a
// web address; SwipePages is a horizontal carousel of slides driven by swipes.
//
// Pictures download and decode on the engine's workers; the main thread only hands the decoded
// picture to the image (the renderer uploads it). Addresses from the service are opened or
// fetched only when they are http or https.
#pragma once
#include <string>
#include <vector>

#include "engine/event/event.h"
#include "engine/math/vector.h"
#include "engine/routine/routine.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "webclient/records.h"

namespace trephine {

class Button;
class Image;
class Text;

class NewsAndBannerContainer : public Component {
  public:
    Text* title = nullptr;
    Text* description = nullptr;
    Image* image = nullptr;
    Button* Button_ReadMore = nullptr;

    void OnDestroy() override;
    // Set at run time: the read-more click and the downloaded picture's name.
    Subscription readMore;
    std::string picture;
};

class NewsController : public Component {
  public:
    int NewsCap = 10;
    int BannerCap = 5;
    SceneObject* NewsParent = nullptr;
    const ObjectTemplate* News_Wait = nullptr;
    const ObjectTemplate* News_Error = nullptr;
    const ObjectTemplate* NewsFooter = nullptr;
    const ObjectTemplate* newsTemplate = nullptr;
    const ObjectTemplate* bannerTemplate = nullptr;

    std::vector<News> newses;
    std::vector<Banner> banners;
    SceneObject* awaitObject = nullptr;
    int newsCounter = 0;
    int bannerCounter = 0;

    void Start() override;
    void OnDestroy() override;

    Task<void> PrepareNewsAndBanner();
    void StoreNews(const News& n) { newses.push_back(n); }
    void StoreBanners(const Banner& b) { banners.push_back(b); }
    void CreateItems();
    void NewsCreation(std::size_t value);
    void BannerCreation(std::size_t value);
    Routine GetImagefromURL(Image* NewImage, std::string imageURL);
    SceneObject* SpawnPanel(const ObjectTemplate* panel);

    // Pictures asked for and pictures shown so far (progress of the column).
    int picturesRequested() const { return picturesRequested_; }
    int picturesShown() const { return picturesShown_; }

  private:
    template <typename Item>
    void Create(const Item& item, const ObjectTemplate* tmpl);
    Subscription news_, banner_;
    int picturesRequested_ = 0, picturesShown_ = 0;
};

// Shows one picture from a web address.
class GetOnlineImage : public Component {
  public:
    Image* _image = nullptr;
    std::string url;

    void Start() override;
    void OnDestroy() override;
    Routine DownloadImage(std::string MediaUrl);

  private:
    std::string picture_;
};

class SwipePages : public Component {
  public:
    SceneObject* SlidesParent = nullptr;
    float SlideWidth = 768;
    float CurrentSlide = 1;
    int SlidesCount = 0;
    Vector2 LastMouseDown;
    float LastMouseTime = 0;
    bool isSwipeInit = false;

    static constexpr float kFlickSeconds = 0.25f, kFlickDistance = 50, kOvershoot = 100;

    void Start() override;
    void Update() override;
    void StartSlides();
    void EndSlides();
    void MoveSlides();

  private:
    void MoveTo(float x, float duration, float delay);
    TweenHandle tween_;
};

// Opens an address from the web service in the system browser when it is http or https;
// anything else is refused and logged. True when opened.
bool OpenServiceLink(const std::string& url);

}  // namespace trephine
