// Laid out on the 1920 x 1080 reference: a top bar with the exit button and the menu, a progress
// row (counter, slider, right and wrong counts), the question panel with the question, its
// picture and the four answers in a 2 x 2 grid, and the start and results panels over it. The
// answer buttons are placed by anchors alone, so swapping their anchors moves them between the
// grid's cells.
#include "scenes/quiz_scene.h"

#include "account/connectivity.h"
#include "app/scene_names.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/form.h"
#include "engine/ui/selectable.h"
#include "quiz/quiz_behaviour.h"
#include "quiz/quiz_controller.h"
#include "quiz/quiz_statistic.h"
#include "quiz/quiz_ui.h"
#include "scenes/module_scene.h"
#include "scenes/shell_templates.h"
#include "scenes/ui_builder.h"
#include "ui/pop_ups.h"

namespace trephine {

using namespace ui_build;

namespace {

constexpr Color kBackground{0.06f, 0.09f, 0.14f, 1};
constexpr Color kSelected{0.22f, 0.45f, 0.78f, 1};
constexpr Color kCorrect{0.15f, 0.58f, 0.33f, 1};
constexpr Color kWrong{0.76f, 0.22f, 0.22f, 1};
constexpr Color kRightText{0.45f, 0.85f, 0.55f, 1};
constexpr Color kWrongText{1.0f, 0.55f, 0.50f, 1};

constexpr const char* kCreditsText =
    "<b>Credits</b>\n\nQuestions written and reviewed by the Trephine teaching faculty for "
    "neurosurgery residents.\nPictures rendered from Trephine's own 3D scenes.\n"
    "Software: the Trephine development team.";
constexpr const char* kBibliographyText =
    "<b>Bibliography</b>\n\n"
    "Rhoton AL Jr. The supratentorial cranial space: microsurgical anatomy and surgical "
    "approaches. Neurosurgery 2002;51(4 Suppl):S1-S410.\n"
    "Rhoton AL Jr. The posterior cranial fossa: microsurgical anatomy and surgical approaches. "
    "Neurosurgery 2000;47(3 Suppl):S1-S298.\n"
    "Greenberg MS. Handbook of Neurosurgery, 9th ed. Thieme, 2019.\n"
    "Cappabianca P, de Divitiis E. Endoscopic endonasal transsphenoidal surgery. "
    "Neurosurgery 2004;55:933-941.";

// The four answer cells of the grid, as anchor rectangles of the answers' area: A top left,
// B top right, C bottom left, D bottom right before any shuffle.
constexpr Vector2 kCellMin[4] = {{0, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0.5f, 0}};
constexpr Vector2 kCellMax[4] = {{0.5f, 1}, {1, 1}, {0.5f, 0.5f}, {1, 0.5f}};
constexpr float kCellGap = 24;

QuizBehaviour::UIButton PanelButton(SceneObject* parent, const std::string& name,
                                    const std::string& label) {
    Button* b = MakeButton(parent, name, label, {1, 0}, {-250, 75}, {420, 96}, palette::Accent);
    return {b, LabelOf(&b->object())};
}

QuizBehaviour* BuildQuestionPanel(SceneObject* canvas, Quiz_Controller* controller) {
    Image* panel = MakePanel(canvas, "Panel_Quiz", {0.5f, 0.5f}, {0, -95}, {1800, 790});
    auto* behaviour = panel->object().AddComponent<QuizBehaviour>();
    behaviour->_colorBase = palette::ButtonFace;
    behaviour->_colorSelected = kSelected;
    behaviour->_colorCorrect = kCorrect;
    behaviour->_colorWrong = kWrong;
    behaviour->questionText = MakeText(&panel->object(), "questionText", "", {0, 1}, {660, -140},
                                       {1240, 220}, 40, TextAnchor::MiddleLeft);

    // The picture column: the topic picture, and over it the question's own picture when it has
    // one.
    RectTransform* pictures =
        MakeFixedRect(&panel->object(), "Pictures", {1, 1}, {-260, -250}, {440, 420});
    auto* topic = CreateObject("Image_Topic", &pictures->object());
    // The topic pictures the service serves are about 0.82 as wide as high.
    topic->AddComponent<RectTransform>()->SetFixed({0.5f, 0.5f}, {0, 0}, {344, 420});
    controller->image = topic->AddComponent<RawImage>();
    controller->image->SetRaycastTarget(false);
    Image* picture = AddImage(&MakeRect(&pictures->object(), "Image")->object(), Color::white());
    picture->preserveAspect = true;
    picture->SetRaycastTarget(false);
    picture->object().SetActive(false);
    behaviour->image = picture;

    RectTransform* answers = MakeRect(&panel->object(), "Answers");
    answers->Stretch(40, 150, 500, 270);
    static constexpr Quiz::Solution kAnswers[4] = {Quiz::Solution::A, Quiz::Solution::B,
                                                   Quiz::Solution::C, Quiz::Solution::D};
    static constexpr const char* kNames[4] = {"Button_AnswerA", "Button_AnswerB", "Button_AnswerC",
                                              "Button_AnswerD"};
    for (int i = 0; i < 4; ++i) {
        Button* b = MakeButton(&answers->object(), kNames[i], "", {0.5f, 0.5f}, {0, 0}, {0, 0});
        RectTransform* rt = b->object().GetComponent<RectTransform>();
        rt->SetAnchors(kCellMin[i], kCellMax[i]);
        rt->SetAnchoredPosition({0, 0});
        rt->SetSizeDelta({-kCellGap, -kCellGap});
        Text* label = LabelOf(&b->object());
        label->rectTransform()->Stretch(24, 8, 24, 8);
        label->SetFontSize(34);
        // Locked after a confirm, the buttons keep their feedback colours as they are.
        b->colors.disabledColor = Color::white();
        QuizBehaviour::QuizButton qb;
        qb.component = b;
        qb.textComponent = label;
        qb.answer = kAnswers[i];
        behaviour->buttons.push_back(qb);
    }
    behaviour->button_Confirm = PanelButton(&panel->object(), "Button_Confirm", "Confirm");
    behaviour->button_Next = PanelButton(&panel->object(), "Button_Next", "Next");
    controller->SetPanel(&panel->object());
    return behaviour;
}

void BuildProgressRow(SceneObject* canvas, Quiz_Ui* ui) {
    ui->textCurrentOfTotal = MakeText(canvas, "textCurrentOfTotal", "", {0, 1}, {190, -170},
                                      {300, 70}, 40, TextAnchor::MiddleLeft);
    ui->slider_Completed =
        MakeSlider(canvas, "slider_Completed", {0.5f, 1}, {-80, -170}, {980, 40});
    // Progress only: nothing to drag.
    ui->slider_Completed->SetInteractable(false);
    ui->slider_Completed->handleRect->object().SetActive(false);
    auto* colour = ui->slider_Completed->object().AddComponent<QuizSliderColor>();
    colour->component = ui->slider_Completed;
    colour->toChange = ui->slider_Completed->fillRect->object().GetComponent<Image>();
    colour->values = {0.4f, 0.8f};
    colour->bad = palette::Accent;
    colour->good = kSelected;
    colour->perfect = kCorrect;
    MakeText(canvas, "Text_Right", "Right", {1, 1}, {-480, -170}, {140, 60}, 34,
             TextAnchor::MiddleRight, kRightText);
    ui->correctAnswers = MakeText(canvas, "correctAnswers", "0", {1, 1}, {-350, -170}, {90, 60}, 40,
                                  TextAnchor::MiddleLeft, kRightText);
    MakeText(canvas, "Text_Wrong", "Wrong", {1, 1}, {-190, -170}, {140, 60}, 34,
             TextAnchor::MiddleRight, kWrongText);
    ui->wrongAnswers = MakeText(canvas, "wrongAnswers", "0", {1, 1}, {-60, -170}, {90, 60}, 40,
                                TextAnchor::MiddleLeft, kWrongText);
}

// A panel over the question panel's place, with its own shade so the quiz behind cannot be
// pressed.
SceneObject* MakeCover(SceneObject* canvas, const std::string& name) {
    SceneObject* cover = &MakeRect(canvas, name)->object();
    cover->GetComponent<RectTransform>()->Stretch(0, 0, 0, 120);
    AddImage(cover, kBackground);
    return &MakePanel(cover, "Panel", {0.5f, 0.5f}, {0, 0}, {1240, 660})->object();
}

void BuildStartPanel(SceneObject* canvas, Quiz_Ui* ui) {
    SceneObject* panel = MakeCover(canvas, "panel_QuizStart");
    ui->panel_QuizStart = &panel->transform().parent()->object();
    ui->title = MakeText(panel, "title", "", {0.5f, 1}, {0, -120}, {1120, 110}, 60);
    ui->description = MakeText(panel, "description", "", {0.5f, 0.5f}, {0, 20}, {1100, 240}, 38);
    ui->button_Start = MakeButton(panel, "button_Start", "Start", {0.5f, 0}, {0, 110}, {420, 110},
                                  palette::Accent);
}

void BuildResultsPanel(SceneObject* canvas, Quiz_Ui* ui, PopUpSceneLoader* loader) {
    SceneObject* panel = MakeCover(canvas, "panel_QuizResults");
    ui->panel_QuizResults = &panel->transform().parent()->object();
    MakeText(panel, "Text_Results", "<b>Session complete</b>", {0.5f, 1}, {0, -90}, {1100, 100},
             58);
    // The two counts side by side under the title, the score below them.
    struct Count {
        const char *label, *name;
        float y;
        Color color;
        Text** field;
    };
    for (const Count& c : {Count{"Right answers", "resultsCorrectAnswers", 120, kRightText,
                                 &ui->resultsCorrectAnswers},
                           Count{"Wrong answers", "resultsWrongAnswers", 30, kWrongText,
                                 &ui->resultsWrongAnswers}}) {
        MakeText(panel, std::string("Text_") + c.name, c.label, {0.5f, 0.5f}, {-130, c.y},
                 {460, 80}, 42, TextAnchor::MiddleRight, c.color);
        *c.field = MakeText(panel, c.name, "0", {0.5f, 0.5f}, {220, c.y}, {200, 80}, 52,
                            TextAnchor::MiddleLeft, c.color);
    }
    ui->resultsScore = MakeText(panel, "resultsScore", "", {0.5f, 0.5f}, {0, -70}, {1000, 80}, 44);
    ui->button_PlayAgain = MakeButton(panel, "button_PlayAgain", "Play again", {0.5f, 0},
                                      {-240, 110}, {420, 110}, palette::Accent);
    ui->button_Quit = MakeButton(panel, "button_Quit", "Quit", {0.5f, 0}, {240, 110}, {420, 110});
    // Leaving the quiz asks first, as leaving any module does.
    ui->button_Quit->object().AddComponent<PopUpButton>();
    ui->button_Quit->object().AddComponent<PopUpHotspot>()->behaviour = loader;
}

// The mask over everything while the device is offline; pressing it opens the quiz's
// no-connection pop-up.
void BuildConnectionMask(SceneObject* canvas) {
    SceneObject* holder = CreateObject("QuizConnection", canvas);
    holder->AddComponent<RectTransform>()->Stretch();
    auto* connection = holder->AddComponent<QuizConnection>();
    RectTransform* maskRect = MakeRect(holder, "mask");
    AddImage(&maskRect->object(), palette::Shade);
    connection->mask = maskRect->object().AddComponent<Button>();
    MakeText(&maskRect->object(), "Text", "<b>No internet connection</b>\nTap for details.",
             {0.5f, 0.5f}, {0, 0}, {1000, 200}, 44)
        ->SetRaycastTarget(false);
    maskRect->object().SetActive(false);
    auto* noWifi = holder->AddComponent<PopUpNoWifi>();
    noWifi->template_ = Registry::Get().FindTemplate(ShellTemplates::PopUpPanel);
    holder->AddComponent<PopUpHotspot>()->behaviour = noWifi;
}

// An info panel over a shade that hides the start or results panel behind it; the shade is what
// the screen shows and hides.
SceneObject* MakeShadedInfoPanel(SceneObject* canvas, const std::string& name,
                                 const std::string& text) {
    SceneObject* shade = &MakeRect(canvas, name)->object();
    AddImage(shade, palette::Shade);
    MakeInfoPanel(shade, "Panel", text)->SetActive(true);
    shade->SetActive(false);
    return shade;
}

Button* CloseOf(SceneObject* panel) {
    SceneObject* close = panel->FindDescendant("Button_Close");
    return close ? close->GetComponent<Button>() : nullptr;
}

void BuildQuizScene(Scene&) {
    SceneObject* canvas = MakeCanvas("Canvas");
    AddImage(&MakeRect(canvas, "Background")->object(), kBackground);
    Image* top = MakePanel(canvas, "Panel_Top", {0.5f, 1}, {0, -60}, {1920, 120});
    top->rectTransform()->SetAnchors({0, 1}, {1, 1});
    top->rectTransform()->SetSizeDelta({0, 120});
    MakeText(&top->object(), "Text_Title", "<b>Revision quiz</b>", {0.5f, 0.5f}, {0, 0}, {900, 80},
             46);

    auto* controller = CreateObject("Quiz_Controller")->AddComponent<Quiz_Controller>();
    controller->quizLenght = kQuizSessionLength;
    controller->xmlFileName = kDefaultQuizFile;
    auto* statistic = CreateObject("Quiz_Statistic")->AddComponent<Quiz_Statistic>();
    statistic->controller = controller;
    auto* ui = CreateObject("Quiz_Ui")->AddComponent<Quiz_Ui>();
    ui->controller = controller;
    ui->statistic = statistic;
    controller->uiController = ui;

    BuildProgressRow(canvas, ui);
    BuildQuestionPanel(canvas, controller);
    PopUpSceneLoader* loader = AddModuleShell(canvas, nullptr);
    BuildStartPanel(canvas, ui);
    BuildResultsPanel(canvas, ui, loader);
    ui->panel_Credits = MakeShadedInfoPanel(canvas, "panel_Credits", kCreditsText);
    ui->panel_Bibliography = MakeShadedInfoPanel(canvas, "panel_Bibliography", kBibliographyText);
    ui->button_CloseCredits = CloseOf(ui->panel_Credits);
    ui->button_CloseBibliography = CloseOf(ui->panel_Bibliography);
    ui->topMenu = MakeMenu(&top->object(), {1, 0.5f}, {-150, 0});
    // The top bar with the menu's list and the exit button stay above the start and results
    // panels.
    top->object().transform().SetAsLastSibling();
    canvas->FindChild("Button_Exit")->transform().SetAsLastSibling();
    BuildConnectionMask(canvas);
}

}  // namespace

void RegisterQuizScene() {
    Registry::Get().RegisterScene(SceneNames::Quiz, BuildQuizScene);
}

}  // namespace trephine
