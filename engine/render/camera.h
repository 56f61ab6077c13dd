// Cameras: how the scene is projected to the screen, and the conversions between world,
// viewport (0..1, origin bottom-left) and screen pixels (origin bottom-left) that behaviours use
// to place buttons over 3D points and to cast touches into the scene.
//
// The camera looks along its object's +z with +y up (left-handed). Depth in screen and viewport
// points is the distance along that view direction. The screen size is the application's.
#pragma once
#include <memory>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/matrix.h"
#include "engine/render/bounds.h"
#include "engine/render/texture.h"
#include "engine/scene/object.h"

namespace trephine {

class Camera : public Component {
  public:
    enum class ClearFlags { Skybox, SolidColor, Depth, Nothing };
    // With a physical camera, which sensor side the view fits to the screen.
    enum class GateFit { Vertical, Horizontal };

    // Projection. With usePhysicalProperties the field of view follows from the focal length
    // and sensor size (setting the focal length turns it on; setting the field of view, off).
    float fieldOfView() const;  // vertical, degrees
    void SetFieldOfView(float degrees);
    bool usePhysicalProperties = false;
    float focalLength() const { return focalLength_; }  // millimetres
    void SetFocalLength(float millimetres);
    Vector2 sensorSize{36.0f, 24.0f};  // millimetres
    GateFit gateFit = GateFit::Horizontal;
    // Offset of the projection centre in units of the viewport size (y = 1: a whole height).
    Vector2 lensShift;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;

    // Output
    Color backgroundColor{0.19f, 0.30f, 0.47f, 0.0f};
    ClearFlags clearFlags = ClearFlags::Skybox;
    int cullingMask = ~0;   // bit n set: objects on layer n are drawn
    float depth = 0;        // cameras draw in increasing depth
    Rect rect{0, 0, 1, 1};  // normalised viewport on the screen
    // A picture drawn over the cleared viewport before the scene (the AR camera's feed).
    std::shared_ptr<const Texture2D> backgroundPicture;

    // Culling layers
    bool RendersLayer(int layer) const {
        return layer >= 0 && layer < 32 && (cullingMask & (1u << layer)) != 0;
    }
    static int LayerBit(int layer) { return static_cast<int>(1u << layer); }

    // Which cameras
    // The first enabled, active camera whose object is tagged "MainCamera", or null.
    static Camera* main();
    // Every enabled, active camera, in drawing order (depth, then creation order).
    static std::vector<Camera*> allCameras();
    static void GetAllCameras(std::vector<Camera*>& out);  // the same into a reused list

    // Screen
    Rect pixelRect() const;  // rect in pixels of the application's screen
    float pixelWidth() const { return pixelRect().width; }
    float pixelHeight() const { return pixelRect().height; }
    float aspect() const;

    // Matrices (view space: the camera's axes, looking along +z; clip depth in [-1, 1])
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;

    // Conversions. Screen and viewport points carry the view depth in z.
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    // Rays start on the near plane and go through the point.
    Ray ScreenPointToRay(Vector3 screen) const;
    Ray ViewportPointToRay(Vector3 viewport) const;

  private:
    // View-space direction (z = 1) through a viewport point.
    Vector3 ViewDirection(Vector2 viewport) const;
    float fieldOfView_ = 60.0f;
    float focalLength_ = 50.0f;
};

}  // namespace trephine
