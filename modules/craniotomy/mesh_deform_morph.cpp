// Finger deformation of one head structure towards its "_DEF" target shape.
#include "modules/craniotomy/mesh_deform_morph.h"

#include "catalog/data_service.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/math/mathf.h"
#include "engine/physics/physics.h"
#include "engine/platform/application.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "interaction/input_receiver.h"
#include "interaction/state_controller.h"

namespace trephine {

// Finds the session's deformable structure and its target shape, then pulls the vertices near the
// finger towards their targets while the button is held. Start pairs the two meshes by vertex
// index and sets ready_ only once everything matches; until then Update does nothing. In each held
// frame the colour pick runs first and leaves the region colour and the list of nearby vertices
// for the deformation. The working arrays are edited and then copied into the mesh, while the
// collider keeps its older shape until a release refreshes it.
void MeshDeformMorph::Start() {
    if (HelpPanel) HelpPanel->SetActive(true);
    if (!canDeformSource) {
        if (auto* states = FindObjectOfType<StateController>()) {
            canDeformSource = &states->CanDeform;
            // The state machine may have announced its first state before this start.
            if (states->currentState)
                for (const auto& op : states->currentState->PossibleOperations)
                    if (op.type == StateController::Command::Deform) canDeform = op.isAllowed;
        }
    }
    if (canDeformSource)
        subs_ += canDeformSource->Subscribe([this](bool value) { canDeform = value; });
    Event<bool>& uiInput = uiInputSource ? *uiInputSource : InputReceiver::OnUiInput;
    subs_ += uiInput.Subscribe([this](bool value) { isOverUi = value; });

    auto* data = DataService::Existing();
    Craniotomy* craniotomy = data ? data->CastToCraniotomy() : nullptr;
    const std::string S = craniotomy ? craniotomy->deformToDisable : "";
    if (S.empty()) {
        Log::Warning("Nessuna struttura deformabile per questa craniotomia");
        return;
    }
    // The static copy may sit deeper (a lobe inside its hemisphere).
    if (HeadInternalRoot) {
        SceneObject* statics = HeadInternalRoot->FindChild(S);
        if (!statics) statics = HeadInternalRoot->FindDescendant(S);
        if (statics) statics->SetActive(false);
    }
    if (DeformableRoot) {
        for (const auto& child : DeformableRoot->children()) {
            const std::string& name = child->name();
            // Names that lack S are hidden, S itself is the mesh to deform and S + "_DEF" its
            // target. For S = "Lobe", a child called "Lobe_Vein" matches none of the three cases
            // and is left as it stands.
            if (name.find(S) == std::string::npos) {
                child->SetActive(false);
            } else if (name == S) {
                DeformingObj = child.get();
            } else if (name == S + "_DEF") {
                MorphedObj = child.get();
            }
        }
    }
    auto* targetFilter = MorphedObj ? MorphedObj->GetComponent<MeshFilter>() : nullptr;
    auto* filter = DeformingObj ? DeformingObj->GetComponent<MeshFilter>() : nullptr;
    if (!filter || !filter->sharedMesh || !targetFilter || !targetFilter->sharedMesh) {
        Log::Error("Struttura deformabile " + S + " o il suo " + S + "_DEF mancante");
        return;
    }
    // The target's arrays are copied into members first, because its object is destroyed just
    // below and serves only as a source of data.
    MorphedVertices = targetFilter->sharedMesh->vertices();
    MorphedNormals = targetFilter->sharedMesh->normals();
    Destroy(MorphedObj);
    MorphedObj = nullptr;

    // The deformation works on a copy of the mesh, so other users of the shared one keep the
    // undeformed shape.
    DeformedMesh = std::make_shared<Mesh>(*filter->sharedMesh);
    filter->sharedMesh = DeformedMesh;
    DeformedVertices = DeformedMesh->vertices();
    DeformedNormals = DeformedMesh->normals();
    // DeformMesh indexes normals with vertex indices, so a mesh with missing normals gets zero
    // vectors up to the same count.
    if (DeformedNormals.size() != DeformedVertices.size())
        DeformedNormals.assign(DeformedVertices.size(), Vector3{});
    // Vertex i moves towards target vertex i, so unequal counts would read past the end of an
    // array. The component then stays not ready.
    if (MorphedVertices.size() != DeformedVertices.size()) {
        Log::Error(S + "_DEF non ha gli stessi vertici di " + S);
        return;
    }
    // Without usable target normals the present ones become the target, so the normals stay put
    // while the vertices move.
    if (MorphedNormals.size() != MorphedVertices.size()) MorphedNormals = DeformedNormals;
    CurrCollider = DeformingObj->GetComponent<MeshCollider>();
    if (!CurrCollider) CurrCollider = DeformingObj->AddComponent<MeshCollider>();
    CurrCollider->SetMesh(*DeformedMesh);
    VerticesColors = DeformedMesh->colors();
    UseVertexColors = VerticesColors.size() == DeformedVertices.size() && !VerticesColors.empty();

    // The default 0.5 becomes 50 per second, which makes a step of 1 in a frame of 0.02 s.
    DeformForce *= 100;
    if (DeformBrush) DeformBrush->SetActive(false);
    ready_ = true;
}

void MeshDeformMorph::OnDestroy() {
    subs_.Clear();  // the over-interface flag is class-wide
}

void MeshDeformMorph::Update() {
    if (!ready_ || !canDeform || Input::touchCount() > 1 || isOverUi) return;
    if (Input::GetMouseButton(0)) {
        // The pick must come before the deformation: it sets the colour that decides which
        // vertices may move. It is repeated every held frame, so the region changes as the finger
        // crosses a border.
        if (UseVertexColors) GetVertexColor();
        DeformMesh();
    }
    if (Input::GetMouseButtonUp(0)) RefreshCollider();
}

bool MeshDeformMorph::CastFinger(Vector3& localPoint, Vector3& worldPoint,
                                 Vector3& worldNormal) const {
    if (!DeformCamera) return false;
    RaycastHit hit;
    if (!Physics::Raycast(DeformCamera->ScreenPointToRay(Input::mousePosition()), hit))
        return false;
    worldPoint = hit.point;
    worldNormal = hit.normal;
    localPoint = hit.transform()->InverseTransformPoint(hit.point);
    return true;
}

void MeshDeformMorph::GetVertexColor() {
    Vector3 p, point, normal;
    if (!CastFinger(p, point, normal)) return;
    if (DeformBrush) DeformBrush->SetActive(true);
    float best = DeformRadius;
    int nearest = -1;
    nearby_.clear();
    for (std::size_t i = 0; i < DeformedVertices.size(); ++i) {
        float s = (DeformedVertices[i] - p).sqrMagnitude();
        // Both sides are squared lengths: a DeformRadius of 5 reaches about 2.24 local units, not
        // 5.
        if (s >= DeformRadius) continue;
        nearby_.push_back(static_cast<int>(i));
        if (s < best) {  // strict: among equal positions the first index wins
            best = s;
            nearest = static_cast<int>(i);
        }
    }
    nearbyPoint_ = p;
    nearbyFrame_ = Time::frameCount();
    // With no vertex in reach, the vertex and colour picked earlier remain in force.
    if (nearest < 0) return;
    ActualVertex = nearest;
    if (nearest < static_cast<int>(VerticesColors.size()))
        ActualVertexColor = VerticesColors[nearest];
}

void MeshDeformMorph::DeformMesh() {
    if (!ready_) return;
    Vector3 p, point, normal;
    if (CastFinger(p, point, normal)) {
        const float R = DeformRadius;
        const float step = DeformForce * Time::deltaTime();
        const bool byRegion = UseVertexColors;
        const std::size_t n = DeformedVertices.size();
        Vector3* v = DeformedVertices.data();
        Vector3* nn = DeformedNormals.data();
        const Vector3* mv = MorphedVertices.data();
        const Vector3* mn = MorphedNormals.data();
        auto move = [&](std::size_t i) {
            float s = (v[i] - p).sqrMagnitude();
            if (s >= R) return;
            if (byRegion && !(VerticesColors[i] == ActualVertexColor)) return;
            // The argument is 1 at the finger and 0 at the brush's edge, so the pull fades out
            // towards the rim. It also scales with the distance still to go, so a vertex already
            // on its target stays there.
            float w = Mathf::SmoothStep(0, R, 1 - s / R) * step;
            v[i] += (mv[i] - v[i]) * w;
            nn[i] += (mn[i] - nn[i]) * w;
        };
        // The list holds only for the frame and point it was built for; with any other it would
        // name the wrong vertices. When the mesh has no vertex colours, Update skips the pick and
        // the whole mesh is walked.
        if (nearbyFrame_ == Time::frameCount() && nearbyPoint_ == p) {
            for (int i : nearby_) move(static_cast<std::size_t>(i));
        } else {
            for (std::size_t i = 0; i < n; ++i) move(i);
        }
        if (DeformBrush) {
            // Shown here too: a mesh without vertex colours never picks a region, and its brush
            // would otherwise stay hidden.
            DeformBrush->SetActive(true);
            DeformBrush->transform().SetPosition(point);
            DeformBrush->transform().LookAt(normal);
        }
        // White is set first each time, so the red of a reached target does not linger when the
        // finger moves to a vertex still on its way.
        if (DeformBrushMaterial) DeformBrushMaterial->SetMainColor(Color::white());
        if (ActualVertex >= 0 && ActualVertex < static_cast<int>(n) &&
            Vector3::Distance(mv[ActualVertex], v[ActualVertex]) < kOnTarget) {
            if (DeformBrushMaterial) DeformBrushMaterial->SetMainColor(Color::red());
            Application::Vibrate();
        }
        if (HelpPanel && Time::timeSinceLevelLoad() > kHelpPanelSeconds)
            HelpPanel->SetActive(false);
    }
    OnDeformStart.Raise();
    DeformedMesh->CopyVerticesAndNormals(DeformedVertices, DeformedNormals);
}

void MeshDeformMorph::RefreshCollider() {
    if (DeformBrush) DeformBrush->SetActive(false);
    if (!CurrCollider || !DeformedMesh) return;
    double now = Time::timeSinceLevelLoad();
    // A lift at 10 s refreshes the collider, one at 12 s is skipped and one at 13 s refreshes
    // again. A skipped refresh is not queued: rays keep hitting the older shape until a later lift
    // passes this test.
    if (now - TimeSinceLastColliderUpdate < kColliderRefreshSeconds) return;
    CurrCollider->SetMesh(*DeformedMesh);
    TimeSinceLastColliderUpdate = now;
}

}  // namespace trephine
