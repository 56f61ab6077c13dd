// Checks the craniotomy models against what the catalog and the marker files name.
#include "scenes/models/model_check.h"

#include <algorithm>

#include "engine/animation/animator.h"
#include "engine/core/engine.h"
#include "engine/render/renderer.h"
#include "engine/resources/model.h"
#include "engine/scene/scene.h"
#include "scenes/models/head_anatomy.h"
#include "scenes/models/head_model.h"
#include "scenes/models/operation_field.h"

namespace trephine::models {

// Compares the scene objects and operation-field templates built by the model code with the names
// each craniotomy request asks for, and gathers one message per mismatch. CheckCraniotomyModels
// builds a single head under a scratch object, then runs through the requests, passing one output
// list to the helpers, which append to it and do not stop at the first problem. A craniotomy is
// looked up by its key, so "Far Lateral" becomes "FarLateral" and its bone flap "CR_FarLateral";
// just the blank character is dropped. The scratch head and each instantiated template must be
// destroyed before returning.
std::string CraniotomyKey(const std::string& name) {
    std::string key = name;
    key.erase(std::remove(key.begin(), key.end(), ' '), key.end());
    return key;
}

namespace {

// A missing template ends this check after one message, since there is nothing to instantiate. The
// later tests are independent of each other and can each add a message.
void CheckTemplate(const CraniotomyModelRequest& c, const std::string& key,
                   std::vector<std::string>& out) {
    const std::string path = OperationFieldTemplatePath(key);
    const ObjectTemplate* tmpl = Registry::Get().FindTemplate(path);
    if (!tmpl) {
        out.push_back(c.name + ": no operation-field template " + path);
        return;
    }
    SceneObject* model = Instantiate(*tmpl);
    SceneObject* first = model->children().empty() ? nullptr : model->children().front().get();
    // The cameras have to sit below the root's first child, which is the field object in the
    // operation-field builder. A root without children reports both cameras as missing.
    for (const char* camera : {"AnimCamera", "ExploreCamera"})
        if (!first || !first->FindDescendant(camera))
            out.push_back(c.name + ": " + path + " has no " + camera + " under its first child");
    for (const auto& hotspot : c.hotspots)
        if (!model->FindDescendant(hotspot))
            out.push_back(c.name + ": " + path + " has no hotspot " + hotspot);
    auto* animator = model->GetComponentInChildren<Animator>(true);
    // A missing animator, a missing controller and an empty controller all lead to an empty list
    // here, so one message covers the three cases.
    auto clips = animator && animator->runtimeAnimatorController()
                     ? animator->runtimeAnimatorController()->animationClips()
                     : std::vector<std::shared_ptr<const AnimationClip>>{};
    // The emptiness test has to come first because front() needs an element. The first clip alone
    // is measured: with the last marker at 51 s, a length of 50 is reported and 51 passes.
    if (clips.empty())
        out.push_back(c.name + ": " + path + " has no animation clip");
    else if (clips.front()->length() < c.lastMarkerTime)
        out.push_back(c.name + ": the clip of " + path + " ends before its last marker");
    Engine::Current().DestroyImmediate(model);
}

// "" when the object draws a mesh with triangles, else what is wrong with it.
std::string MeshProblem(const SceneObject& o) {
    auto* filter = o.GetComponent<MeshFilter>();
    if (!filter || !filter->sharedMesh) return "has no mesh";
    if (filter->sharedMesh->triangleCount() == 0) return "has an empty mesh";
    return {};
}

void CheckMesh(const std::string& craniotomy, const SceneObject* o, const std::string& what,
               std::vector<std::string>& out) {
    if (!o) return;  // reported as missing by the caller
    std::string problem = MeshProblem(*o);
    if (!problem.empty()) out.push_back(craniotomy + ": " + what + " " + problem);
}

}  // namespace

// The exploration step hides the static copy S under HeadInternalRoot, deforms S under
// DeformableRoot towards S_DEF, and hides every other child there unless its name contains S:
// such a child would stay on, overlapping the structure as it moves.
void CheckDeformStructure(const CraniotomyModelRequest& c, const HeadModelParts& head,
                          const std::vector<std::string>& structures,
                          std::vector<std::string>& out) {
    const std::string& S = c.deformStructure;
    // An unknown structure gives one message and stops, as the lookups below would only repeat the
    // same fault.
    if (std::find(structures.begin(), structures.end(), S) == structures.end()) {
        out.push_back(c.name + ": no deformable structure " + S);
        return;
    }
    // The static copy may lie at any depth, while the deformable meshes are looked up as direct
    // children.
    if (!head.headInternalRoot->FindDescendant(S))
        out.push_back(c.name + ": no static copy " + S + " under HeadInternalRoot");
    for (const std::string& name : {S, S + "_DEF"})
        CheckMesh(c.name, head.deformableRoot->FindChild(name), "deformable " + name, out);
    for (const auto& child : head.deformableRoot->children()) {
        const std::string& n = child->name();
        // This is a substring test: for S "Lobe", "Lobe_DEF" passes, but "Lobe_2" and "LeftLobe"
        // are reported.
        if (n != S && n != S + "_DEF" && n.find(S) != std::string::npos)
            out.push_back(c.name + ": deformable " + n + " would stay on beside " + S);
    }
}

std::vector<std::string> CheckCraniotomyModels(
    const std::vector<CraniotomyModelRequest>& craniotomies) {
    std::vector<std::string> out;
    // The load is tried once before the loop, so an unreadable head model gives one message rather
    // than one per craniotomy.
    try {
        HeadAnatomy::Load();
    } catch (const ModelError& e) {
        out.push_back(std::string("the head model: ") + e.what());
    }
    SceneObject* scratch = CreateObject("CraniotomyModelCheck");
    HeadModelParts head = BuildHeadModel(scratch);
    const auto& structures = DeformableStructureNames();
    for (const auto& c : craniotomies) {
        const std::string key = CraniotomyKey(c.name);
        const SceneObject* cr = head.craniotomiesModel->FindChild("CR_" + key);
        // Without the CR_ object its pieces are not searched for, which leaves one message instead
        // of four.
        if (!cr)
            out.push_back(c.name + ": no bone flap CR_" + key + " under CraniotomiesModel");
        else
            for (const char* piece : {"Bone", "Outline", "Flap"}) {
                const SceneObject* p = cr->FindChild(piece);
                if (!p)
                    out.push_back(c.name + ": no " + piece + " under CR_" + key);
                else
                    CheckMesh(c.name, p, "CR_" + key + "/" + piece, out);
            }
        const SceneObject* hole = head.craniotomyAreas->FindChild("Hole_" + key);
        if (!hole) out.push_back(c.name + ": no skin area Hole_" + key + " under CraniotomyAreas");
        // A null hole has just been reported and CheckMesh ignores null, so it is not reported
        // twice. The bones below rely on the same rule.
        CheckMesh(c.name, hole, "the skin area Hole_" + key, out);
        for (const auto& bone : c.bonesToHide) {
            const SceneObject* b = head.headModel->FindChild(bone);
            if (!b) out.push_back(c.name + ": no bone " + bone + " under HeadModel");
            CheckMesh(c.name, b, "the bone " + bone, out);
        }
        if (!c.deformStructure.empty()) CheckDeformStructure(c, head, structures, out);
        CheckTemplate(c, key, out);
    }
    // The head's pointers are used throughout the loop, so the scratch object goes last.
    Engine::Current().DestroyImmediate(scratch);
    return out;
}

}  // namespace trephine::models
