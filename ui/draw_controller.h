// DrawController: free-hand visual notes over the 3D view (or over the AR camera's picture).
// A pointer drag becomes a stroke of the chosen colour and width, drawn by a copy of the stroke
// template (a trail that leaves its line behind as its object moves). Strokes stay where they
// were drawn until undone or cleared; the newest always draws over the older ones.
//
//   canDraw     set by the scene's state machine (CanDraw), false until it allows drawing
//   isOverUI    set by the gesture source every frame (InputReceiver::OnUiInput) and by this
//               component's own check; while set, nothing is drawn
//   ResetDraw   forgets the stroke being drawn and destroys every stroke; every screen that
//               changes its layout calls it (full screen, the clear-drawing pop-up, the packages)
//
// The stroke width shown to the user is a step; in world units it is
// field of view of drawingCameraOffAR (degrees) / 180 * step * 0.02, so that a step looks about
// the same thickness whatever the lens. A stroke lies on the plane perpendicular to the view
// direction through the point at distance 1 along it from the world origin.
//
// Long strokes are simplified as they grow: a point that lies within a share of the width of the
// line through its neighbours is dropped (the trail's simplifyTolerance), so a scribble of a
// hundred thousand pointer moves keeps the few points that shape it.
#pragma once
#include <string>
#include <vector>

#include "engine/event/event.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/render/bounds.h"
#include "engine/routine/routine.h"
#include "engine/scene/object.h"
#include "ui/pop_ups.h"

namespace trephine {

class ArController;
class Button;
class Camera;
class Image;
class InputReceiver;
class ObjectTemplate;
class Toggle;

// A colour choice: its button and the colour it gives.
struct ColorHotspot {
    Button* button = nullptr;
    Color color = Color::white();
};

// A width choice: the step, its button, and the picture the width toggle shows for it.
struct WidthHotspot {
    float width = 1;
    Button* button = nullptr;
    std::string image;  // picture name, as an Image's sprite
};

class DrawController : public Component, public IResetDraw {
  public:
    // The plane strokes are drawn on: points p with dot(normal, p) + distance = 0.
    struct Plane {
        Vector3 normal{0, 0, 1};
        float distance = 0;
        Plane() = default;
        Plane(Vector3 inNormal, Vector3 inPoint);
        // The distance along the ray to the plane, when the ray meets it in front of its origin.
        bool Raycast(const Ray& ray, float& enter) const;
    };

    // Fields, scene data unless said otherwise
    Toggle* Toggle_OpenColor = nullptr;  // opens the colour panel
    Toggle* Toggle_OpenWidth = nullptr;  // opens the width panel
    Toggle* Toggle_Draw = nullptr;       // any change clears the drawing
    Image* Toggle_Image = nullptr;       // shows the current colour
    Image* Toggle_WidthImage = nullptr;  // shows the current width's picture
    SceneObject* Color_Panel = nullptr;
    SceneObject* Width_Panel = nullptr;
    std::vector<ColorHotspot> colorHotspots;       // the first is the initial colour
    std::vector<WidthHotspot> widthHotspots;       // the first is the initial width
    Button* Button_Reset = nullptr;                // clears every stroke
    Button* Button_Undo = nullptr;                 // removes the last stroke
    const ObjectTemplate* drawTemplate = nullptr;  // one stroke: an object with a TrailRenderer
    Camera* drawingCameraOffAR = nullptr;
    Camera* drawingCameraOnAr = nullptr;
    Plane planeObj;              // the drawing plane of the current stroke
    float currentWidth = 0.01f;  // world units
    Color currentColor = Color::white();
    bool isOverUI = false;               // public: written by the gesture source
    bool canDraw = false;                // public: written by the state machine
    std::vector<SceneObject*> drawings;  // the strokes, oldest first
    SceneObject* Trail = nullptr;        // the stroke being drawn, or none
    ArController* ar = nullptr;          // found at start; tells whether AR is on
    InputReceiver* input = nullptr;      // found at start when not set

    static constexpr double kStartDelay = 0.5;
    static constexpr float kWidthFactor = 0.02f;
    // Strokes draw over everything else, the newest over the older ones: a stroke's sorting
    // order is the number of strokes before it plus this.
    static constexpr int kSortingOrderBase = 100;
    // A new stroke is moved by this much from where it starts (the trail forgets it: it begins
    // where the pointer is).
    static constexpr Vector3 kStartNudge{1, 1, 1};
    // A point within this share of the stroke's width from the line through its neighbours is
    // dropped: far below a pixel, so the stroke looks the same.
    static constexpr float kSimplifyShare = 0.2f;

    // The stroke width in world units for a width step seen through a lens of `fieldOfView`
    // degrees.
    static float StrokeWidth(float fieldOfView, float step);

    void ResetDraw() override;
    void Undo();                    // forgets the stroke being drawn, destroys the last one
    void SetWidth(float step);      // currentWidth from a width step
    Camera* DrawingCamera() const;  // the AR camera while AR is on, else the normal one

    void Start() override;
    void Update() override;

  private:
    Routine StartAfterDelay();
    void BindWidgets();
    void StrokeStep();
    void StartStroke(Camera& camera, Vector2 pointer);
    void ContinueStroke(Camera& camera, Vector2 pointer);

    SubscriptionSet subs_;
};

}  // namespace trephine
