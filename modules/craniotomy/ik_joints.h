// IKJoints: bends a chain of bones (this object and everything below it) every frame so that its
// tip reaches a handle: a bracketed search over one bending amount shared by every joint, then
// the base turned towards the handle.
#pragma once
#include <vector>

#include "engine/math/vector.h"
#include "engine/scene/object.h"

namespace trephine {

class IKJoints : public Component {
  public:
    float scale = 1;  // not used by the solver
    int maxIterations = 100;
    float positionAccuracy = 0.001f;  // recomputed by the solver from posAccuracy
    float posAccuracy = 0.001f;       // fraction of the chain length
    float bendingLow = 0, bendingHigh = 0;
    int chainResolution = 0;       // not used by the solver
    Vector3 chainStart, chainEnd;  // not used by the solver
    int startBone = 0;
    bool minIsFound = false, bendMore = false;
    SceneObject* tmpBone = nullptr;
    std::vector<SceneObject*> boneList;  // this object and all below it, in hierarchy order
    bool firstRun = true;
    SceneObject* iKHandle = nullptr;

    static constexpr float kBracketLimit = 0.01f;

    // Iterations the last Solve ran (for the curious: tests and tuning).
    int lastIterations() const { return lastIterations_; }

    void Solve(const std::vector<SceneObject*>& bones, Vector3 target);

    void Start() override;
    void Update() override;

  private:
    int lastIterations_ = 0;
};

}  // namespace trephine
