/*
 * Builds the shell's object templates as trees of UI objects, registers them under their names and
 * equips module scenes with them. Each builder attaches a component that points to the widgets it
 * made, through which a copy's text, images and buttons are reached. AddModuleShell looks the
 * templates up by name, so RegisterShellTemplates has to run before a scene that uses it is built.
 */
#include "scenes/shell_templates.h"

#include "app/scene_controller.h"
#include "engine/scene/scene.h"
#include "engine/ui/form.h"
#include "scenes/ui_builder.h"
#include "ui/pop_ups.h"

namespace trephine {

using namespace ui_build;

namespace {

constexpr const char* kDisclaimerText =
    "<b>Medical disclaimer</b>\n\n"
    "Trephine is an educational tool for surgeons and residents. Its 3D models, animations and texts "
    "simplify real anatomy and surgical technique; they do not replace supervised training, the "
    "literature or the judgement of a qualified neurosurgeon.\n\n"
    "Nothing shown here is medical advice or a plan for the treatment of a particular patient. "
    "Indications, positioning and approaches must always be decided on the patient's own imaging "
    "and clinical findings.";

// A full-screen shade that stops fingers reaching what is behind the panel, and the panel itself.
SceneObject* MakeModalPanel(SceneObject& root, Vector2 size) {
    // The root stretches over its parent and carries the shade; the returned object is the child
    // Panel. Callers add their components to that child, so code holding a copy's root has to look
    // below it for PopUpReferences or DisclaimerReference.
    auto* rt = root.AddComponent<RectTransform>();
    rt->Stretch();
    AddImage(&root, palette::Shade);
    return &MakePanel(&root, "Panel", {0.5f, 0.5f}, {0, 0}, size)->object();
}

// The app's mark on a square of the accent colour: a bold "T" filling it.
void AddMonogram(Image* square, int fontSize) {
    Text* mark = MakeText(&square->object(), "Mark", "<b>T</b>", {0.5f, 0.5f}, {0, 0}, {0, 0}, fontSize);
    // Stretch replaces the zero size given above with the square's own. The font is about 0.7 of
    // the square's side: 56 on 80 in the pop-up, 180 on 260 on the loading screen.
    mark->rectTransform()->Stretch();
    mark->SetRaycastTarget(false);
}

void BuildPopUpPanel(SceneObject& root) {
    SceneObject* panel = MakeModalPanel(root, {900, 460});
    auto* refs = panel->AddComponent<PopUpReferences>();
    refs->icon = MakePanel(panel, "icon", {0.5f, 1}, {0, -70}, {80, 80}, palette::Accent);
    AddMonogram(refs->icon, 56);
    refs->txt = MakeText(panel, "txt", "", {0.5f, 0.5f}, {0, 30}, {820, 200}, 40);
    refs->Button_Yes = MakeButton(panel, "Button_Yes", "Yes", {0.5f, 0}, {170, 80}, {300, 90}, palette::Accent);
    // Positions 340 apart with widths of 300 leave a gap of 40 between the two buttons.
    refs->Button_Close = MakeButton(panel, "Button_Close", "Cancel", {0.5f, 0}, {-170, 80}, {300, 90});
    panel->AddComponent<Form>()->cancelButton = refs->Button_Close;  // Escape closes the pop-up
}

void BuildDisclaimerPanel(SceneObject& root) {
    SceneObject* panel = MakeModalPanel(root, {1300, 860});
    auto* refs = panel->AddComponent<DisclaimerReference>();
    refs->txt = MakeText(panel, "txt", kDisclaimerText, {0.5f, 1}, {0, -300}, {1180, 520}, 34, TextAnchor::UpperLeft);
    refs->linkToDisclaimerURL =
        MakeButton(panel, "linkToDisclaimerURL", "Read the terms of use", {0.5f, 0}, {-300, 200}, {520, 80});
    refs->toggle = MakeToggle(panel, "toggle", "I have read and understood the disclaimer", {0.5f, 0}, {-140, 110},
                              {840, 70});
    // Shares the toggle's row: taking positions as centres, the toggle at -140 and 840 wide ends
    // at 280, exactly where this button, at 430 and 300 wide, begins.
    refs->Button_Yes = MakeButton(panel, "Button_Yes", "Continue", {0.5f, 0}, {430, 110}, {300, 90}, palette::Accent);
}

void BuildLoadingScreen(SceneObject& root) {
    // Its own canvas on top of everything, so it covers the scene whatever it is copied under.
    root.AddComponent<RectTransform>();
    auto* canvas = root.AddComponent<Canvas>();
    canvas->SetReferenceResolution({1920, 1080});
    canvas->SetScreenMatchMode(Canvas::ScreenMatchMode::Expand);
    canvas->SetSortingOrder(1000);
    auto* fade = root.AddComponent<LoadingFade>();
    // Made before the logo, since later siblings are drawn over earlier ones.
    RectTransform* bg = MakeRect(&root, "Image_BG");
    fade->Image_BG = AddImage(&bg->object(), Color{0.05f, 0.08f, 0.13f, 1});
    fade->Image_Logo = MakePanel(&root, "Image_Logo", {0.5f, 0.5f}, {0, 40}, {260, 260}, palette::Accent);
    AddMonogram(fade->Image_Logo, 180);
    MakeText(&fade->Image_Logo->object(), "Title", "<b>TREPHINE</b>", {0.5f, 0}, {0, -70}, {600, 80}, 56);
}

}  // namespace

void RegisterShellTemplates() {
    auto& r = Registry::Get();
    r.RegisterTemplate(ShellTemplates::PopUpPanel, BuildPopUpPanel);
    r.RegisterTemplate(ShellTemplates::DisclaimerPanel, BuildDisclaimerPanel);
    r.RegisterTemplate(ShellTemplates::LoadingScreen, BuildLoadingScreen);
}

PopUpSceneLoader* AddModuleShell(SceneObject* canvas, SceneController* controller) {
    auto& r = Registry::Get();
    SceneObject* holder = CreateObject("SceneLoader", canvas);
    holder->AddComponent<RectTransform>()->Stretch();
    auto* loader = holder->AddComponent<PopUpSceneLoader>();
    loader->template_ = r.FindTemplate(ShellTemplates::PopUpPanel);
    loader->pauseTemplate = r.FindTemplate(ShellTemplates::LoadingScreen);
    loader->currentController = controller;
    Button* exit = MakeButton(canvas, "Button_Exit", "Exit", {0, 1}, {110, -60}, {180, 80});
    exit->object().AddComponent<PopUpButton>();
    // Ties the exit button to this scene's loader. The loader itself was given templates, not
    // copies, so no pop-up or loading screen is created here.
    exit->object().AddComponent<PopUpHotspot>()->behaviour = loader;
    return loader;
}

}  // namespace trephine
