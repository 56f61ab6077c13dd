/*
 * Builds the dashboard's widgets in code and hands the ones that matter to the components that
 * drive them. RegisterDashboardTemplates stores builders under template names, and BuildNewsColumn
 * later looks those names up, so registration has to come first. BuildDashboardSections then makes
 * the three tabbed sections and the news column. Each section builder leaves its buttons in the
 * NS_Dashboard it is given, while the news templates and the list's content object go to a
 * NewsController. All sections are built up front and the tabs merely switch them on and off, so
 * their buttons are wired even while hidden.
 */
#include "scenes/dashboard_scene.h"

#include "app/scene_names.h"
#include "dashboard/news_controller.h"
#include "dashboard/ns_dashboard.h"
#include "engine/scene/scene.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "lessons/chapter_reader.h"
#include "lessons/overview_ui.h"
#include "scenes/training_scenes.h"
#include "scenes/ui_builder.h"

namespace trephine {

using namespace ui_build;

namespace {

// Anchors are fractions of the parent measured from its bottom left, so {0, 1} is the top left
// corner and offsets down from a top anchor are negative. The offsets place a widget's centre, not
// its corner.
constexpr Vector2 kCentre{0.5f, 0.5f}, kTopLeft{0, 1}, kTop{0.5f, 1}, kLeft{0, 0.5f};
constexpr Color kCard{0.12f, 0.17f, 0.26f, 1};
// Width of every item in the news list; it has to stay below the 580 of the column built in
// BuildNewsColumn, which leaves 60 for the margins.
constexpr float kNewsWidth = 520;

// ---- News column items -----------------------------------------------------------------------

// A news item or a banner: picture on top (its placeholder until the download arrives), title,
// text and the read-more button.
void BuildItem(SceneObject& root, bool banner) {
    // The heights follow from the stack below: a news description ends 490 down and the button's
    // top edge lies 68 above the bottom, at 492 of 560. For a banner the same edges are 430 and
    // 432 of 500. Changing a text height means changing these too.
    const float height = banner ? 500 : 560;
    root.AddComponent<RectTransform>()->SetFixed(kTop, {0, 0}, {kNewsWidth, height});
    AddImage(&root, banner ? Color{0.05f, 0.30f, 0.40f, 1} : kCard);
    root.AddComponent<RectMask2D>();  // a text longer than its place stays inside its item
    // The container keeps pointers to the picture, the texts and the button, so an item can be
    // filled in after it is built; the title and description start empty.
    auto* item = root.AddComponent<NewsAndBannerContainer>();
    // The placeholder: a plain tinted rectangle with the 16:9 shape of the pictures.
    item->image =
        AddImage(&MakeFixedRect(&root, "image", kTop, {0, -150}, {kNewsWidth - 40, 270})->object(),
                 Color{0.18f, 0.24f, 0.34f, 1});
    if (banner)
        MakeText(&root, "Text_Tag", "<b>FEATURED</b>", kTopLeft, {90, -30}, {160, 36}, 22,
                 TextAnchor::MiddleLeft, palette::TextLight);
    item->title = MakeText(&root, "title", "", kTopLeft, {kNewsWidth / 2, -330},
                           {kNewsWidth - 40, 80}, 30, TextAnchor::UpperLeft);
    // Set on the component instead of with tags in the string, so it holds for whatever title is
    // put in later.
    item->title->fontStyle = Text::FontStyle::Bold;
    if (!banner)
        item->description =
            MakeText(&root, "description", "", kTopLeft, {kNewsWidth / 2, -430},
                     {kNewsWidth - 40, 120}, 22, TextAnchor::UpperLeft, palette::TextDim);
    else
        item->description =
            MakeText(&root, "description", "", kTopLeft, {kNewsWidth / 2, -395},
                     {kNewsWidth - 40, 70}, 22, TextAnchor::UpperLeft, palette::TextLight);
    item->Button_ReadMore = MakeButton(&root, "Button_ReadMore", "Read more", {1, 0}, {-110, 40},
                                       {180, 56}, palette::Accent);
}

// A one-message row for the news list. The text takes the full height given, so the caller has to
// allow for its line count: the two-line offline message gets 200, the one-line footer 100.
void BuildNotice(SceneObject& root, const char* text, float height) {
    root.AddComponent<RectTransform>()->SetFixed(kTop, {0, 0}, {kNewsWidth, height});
    AddImage(&root, Color::clear());
    MakeText(&root, "Text", text, kCentre, {0, 0}, {kNewsWidth - 40, height}, 26,
             TextAnchor::MiddleCenter, palette::TextDim);
}

// ---- Section cards ---------------------------------------------------------------------------

// A card with a picture, a title, a line of text and its button (returned).
Button* MakeCard(SceneObject* parent, const std::string& name, const std::string& title,
                 const std::string& text, const std::string& picture, Vector2 position,
                 Vector2 size, const std::string& buttonName, const std::string& buttonLabel) {
    Image* card = MakePanel(parent, name, kTopLeft, position, size, kCard);
    SceneObject* c = &card->object();
    // The picture takes what the title, text and button leave: a card 700 high gives it 440, from
    // 20 to 460 below the top edge. The title and text are placed from this height and move with
    // it, while the button hangs from the bottom edge.
    const float pictureHeight = size.y - 260;
    AddImage(
        &MakeFixedRect(c, "Cover", kTop, {0, -pictureHeight / 2 - 20}, {size.x - 40, pictureHeight})
             ->object(),
        picture.empty() ? Color{0.18f, 0.24f, 0.34f, 1} : Color::white(), picture);
    MakeText(c, "Text_Title", "<b>" + title + "</b>", kTopLeft, {size.x / 2, -pictureHeight - 60},
             {size.x - 40, 60}, 34, TextAnchor::MiddleLeft);
    MakeText(c, "Text_Description", text, kTopLeft, {size.x / 2, -pictureHeight - 130},
             {size.x - 40, 80}, 24, TextAnchor::UpperLeft, palette::TextDim);
    // The button spans 20 to 280 from the card's right edge, so it just fits the narrowest cards,
    // which are 295 wide.
    return MakeButton(c, buttonName, buttonLabel, {1, 0}, {-150, 55}, {260, 74}, palette::Accent);
}

// The sections share one rectangle, 60 to 1300 across and 320 to 1040 down, which starts 10 below
// the tab row. They overlap completely, so no more than one should be active at a time.
SceneObject* MakeSection(SceneObject* canvas, const std::string& name) {
    RectTransform* section = MakeFixedRect(canvas, name, kTopLeft, {680, -680}, {1240, 720});
    return &section->object();
}

void BuildTrainingSection(SceneObject* section, NS_Dashboard* dashboard) {
    // One row per chapter card: asset is the key looked up in ChapterLibrary, name goes into the
    // object names, and x is the card's centre within the section.
    struct Approach {
        const char* asset;
        const char* name;
        const char* title;
        const char* text;
        const char* cover;
        float x;
    };
    const Approach approaches[] = {
        {"Aneurysm Approach", "Aneurysm", "Aneurysm approach",
         "Clipping of anterior-circulation aneurysms through the pterional route.",
         "Training/Covers/aneurysm_mental", 300},
        {"TNS Approach", "TNS", "Transsphenoidal approach",
         "Endoscopic endonasal access to the sella turcica.", "Training/Covers/tns_mental", 920},
    };
    for (const Approach& a : approaches) {
        // The std::string wrapper is needed because two C strings cannot be joined with +; the
        // first row gives "Approach_Aneurysm" and "Button_OpenAneurysm".
        Button* open =
            MakeCard(section, std::string("Approach_") + a.name, a.title, a.text, a.cover,
                     {a.x, -360}, {580, 700}, std::string("Button_Open") + a.name, "Open chapter");
        // The reference sits on the button's own object and ties it to its chapter. The list is
        // appended to, so building this section twice for one dashboard would leave every chapter
        // in it twice.
        auto* reference = open->object().AddComponent<OverviewSceneReference>();
        reference->toOpen = open;
        reference->data = ChapterLibrary::Find(a.asset);
        dashboard->overviewReference.push_back(reference);
    }
}

void BuildModulesSection(SceneObject* section, NS_Dashboard* dashboard) {
    dashboard->Button_NS_Craniotomies = MakeCard(
        section, "Module_Craniotomies", "Craniotomy module",
        "Choose a craniotomy, its region of interest and the patient's position, then watch the "
        "operation field open and close.",
        "Training/Covers/aneurysm_manual", {300, -360}, {580, 700}, "Button_NS_Craniotomies",
        "Start");
}

// Four cards 295 wide with gaps of 20, so the centres are 315 apart (148, 463, 778, 1093) and fill
// the section's 1240. A fifth card needs narrower ones, which the button in MakeCard does not
// allow for.
void BuildArSection(SceneObject* section, NS_Dashboard* dashboard) {
    dashboard->Button_BoxAr =
        MakeCard(section, "Ar_Box", "Training box", "The skull model on your training box.",
                 "Training/Covers/tns_hybrid", {148, -360}, {295, 700}, "Button_BoxAr", "Open");
    dashboard->Button_PosterAr = MakeCard(
        section, "Ar_Poster", "Poster", "Anatomy comes out of the poster.",
        "Training/Covers/aneurysm_hybrid", {463, -360}, {295, 700}, "Button_PosterAr", "Open");
    dashboard->Button_PalomirOneMarker = MakeCard(
        section, "Ar_OneMarker", "One marker", "The whole head on a single printed marker.",
        "Training/Covers/tns_manual", {778, -360}, {295, 700}, "Button_PalomirOneMarker", "Open");
    dashboard->Button_Sutures = MakeCard(
        section, "Ar_Sutures", "Suture pad", "Interrupted sutures, stitch by stitch.",
        "Training/Covers/aneurysm_manual", {1093, -360}, {295, 700}, "Button_Sutures", "Open");
}

// The news column down the right side, with its shadow under the top edge.
void BuildNewsColumn(SceneObject* canvas, NS_Dashboard* dashboard) {
    auto& r = Registry::Get();
    // Anchored to the right edge, unlike the sections: it covers 20 to 600 from that edge while
    // the sections end 1300 from the left, so the two stay apart on a canvas at least 1900 wide.
    Image* column =
        MakePanel(canvas, "NewsColumn", {1, 1}, {-310, -600}, {580, 940}, palette::Panel);
    SceneObject* c = &column->object();
    MakeText(c, "Text_News", "<b>News</b>", kTopLeft, {150, -45}, {260, 60}, 38,
             TextAnchor::MiddleLeft);
    ScrollingColumn news = MakeScrollingColumn(c, "NewsPanelScrollRect", 20, 20, 20, 10, 90);
    dashboard->NewsPanelScrollRect = news.scroll;
    // The shadow covers 90 to 110 below the column's top, just under the heading. It takes no
    // raycasts, so a drag that begins on it is not caught by it.
    dashboard->NewsPanelShadow =
        MakePanel(c, "NewsPanelShadow", kTop, {0, -100}, {580, 20}, Color{0, 0, 0, 0.45f});
    dashboard->NewsPanelShadow->SetRaycastTarget(false);
    auto* controller = CreateObject("NewsController", canvas)->AddComponent<NewsController>();
    controller->NewsCap = 20;
    controller->BannerCap = 10;
    // Items go under the scroll view's content object, whereas the dashboard holds the scroll view
    // itself and the shadow.
    controller->NewsParent = news.content;
    controller->News_Wait = r.FindTemplate(DashboardTemplates::NewsWait);
    controller->News_Error = r.FindTemplate(DashboardTemplates::NewsOffline);
    controller->NewsFooter = r.FindTemplate(DashboardTemplates::NewsFooter);
    controller->newsTemplate = r.FindTemplate(DashboardTemplates::NewsItem);
    controller->bannerTemplate = r.FindTemplate(DashboardTemplates::BannerItem);
}

}  // namespace

void RegisterDashboardTemplates() {
    auto& r = Registry::Get();
    r.RegisterTemplate(DashboardTemplates::NewsItem,
                       [](SceneObject& root) { BuildItem(root, false); });
    r.RegisterTemplate(DashboardTemplates::BannerItem,
                       [](SceneObject& root) { BuildItem(root, true); });
    r.RegisterTemplate(DashboardTemplates::NewsWait, [](SceneObject& root) {
        BuildNotice(root, "Loading the latest news...", 160);
    });
    r.RegisterTemplate(DashboardTemplates::NewsOffline, [](SceneObject& root) {
        BuildNotice(root, "<b>You are offline</b>\nThe news will be back when you are connected.",
                    200);
    });
    r.RegisterTemplate(DashboardTemplates::NewsFooter,
                       [](SceneObject& root) { BuildNotice(root, "You are up to date.", 100); });
}

// Needs a valid dashboard and the templates already registered, since the news column looks them
// up while it is being built.
void BuildDashboardSections(SceneObject* canvas, NS_Dashboard* dashboard) {
    // The section tabs; each shows its section while on.
    auto* navigator = CreateObject("MenuNavigator", canvas)->AddComponent<MenuNavigator>();
    SceneObject* tabs = &MakeFixedRect(canvas, "Tabs", kTopLeft, {680, -275}, {1240, 70})->object();
    auto* group = tabs->AddComponent<ToggleGroup>();
    struct Tab {
        const char* name;
        const char* label;
        void (*build)(SceneObject*, NS_Dashboard*);
    };
    // Order here is the order of the tabs from left to right. The tab that starts on is picked by
    // its builder, BuildTrainingSection, so moving rows does not change which section opens first.
    const Tab sections[] = {{"Section_Training", "Training chapters", BuildTrainingSection},
                            {"Section_Modules", "Modules", BuildModulesSection},
                            {"Section_AR", "AR experiences", BuildArSection}};
    // Centre of the first tab; with a step of 400 the tabs sit at 170, 570 and 970, each 320 wide
    // with 80 between them. A fourth at 1370 would fall outside the 1240 row.
    float x = 170;
    for (const Tab& tab : sections) {
        SceneObject* section = MakeSection(canvas, tab.name);
        tab.build(section, dashboard);
        Toggle* toggle = MakeToggle(tabs, std::string("Toggle_") + tab.name, tab.label, kLeft,
                                    {x, 0}, {320, 60}, tab.build == BuildTrainingSection);
        toggle->SetGroup(group);
        // Taken from the toggle so that the section shown at the start agrees with the tab that is
        // on; the navigator then gets the two as a pair.
        section->SetActive(toggle->isOn());
        navigator->menuToggles.push_back({toggle, section});
        x += 400;
    }
    BuildNewsColumn(canvas, dashboard);
}

}  // namespace trephine
