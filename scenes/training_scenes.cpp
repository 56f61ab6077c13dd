/*
 * Builds the training user interface in code: it creates the UI objects, then stores pointers to
 * their texts, images and buttons in the fields of the components that drive them. The card, tips
 * panel and pop-up are registered as templates, and the screen builders look templates up by name
 * while they run, so registration has to come first. The bookmark held by DataService is the
 * shared state: LeadToNextSeries reads it to choose the pop-up's next lesson, and the preview
 * scene fills it from the settings when it holds no lesson.
 */
#include "scenes/training_scenes.h"

#include <array>

#include "app/scene_names.h"
#include "catalog/data_service.h"
#include "dashboard/ns_dashboard.h"
#include "engine/core/config.h"
#include "engine/scene/scene.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/rect_transform.h"
#include "lessons/chapter_reader.h"
#include "lessons/lesson_loading.h"
#include "lessons/overview_ui.h"
#include "lessons/pop_up_training.h"
#include "lessons/tips_controller.h"
#include "lessons/ui_approach_controller.h"
#include "scenes/shell_templates.h"
#include "scenes/ui_builder.h"
#include "ui/pop_ups.h"

namespace trephine {

using namespace ui_build;

namespace {

constexpr Vector2 kCentre{0.5f, 0.5f}, kTopLeft{0, 1}, kTop{0.5f, 1}, kLeft{0, 0.5f};
constexpr Color kCard{0.12f, 0.17f, 0.26f, 1};

// ---- Lesson card: 855 x 256 --------------------------------------------------------------------

void BuildLessonCard(SceneObject& root) {
    auto* rt = root.AddComponent<RectTransform>();
    // The size comes from the controller's constants while the children below use fixed offsets,
    // so changing kCardWidth or kCardHeight also means placing the children again.
    rt->SetFixed(kTopLeft, {0, 0},
                 {UIApproachController::kCardWidth, UIApproachController::kCardHeight});
    AddImage(&root, kCard);
    auto* card = root.AddComponent<OverviewLessonBehaviour>();
    card->coverImage = AddImage(
        &MakeFixedRect(&root, "coverImage", kLeft, {196, 0}, {372, 232})->object(), Color::white());
    Image* badge = MakePanel(&root, "Badge", kTopLeft, {46, -46}, {64, 64}, palette::Accent);
    // The number is a child of the badge and centred on it, so the two move together. The "1" is
    // just the text it is built with; numberOf is the handle for changing it.
    card->numberOf = MakeText(&badge->object(), "numberOf", "1", kCentre, {0, 0}, {64, 64}, 34);
    card->chapterTypeImage =
        AddImage(&MakeFixedRect(&root, "chapterTypeImage", {1, 1}, {-50, -50}, {64, 64})->object(),
                 Color::white());
    // Title and description are built empty. The pointers on the card component are the way to
    // fill them for a particular lesson.
    card->title =
        MakeText(&root, "title", "", kTopLeft, {622, -54}, {440, 76}, 32, TextAnchor::MiddleLeft);
    card->description = MakeText(&root, "description", "", kTopLeft, {622, -140}, {440, 100}, 24,
                                 TextAnchor::UpperLeft, palette::TextDim);
    card->start =
        MakeButton(&root, "start", "Start", {1, 0}, {-120, 50}, {200, 68}, palette::Accent);
    Image* done = MakePanel(&root, "completedImage", {1, 1}, {-130, -50}, {44, 44},
                            Color{0.2f, 0.7f, 0.4f, 1});
    card->completedImage = &done->object();
    // A new card starts as not completed. The field holds the object rather than its Image, so the
    // whole mark is switched on and off at once.
    card->completedImage->SetActive(false);
}

// ---- Tips panel
// ----------------------------------------------------------------------------------

void BuildTipsPanel(SceneObject& root) {
    root.AddComponent<RectTransform>()->Stretch();
    // The shade covers the full parent and, like other images, catches touches, so what lies
    // behind the panel is not pressed while the tips are open.
    AddImage(&root, palette::Shade);
    auto* hint = root.AddComponent<HintPanel>();
    Image* panel = MakePanel(&root, "Panel", kCentre, {0, 0}, {1200, 860});
    SceneObject* p = &panel->object();
    hint->title = MakeText(p, "title", "", kTop, {0, -70}, {1040, 90}, 40);
    // The insets are left 70, bottom 210, right 70 and top 130. In the 860 high panel that leaves
    // 520 for the text, with the title above it and the author line, image and close button below.
    hint->tipsTxt = MakeScrollingText(p, "tipsTxt", "", 30, 70, 210, 70, 130);
    // A fixed label, so no field refers to it; the name that changes goes into authorTxt just
    // beneath.
    MakeText(p, "Sponsored", "Tips by", {0, 0}, {190, 140}, {240, 40}, 24, TextAnchor::MiddleLeft,
             palette::TextDim);
    hint->authorTxt =
        MakeText(p, "authorTxt", "", {0, 0}, {330, 95}, {520, 50}, 30, TextAnchor::MiddleLeft);
    hint->image = AddImage(&MakeFixedRect(p, "image", {0, 0}, {660, 110}, {120, 120})->object(),
                           Color::white());
    hint->close = MakeButton(p, "close", "Close", {1, 0}, {-150, 100}, {220, 80}, palette::Accent);
}

// ---- Training pop-up
// -----------------------------------------------------------------------------

void BuildTrainingPopUp(SceneObject& root) {
    root.AddComponent<RectTransform>()->Stretch();
    AddImage(&root, palette::Shade);
    auto* refs = root.AddComponent<TrainingReference>();
    Image* panel = MakePanel(&root, "Panel", kCentre, {0, 0}, {1100, 820});
    SceneObject* p = &panel->object();
    // All three icons are built on the same spot, and their order in the vector is mental 0,
    // hybrid 1, manual 2. Code that picks an icon by index depends on this order. The series name
    // also forms the sprite path, for example "Training/Icons/mental_white".
    for (const char* series : {"mental", "hybrid", "manual"}) {
        std::string name = std::string("Icon_") + series;
        refs->trainingIcons.push_back(
            AddImage(&MakeFixedRect(p, name, kTop, {0, -110}, {120, 120})->object(), Color::white(),
                     std::string("Training/Icons/") + series + "_white"));
    }
    // This line, the text below it and "completed" are read as one message. The middle one alone
    // is kept in a field, because it is the part that varies.
    MakeText(p, "Text_WellDone", "<b>Well done!</b>", kTop, {0, -220}, {900, 70}, 44);
    refs->textTrainingCompleted =
        MakeText(p, "textTrainingCompleted", "", kTop, {0, -290}, {900, 60}, 38,
                 TextAnchor::MiddleCenter, palette::Accent);
    MakeText(p, "Text_Completed", "completed", kTop, {0, -345}, {900, 50}, 30,
             TextAnchor::MiddleCenter, palette::TextDim);
    refs->descriptionText = MakeText(p, "descriptionText", "", kTop, {0, -440}, {900, 110}, 30);
    refs->quizButton =
        MakeButton(p, "quizButton", "Play the quiz", kTop, {0, -560}, {520, 80}, palette::Accent);
    refs->nextTrainingButton =
        MakeButton(p, "nextTrainingButton", "", kTop, {0, -660}, {620, 80}, palette::Accent);
    // The button is created with an empty caption, and txt keeps the Text inside it so that the
    // caption can be written later without searching for it again.
    refs->txt = LabelOf(&refs->nextTrainingButton->object());
    refs->backButton =
        MakeButton(p, "backButton", "Back to the dashboard", kTop, {0, -760}, {520, 70});
    refs->Button_Close = MakeButton(p, "Button_Close", "X", {1, 1}, {-50, -50}, {70, 70});
}

// A loading screen copied under the canvas, hidden until a lesson loads.
SceneObject* MakeCanvasLoading(SceneObject* canvas) {
    // The result is null when the loading template is not registered. Callers store it unchecked,
    // so whatever uses canvasLoading has to allow for null.
    const ObjectTemplate* loading = Registry::Get().FindTemplate(ShellTemplates::LoadingScreen);
    if (!loading) return nullptr;
    SceneObject* copy = Instantiate(*loading, canvas, false);
    copy->SetName("canvasLoading");
    copy->SetActive(false);
    return copy;
}

// One series panel of the chapter screen: its header (cover, toggle, quiz score) and its cards.
PanelReference BuildSeriesPanel(SceneObject* column, const std::string& type,
                                const std::string& label) {
    PanelReference ref;
    // The lower case type is the key of the series, while the label is what the user reads and
    // also ends up in the object names, as in "Panel_Mental Training".
    ref.trainingType = type;
    Image* header = MakePanel(column, "Panel_" + label, kTop, {0, 0}, {1000, 200}, kCard);
    SceneObject* h = &header->object();
    ref.cover =
        AddImage(&MakeFixedRect(h, "cover", kLeft, {150, 0}, {270, 152})->object(), Color::white());
    ref.openButton =
        MakeToggle(h, "openButton", "<b>" + label + "</b>", kTopLeft, {560, -60}, {520, 70});
    // MakeToggle derives the label size from the row height, which gives 31 for a height of 70.
    // The series name is meant to stand out, so it is raised to 36 afterwards.
    if (Text* t = LabelOf(&ref.openButton->object())) t->SetFontSize(36);
    ref.closeButton = MakeButton(h, "closeButton", "Close", {1, 1}, {-100, -55}, {160, 60});
    RectTransform* quiz = MakeFixedRect(h, "panelQuiz", {0, 0}, {600, 55}, {620, 80});
    ref.panelQuiz = &quiz->object();
    MakeText(ref.panelQuiz, "Text_Quiz", "Best quiz score", kLeft, {130, 0}, {260, 50}, 26,
             TextAnchor::MiddleLeft, palette::TextDim);
    // The slider serves as a score bar: it runs from 0 to 100 in whole steps to match the
    // percentage beside it, and it is not interactive, so a finger cannot change the score.
    ref.slider = MakeSlider(ref.panelQuiz, "slider", kLeft, {390, 0}, {240, 24}, 0, 100);
    ref.slider->SetWholeNumbers(true);
    ref.slider->SetInteractable(false);
    ref.sliderText = MakeText(ref.panelQuiz, "sliderText", "0%", kLeft, {565, 0}, {90, 50}, 28);
    // The height starts at 0 because the size fitter added below sets it from the cards. The width
    // of 1000 stays fixed and matches the header.
    RectTransform* cards = MakeFixedRect(column, "content_" + label, kTop, {0, 0}, {1000, 0});
    auto* layout = cards->object().AddComponent<VerticalLayoutGroup>();
    layout->SetSpacing(14);
    layout->SetChildAlignment(TextAnchor::UpperCenter);
    // The group only positions the cards and leaves their sizes alone, since each card template
    // brings its own fixed size. Two cards of 256 with the 14 gap make the list 526 high.
    layout->SetChildControl(false, false);
    layout->SetChildForceExpand(false, false);
    cards->object().AddComponent<ContentSizeFitter>()->SetVerticalFit(
        ContentSizeFitter::FitMode::PreferredSize);
    ref.content = &cards->object();
    // panelRoot and content are the same object here, the card list. Hiding panelRoot therefore
    // folds away the cards and leaves the header visible, so the series can still be opened.
    ref.panelRoot = ref.content;
    ref.panelRoot->SetActive(false);
    return ref;
}

}  // namespace

// Adds only a holder with the component and its template; the visible pop-up is not built here.
// The shell's pop-up template has to be registered before this call.
void AddNotBuiltNotice(SceneObject* canvas) {
    SceneObject* holder = CreateObject("NotBuiltNotice", canvas);
    holder->AddComponent<RectTransform>()->Stretch();
    holder->AddComponent<PopUpNotBuilt>()->template_ =
        Registry::Get().FindTemplate(ShellTemplates::PopUpPanel);
}

// Call this before BuildChapterScreen and BuildLessonFrame. They fetch these templates once, while
// building, and keep the pointers they got.
void RegisterTrainingTemplates() {
    auto& r = Registry::Get();
    r.RegisterTemplate(TrainingTemplates::LessonCard, BuildLessonCard);
    r.RegisterTemplate(TrainingTemplates::TipsPanel, BuildTipsPanel);
    r.RegisterTemplate(TrainingTemplates::TrainingPopUp, BuildTrainingPopUp);
}

// Returns the controller already linked to the dashboard, the panel, the three series and the card
// template. The series lists hold no cards yet.
UIApproachController* BuildChapterScreen(SceneObject* canvas, NS_Dashboard* dashboard) {
    RectTransform* screen = MakeRect(canvas, "Panel_Chapter");
    screen->Stretch(0, 0, 0, 120);  // under the top bar
    AddImage(&screen->object(), Color{0.06f, 0.09f, 0.14f, 1});
    SceneObject* s = &screen->object();
    // The controller lives on its own object beside the panel, not inside it, so hiding the panel
    // at the end leaves the controller's object active and able to show it again.
    SceneObject* holder = CreateObject("UIApproachController", canvas);
    holder->AddComponent<RectTransform>()->Stretch();
    holder->SetActive(true);
    auto* chapter = holder->AddComponent<UIApproachController>();
    chapter->_dashboard = dashboard;
    chapter->panel = s;
    chapter->title = MakeText(s, "title", "", kTop, {0, -60}, {1000, 90}, 54);
    MakeText(s, "Text_Subtitle", "Mental, hybrid and manual training, in this order", kTop,
             {0, -120}, {1000, 44}, 28, TextAnchor::MiddleCenter, palette::TextDim);
    chapter->backButton = MakeButton(s, "backButton", "Back", kTopLeft, {140, -60}, {220, 80});
    // The arguments are spacing 18, then the insets left 420, bottom 20, right 420 and top 170. On
    // a 1920 wide canvas, with 22 more taken by the scrollbar and its gap, the column is 1058
    // wide, enough for the 1000 wide panels.
    ScrollingColumn column = MakeScrollingColumn(s, "SeriesScroll", 18, 420, 20, 420, 170);
    // Keep the order mental, hybrid, manual. It is the order on the screen, the one the subtitle
    // announces and the one in which LeadToNextSeries moves on.
    chapter->panels.push_back(BuildSeriesPanel(column.content, "mental", "Mental Training"));
    chapter->panels.push_back(BuildSeriesPanel(column.content, "hybrid", "Hybrid Training"));
    chapter->panels.push_back(BuildSeriesPanel(column.content, "manual", "Manual Training"));
    chapter->template_ = Registry::Get().FindTemplate(TrainingTemplates::LessonCard);
    chapter->canvasLoading = MakeCanvasLoading(canvas);
    // Hidden last, after every part has been attached to the controller.
    s->SetActive(false);
    return chapter;
}

// Every part is placed directly on the canvas, and the returned frame holds plain pointers into
// that tree, so they are valid only as long as the canvas objects exist.
LessonFrame BuildLessonFrame(SceneObject* canvas, const std::string& previousScene,
                             const std::string& nextScene) {
    auto& r = Registry::Get();
    LessonFrame frame;
    RectTransform* area = MakeRect(canvas, "LessonArea");
    // Keeps clear of the description panel on the left (600), the button row at the bottom (140)
    // and the top bar (120). The right edge is used in full.
    area->Stretch(600, 140, 0, 120);
    frame.lessonArea = &area->object();

    // The header and the description along the left.
    Image* header = MakePanel(canvas, "PanelMainFlow", kTopLeft, {300, -560}, {560, 880});
    SceneObject* h = &header->object();
    SceneObject* uiHolder = CreateObject("OverviewUi", canvas);
    uiHolder->AddComponent<RectTransform>()->Stretch();
    frame.ui = uiHolder->AddComponent<OverviewUi>();
    PanelMainFlow& flow = frame.ui->panelMainFlow;
    flow.typeImage = AddImage(
        &MakeFixedRect(h, "typeImage", kTopLeft, {80, -80}, {96, 96})->object(), Color::white());
    flow.numberTypeTrainingOf = MakeText(h, "numberTypeTrainingOf", "", kTopLeft, {340, -80},
                                         {380, 100}, 30, TextAnchor::MiddleLeft, palette::Accent);
    flow.chapterTitle = MakeText(h, "chapterTitle", "", kTopLeft, {280, -190}, {500, 100}, 38,
                                 TextAnchor::MiddleLeft);
    RectTransform* descriptionPanel = MakeRect(h, "DescriptionArea");
    // The 250 at the top keeps the scrolling description below the icon, the number and the
    // chapter title. In the 880 high panel it gets an area 630 high.
    descriptionPanel->Stretch(0, 0, 0, 250);
    flow.description =
        MakeScrollingText(&descriptionPanel->object(), "description", "", 28, 30, 30, 20, 10);
    // scrollView refers to the description Text itself, not to the ScrollRect around it, so both
    // fields lead to the same object.
    frame.ui->scrollView = flow.description;

    // The menu, top right: credits, bibliography, support, exit, and the resting entry.
    SceneObject* menuObject =
        &MakeFixedRect(canvas, "HamburgerMenu", {1, 1}, {-200, -60}, {320, 80})->object();
    Image* face = AddImage(menuObject, palette::ButtonFace);
    auto* menu = menuObject->AddComponent<Dropdown>();
    menu->targetGraphic = face;
    RectTransform* caption = MakeRect(menuObject, "Label");
    caption->Stretch(16, 4, 16, 4);
    auto* captionText = caption->object().AddComponent<Text>();
    captionText->SetFontSize(32);
    captionText->alignment = TextAnchor::MiddleCenter;
    captionText->SetColor(palette::TextLight);
    // The caption lets touches through to the menu's face, which would otherwise be covered over
    // most of its area.
    captionText->SetRaycastTarget(false);
    menu->captionText = captionText;
    UseDarkList(menu);
    menu->AddOptions({"Credits", "Bibliography", "Support", "Exit", "Menu"});
    // Entry 4, "Menu", is what the closed menu shows, so entries 0 to 3 can each be chosen as a
    // change of value. Setting it without notifying keeps listeners from taking it for a choice.
    // Reordering the options changes these indices.
    menu->SetValueWithoutNotify(4);
    frame.ui->HamburgerMenu = menu;
    // Both information panels have the same layout, so one loop builds them. The name decides at
    // the end which field of the UI receives the panel; anything other than "panel_Credits" goes
    // to the bibliography field.
    for (auto [name, text] :
         {std::pair{"panel_Credits",
                    "<b>Credits</b>\n\nTrephine neurosurgery training.\nContent: the Trephine "
                    "faculty of neurosurgeons.\n3D anatomy built from the MNI ICBM 152 "
                    "template."},
          std::pair{"panel_Bibliography",
                    "<b>Bibliography</b>\n\nYasargil MG. Microneurosurgery, vol. I. Thieme, "
                    "1984.\nRhoton AL Jr. Cranial Anatomy and Surgical Approaches. "
                    "Neurosurgery, 2003.\nCappabianca P, de Divitiis E. Endoscopic endonasal "
                    "transsphenoidal surgery. Neurosurgery, 2004."}}) {
        Image* panel = MakePanel(canvas, name, kCentre, {0, 0}, {1100, 700});
        MakeScrollingText(&panel->object(), "Text", text, 32, 60, 140, 60, 60);
        MakeButton(&panel->object(), "Button_Close", "Close", {0.5f, 0}, {0, 70}, {260, 80},
                   palette::Accent);
        // The panels start hidden; the pointers stored next are what lets the UI show them.
        panel->object().SetActive(false);
        (std::string(name) == "panel_Credits" ? frame.ui->panel_Credits
                                              : frame.ui->panel_Bibliography) = &panel->object();
    }

    // Leaving the lesson asks first, as every module does.
    SceneObject* loaderHolder = CreateObject("SceneLoader", canvas);
    loaderHolder->AddComponent<RectTransform>()->Stretch();
    auto* loader = loaderHolder->AddComponent<PopUpSceneLoader>();
    loader->template_ = r.FindTemplate(ShellTemplates::PopUpPanel);
    loader->pauseTemplate = r.FindTemplate(ShellTemplates::LoadingScreen);
    // The hotspot sits on the same object as OverviewUi and points at the loader, which ties the
    // lesson's UI to the pop-up that asks before leaving.
    uiHolder->AddComponent<PopUpHotspot>()->behaviour = loader;

    // Previous, next, finish along the bottom.
    frame.canvasLoading = MakeCanvasLoading(canvas);
    // Creates a button together with the component that changes the scene, and returns the
    // component, since that is what the frame exposes. The back flag selects both the plainer face
    // colour and the hasToGoBack behaviour.
    auto changeButton = [&](const char* name, const char* label, Vector2 pos,
                            const std::string& scene, bool back) {
        Button* b = MakeButton(canvas, name, label, {1, 0}, pos, {260, 90},
                               back ? palette::ButtonFace : palette::Accent);
        auto* change = b->object().AddComponent<OverviewChangeScene>();
        change->component = b;
        change->sceneToLoad = scene;
        change->hasToGoBack = back;
        change->canvasLoading = frame.canvasLoading;
        return change;
    };
    frame.previous = changeButton("Button_Previous", "Previous", {-760, 70}, previousScene, true);
    frame.next = changeButton("Button_Next", "Next", {-470, 70}, nextScene, false);
    frame.finish = changeButton("Button_Finish", "Finish", {-180, 70}, "", false);

    // The training pop-up and the tips.
    SceneObject* popUpRoot = &MakeRect(canvas, "TrainingPopUpRoot")->object();
    SceneObject* trainingHolder = CreateObject("PopUpTraining", canvas);
    trainingHolder->AddComponent<RectTransform>()->Stretch();
    frame.training = trainingHolder->AddComponent<PopUpTraining>();
    frame.training->template_ = r.FindTemplate(TrainingTemplates::TrainingPopUp);
    frame.training->root = popUpRoot;
    frame.training->canvasLoading = frame.canvasLoading;

    Button* tipsButton = MakeButton(canvas, "Button_Tips", "Tips", {0, 0}, {130, 70}, {200, 90});
    tipsButton->object().AddComponent<OpenHintsButton>()->_button = tipsButton;
    SceneObject* tipsHolder = CreateObject("TipsController", canvas);
    tipsHolder->AddComponent<RectTransform>()->Stretch();
    frame.tips = tipsHolder->AddComponent<TipsController>();
    frame.tips->template_ = r.FindTemplate(TrainingTemplates::TipsPanel);
    // The tips controller and the OpenHintsButton component both refer to this one button, so
    // replacing it means updating both.
    frame.tips->open = tipsButton;
    AddNotBuiltNotice(canvas);
    return frame;
}

// Sets training->nextLesson from the bookmark. Without a chapter, a pop-up or a following series
// that has lessons, nextLesson keeps the value it had.
void LeadToNextSeries(PopUpTraining* training) {
    const Bookmark& bookmark = DataService::Instance().currentSession.bookmark;
    const ApproachData* chapter = bookmark.chapter;
    if (!chapter || !training) return;
    // The series is recognised by address: SeriesOf has to return a pointer to the chapter's own
    // member, as a copy would match neither comparison below.
    const ApproachData::Series* series = chapter->SeriesOf(bookmark.currentLesson);
    // Only the directly following series is considered, so a chapter without hybrid lessons does
    // not jump from mental to manual. The lesson is passed as a raw pointer and stays owned by the
    // chapter.
    if (series == &chapter->mentalTraining && !chapter->hybridTraning.empty())
        training->nextLesson = chapter->hybridTraning.front().get();
    else if (series == &chapter->hybridTraning && !chapter->manualTraining.empty())
        training->nextLesson = chapter->manualTraining.front().get();
}

namespace {
// Puts the bookmark where the settings say when the preview opens without a lesson (opened by
// name, for a review), and hands the training pop-up the first lesson of the next series.
class LessonPreview : public Component {
  public:
    // Filled in by the scene builder once the frame exists. While it is null, LeadToNextSeries
    // returns without doing anything.
    PopUpTraining* training = nullptr;

    void Awake() override {
        DataService& service = DataService::Instance();
        Bookmark& bookmark = service.currentSession.bookmark;
        const Config& config = Config::Get();
        // A lesson already in the bookmark is kept, and the preview settings are then ignored.
        if (!bookmark.currentLesson) {
            bookmark.chapter =
                ChapterLibrary::Find(config.GetString("previewChapter", "Aneurysm Approach"));
            // An unknown chapter name ends the setup here, so no lesson, craniotomy, aneurysm or
            // next lesson is set.
            if (!bookmark.chapter) return;
            int index = config.GetInt("previewLesson", 0);
            // The index counts down through the three series as if they were one list. With three
            // mental lessons, previewLesson 4 passes those three and the first hybrid lesson and
            // stops at 0 on the second hybrid one. It then goes negative and cannot match again. A
            // negative setting or one past the end leaves currentLesson null.
            for (const ApproachData::Series* s : Series(*bookmark.chapter))
                for (const auto& lesson : *s)
                    if (index-- == 0) bookmark.currentLesson = lesson.get();
            // The cast doubles as the type check: it gives null for other lesson types and for a
            // missing lesson, and the craniotomy is then left alone.
            if (auto* mental = dynamic_cast<LessonSceneLoader*>(bookmark.currentLesson))
                service.InitCraniotomy(mental->craniotomy);
            if (auto* hybrid = dynamic_cast<LessonHybridSceneLoader*>(bookmark.currentLesson))
                service.InitCraniotomy(hybrid->craniotomy);
            // The aneurysm chosen in the mental training, which the later lessons follow.
            service.currentSession.aneurysmSelected = config.GetString("previewAneurysm", "");
        }
        // Runs for an existing bookmark as well, because the next lesson depends on the current
        // one however it was chosen.
        LeadToNextSeries(training);
    }

  private:
    // The order of this array defines what previewLesson counts. It returns pointers to the
    // chapter's own members, so the chapter has to outlive their use.
    static std::array<const ApproachData::Series*, 3> Series(const ApproachData& c) {
        return {&c.mentalTraining, &c.hybridTraning, &c.manualTraining};
    }
};
}  // namespace

void RegisterLessonFramePreview() {
    Registry::Get().RegisterScene(kLessonFramePreview, [](Scene&) {
        auto* preview = CreateObject("LessonPreview")->AddComponent<LessonPreview>();
        SceneObject* canvas = MakeCanvas("Canvas");
        AddImage(&MakeRect(canvas, "Background")->object(), Color{0.06f, 0.09f, 0.14f, 1});
        Image* bar = MakePanel(canvas, "TopBar", kTop, {0, -60}, {1920, 120});
        // MakePanel fixes the bar to one point with a width of 1920. Stretching the anchors makes
        // the width follow the canvas, and the size delta must then be reset to 0, or the bar
        // would be 1920 wider than the canvas.
        bar->rectTransform()->SetAnchors({0, 1}, {1, 1});
        bar->rectTransform()->SetSizeDelta({0, 120});
        MakeText(&bar->object(), "Text_Title", "<b>Lesson preview</b>", kLeft, {400, 0}, {700, 80},
                 40, TextAnchor::MiddleLeft);
        // Previous and next both name the preview itself, so these buttons lead back to this
        // scene.
        LessonFrame frame = BuildLessonFrame(canvas, kLessonFramePreview, kLessonFramePreview);
        MakeText(frame.lessonArea, "Text_LessonArea",
                 "The lesson's own view (3D, AR or video) appears here in its lesson scene.",
                 kCentre, {0, 0}, {900, 200}, 32, TextAnchor::MiddleCenter, palette::TextDim);
        // Can only be set now, since the pop-up is created inside BuildLessonFrame.
        preview->training = frame.training;
    });
}

}  // namespace trephine
