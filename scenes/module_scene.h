// The common frame of every 3D module scene, built in one call from a scene builder: the orbit
// camera rig with its profile, the input receiver, the interaction state machine with its states
// and the module screen's state container, the module screen (UiController) with its panels,
// full-screen slides and menu, the floating next button, and the scene loader with the exit
// confirmation. A step scene adds its own controller and 3D content around it.
//
// A step scene, in its builder (register it from RegisterAllScenes like the others):
//
//   Registry::Get().RegisterScene("NS_Craniotomies_Step01", [](Scene&) {
//       SceneObject* holder = CreateObject("SceneController");
//       auto* step = holder->AddComponent<NS_Craniotomies_Step01>();   // a SceneController
//       ModuleSceneOptions options;
//       options.title = "Step 1: Craniotomy selection";
//       ModuleScene scene = BuildModuleScene(step, options);
//       step->ui = scene.ui;                                             // its own fields
//       step->Button_Next = MakeButton(scene.bottomPanel, "Button_Next", ...);  // slides with it
//       BuildHead(scene.model);                                          // its 3D content
//   });
//
// The builder fills the fields; the engine wakes every component after the builder returns, so
// the caller may still change anything (options, templates, UiToMoves) before the scene runs.
//
// What the parts do once the scene runs:
// - The step raises OnButtonCreation(record) (from its Start or later): scene.ui copies the
//   "UI/SelectionButton" template under scene.ButtonParent, named and labelled with the record's
//   name up to the first "_" (scripts: "click ButtonParent/Pterional"). A press stores the record
//   in the session (SaveUserSelection), then raises ui->OnUiControllerButtonClicked(record) -- the
//   step subscribes there -- and ui->OnButtonSelected(button, buttonColor).
// - OnSetCameraPos / OnSetCameraRot / OnSetCameraDistance(value, time, delay) move the rig
//   (scene.camera); gestures wait while a move runs and continue from where it ends. The camera
//   takes gestures 1.2 s after the scene starts; on a landscape screen it first moves 1.3 units
//   from the pivot unless the step has asked for a distance of its own. The camera sits on the
//   pivot's -z side looking along +z (DefaultModuleCameraData keeps it there).
// - OnTimeStampChange(hotspot) makes scene.nextButton stand beside the hotspot (projected through
//   the main camera, or the AR camera once announced), on the side facing the view's middle,
//   inside the 3D view and clear of the bars, with a dotted leader to it; bind
//   scene.nextButton->button->onClick to the step's next action. It shows while it has a hotspot
//   and is interactable, and hides under anything drawn over it (pop-ups, the open menu). Set
//   nextButton->hotspotRadius for the area around the hotspot it must leave uncovered.
// - The cameras in scene.viewport->cameras draw below the header (the top bar and the breadcrumb
//   strip), following the header as it slides away in full screen; add a step's extra cameras.
// - OnChangeScene(name) goes through the scene loader (faded load after 1.1 s); "Button_Home" and
//   the menu's exit entry ask "Exit this Module?".
// - UiController::OnDrawToggled (class-wide) and the state numbers 1/2/3 tell the step when drawing
//   or AR is switched; scene.states raises the permissions of DefaultModuleStates().
// - "Toggle_StartDrawing" switches drawing (state 2 allows it): scene.draw turns drags over the
//   3D view into strokes, and its tools ("Panel_DrawTools", scenes/draw_tools.h) show under the
//   header while the toggle is on; switching drawing off, or either full-screen change, clears
//   the strokes.
//
// Objects bear their field names, so scripts address them: "CameraDummy", "MainCamera",
// "InputReceiver", "StateController", "UiController", "Panel_Top", "Panel_Left", "Panel_Bottom",
// "Text_Title", "Button_EnterFullscreen", "Button_ExitFullscreen", "Toggle_StartDrawing",
// "Toggle_AR", "Ar_GO", "HamburgerMenu", "panel_Credits", "panel_Bibliography", "Button_Home",
// "ButtonParent", "NextFrameButton", "Toggle_GyroLock", "Button_ResetGyroScope", "Model",
// "DrawController", "Panel_DrawTools", and with a breadcrumb "ChoicesStrip".
#pragma once
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "interaction/camera_controller.h"
#include "interaction/state_controller.h"

namespace trephine {

class ArController;
class Camera;
class DrawController;
class Dropdown;
class GyroController;
class InputReceiver;
class NextFrameButton;
class PopUpSceneLoader;
class RectTransform;
class SceneController;
class SceneObject;
class UiController;

namespace ModuleTemplates {
inline constexpr const char* SelectionButton = "UI/SelectionButton";
// A selection button's height in ButtonParent's column, and the column's spacing (canvas units).
inline constexpr float kSelectionButtonHeight = 90, kSelectionButtonSpacing = 16;
}  // namespace ModuleTemplates

// The interaction states every module screen starts with (Standard, Draw, AR) and the screen's
// numbers (1, 2, 3) mapped onto them. Scenes with more modes append to these.
std::vector<State> DefaultModuleStates();
std::vector<Hotspot> DefaultModuleHotspots();

// The profile module scenes start from. The rig's camera sits on the pivot's local -z side,
// facing it (the zoom range is local z in [-6, -0.3]), so the orbit camera's landscape start move
// (to 1.3 units from the pivot) lands inside the range. The signs of the gains make the gestures
// feel as a user expects: a drag turns the model the way the finger goes, pinching apart comes
// closer, two fingers carry the model along.
CameraData DefaultModuleCameraData();

struct ModuleSceneOptions {
    std::string title;                               // "Text_Title" at the top; empty: none
    CameraData camData = DefaultModuleCameraData();  // the orbit profile
    Vector3 pivotPosition{0, 0, 0};                  // the orbit centre (where the model sits)
    Vector3 pivotEuler{0, 0, 0};
    float cameraDistance = 3;  // initial units between camera and pivot
    std::vector<State> states = DefaultModuleStates();
    State::Type initialState = State::Type::Standard;
    std::vector<Hotspot> screenHotspots = DefaultModuleHotspots();
    bool withAr = false;              // Toggle_AR and Ar_GO
    bool withGyro = false;            // GyroController with its locker and reset button
    bool withNextFrameButton = true;  // the floating "NextFrameButton", for scenes with hotspots
    bool breadcrumb = false;          // "ChoicesStrip" under the top bar, for the earlier choices
    bool withDrawing = true;          // the DrawController and its tools, shown while drawing is on
    Color buttonColor{0.0f, 0.55f, 0.75f, 1};
    Color background{0.07f, 0.09f, 0.12f, 1};
};

// Keeps its cameras' images below the header: each camera's viewport ends where the header's
// lowest element ends, so nothing of the 3D view is drawn under the top bar or the breadcrumb
// strip; as the header slides off in full screen the viewport follows it to the screen's top.
class HeaderViewport : public Component {
  public:
    std::vector<Camera*> cameras;
    RectTransform* header = nullptr;  // the header's lowest element

    void LateUpdate() override;
};

// What BuildModuleScene made; every pointer is owned by the scene.
struct ModuleScene {
    SceneController* controller = nullptr;
    SceneObject* model = nullptr;        // "Model": put the 3D content here
    SceneObject* CameraDummy = nullptr;  // the orbit pivot
    Camera* MainCamera = nullptr;        // tagged "MainCamera", a child of the pivot
    CameraController* camera = nullptr;
    InputReceiver* input = nullptr;
    StateController* states = nullptr;
    StateContainer* screenStates = nullptr;  // on the UiController's object
    UiController* ui = nullptr;
    SceneObject* canvas = nullptr;        // the scene's canvas
    SceneObject* screen = nullptr;        // the module screen's root (under the canvas)
    SceneObject* ButtonParent = nullptr;  // the selection buttons' column (a vertical layout)
    // The bars that slide off in full screen ("Panel_Top" up, "Panel_Left" left, "Panel_Bottom"
    // down): put a step's own widgets in them to have them follow the layout.
    SceneObject* topPanel = nullptr;
    SceneObject* leftPanel = nullptr;
    SceneObject* bottomPanel = nullptr;
    SceneObject* breadcrumb = nullptr;  // "ChoicesStrip", with options.breadcrumb
    // Canvas units from the reference screen's top to the header's bottom, and the height the side
    // panels have between the header and the bottom bar (they are centred on the screen's middle,
    // where the full-screen toggle slides them back to).
    float headerHeight = 0;
    float sidePanelHeight = 0;
    HeaderViewport* viewport = nullptr;
    NextFrameButton* nextButton = nullptr;
    GyroController* gyro = nullptr;  // only withGyro
    PopUpSceneLoader* loader = nullptr;
    ArController* ar = nullptr;  // only withAr: the AR view (scenes/ar_view.h)
    // withDrawing: the drawing notes (scenes/draw_tools.h) and their tools panel under the header
    DrawController* draw = nullptr;
    SceneObject* drawTools = nullptr;
};

// Registers the module scene templates and the demo scene (idempotent).
void RegisterModuleScenes();

// The screens' menu: a drop-down of Credits, Bibliography, Support and Exit, resting on a last,
// neutral entry ("Menu") that it shows.
Dropdown* MakeMenu(SceneObject* parent, Vector2 anchor, Vector2 position);
// The credits and bibliography panels the menu opens, hidden, each with its close button.
SceneObject* MakeCreditsPanel(SceneObject* parent);
SceneObject* MakeBibliographyPanel(SceneObject* parent);
// A hidden panel in the middle of the screen with a text and its "Button_Close" (Escape closes it).
SceneObject* MakeInfoPanel(SceneObject* parent, const std::string& name, const std::string& text);
// The floating next button (an arrow on a rim with a dotted leader to its hotspot) under
// `screen`, projecting hotspots through `camera` and never covering `keepClearOf`; the module
// frame's own, and the AR timeline's.
NextFrameButton* BuildFloatingNextButton(SceneObject* screen, Camera* camera,
                                         const std::vector<RectTransform*>& keepClearOf);

// Builds the frame around `controller` (already created by the caller, who may fill its fields
// after this returns: the engine wakes the scene's components after the builder).
ModuleScene BuildModuleScene(SceneController* controller, const ModuleSceneOptions& options = {});

// A DataHotspot in a module scene of the catalog, so that the scene opened on its own (without
// the dashboard) still has the catalog and a session on a craniotomy.
void AddDataHotspot();

// Hands its controller to a frame built without one (BuildModuleScene(nullptr, ...)).
// Components start in the order they were created, so a controller created after its frame
// starts after everything in it: the floating button is already listening when the controller
// announces its first hotspot as it starts.
void AttachController(ModuleScene& scene, SceneController* controller);

// A demo module: a procedural head on a plinth to orbit, rotate, pan and zoom.
inline constexpr const char* kModuleDemoScene = "NS_ModuleDemo";

}  // namespace trephine
