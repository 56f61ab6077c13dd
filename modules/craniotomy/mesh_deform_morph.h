// MeshDeformMorph: lets a finger push one deformable structure of the head towards its authored
// target shape. Only the colour region of the vertex under the finger moves (the mesh's vertex
// colours mark the regions); a brush marker follows the finger and turns red, with a vibration,
// once that vertex has reached its target. The collider, costly to rebuild, is refreshed only when
// the finger lifts and at most every few seconds.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/event/event.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/scene/object.h"

namespace trephine {

class Camera;
class Material;
class Mesh;
class MeshCollider;

class MeshDeformMorph : public Component {
  public:
    Camera* DeformCamera = nullptr;
    float DeformRadius = 5;    // compared with squared local-space distances
    float DeformForce = 0.5f;  // x 100 when the component starts
    SceneObject* HeadInternalRoot = nullptr;
    SceneObject* DeformableRoot = nullptr;
    SceneObject* DeformBrush = nullptr;
    std::shared_ptr<Material> DeformBrushMaterial;
    SceneObject* MorphedObj = nullptr;
    std::vector<Vector3> MorphedVertices, MorphedNormals;
    SceneObject* DeformingObj = nullptr;
    std::shared_ptr<Mesh> DeformedMesh;
    std::vector<Vector3> DeformedVertices, DeformedNormals;
    int ActualVertex = 0;
    SceneObject* HelpPanel = nullptr;
    std::vector<Color> VerticesColors;
    Color ActualVertexColor;
    MeshCollider* CurrCollider = nullptr;
    bool UseVertexColors = true;
    Event<> OnDeformStart;  // every frame of deformation
    bool canDeform = false;
    bool isOverUi = false;
    double TimeSinceLastColliderUpdate = 0;

    // Where the permission and the over-interface flag come from: by default the scene's
    // StateController::CanDeform and the class-wide InputReceiver::OnUiInput. Removed on destroy.
    Event<bool>* canDeformSource = nullptr;
    Event<bool>* uiInputSource = nullptr;

    static constexpr double kHelpPanelSeconds = 4;
    static constexpr double kColliderRefreshSeconds = 3;
    static constexpr float kOnTarget = 0.001f;

    // False (logged) when the structure or its target is missing: the component then does nothing.
    bool ready() const { return ready_; }

    void GetVertexColor();
    void DeformMesh();
    void RefreshCollider();

    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    bool CastFinger(Vector3& localPoint, Vector3& worldPoint, Vector3& worldNormal) const;
    bool ready_ = false;
    SubscriptionSet subs_;
    // The vertices within the brush that GetVertexColor found this frame, at this point: the
    // deformation that follows in the same frame walks only them instead of the whole mesh.
    std::vector<int> nearby_;
    Vector3 nearbyPoint_;
    std::uint64_t nearbyFrame_ = ~std::uint64_t{0};
};

}  // namespace trephine
