// The bracketed bending search of IKJoints.
#include "modules/craniotomy/ik_joints.h"

#include <cmath>

#include "engine/math/quaternion.h"

namespace trephine {

// Gathers the hierarchy into a bone list and, on each update with a handle, bends that chain until
// its base-to-tip distance matches the base-to-handle distance, then swings it round the base onto
// the handle. Splitting distance from direction leaves a search over a single number. The list is
// treated as one chain in which each bone is the parent of the next, and Start must fill it before
// Update can solve.
void IKJoints::Start() {
    boneList.clear();
    object().ForEachInHierarchy([this](SceneObject& o) { boneList.push_back(&o); });
}

void IKJoints::Update() {
    if (startBone < 0 || startBone >= static_cast<int>(boneList.size())) return;
    if (firstRun) tmpBone = boneList[startBone];
    if (iKHandle) Solve(boneList, iKHandle->transform().position());
    firstRun = false;
}

void IKJoints::Solve(const std::vector<SceneObject*>& bones, Vector3 target) {
    const int n = static_cast<int>(bones.size());
    lastIterations_ = 0;
    if (startBone < 0 || n - startBone < 2) return;
    auto pos = [&](int i) { return bones[i]->transform().position(); };

    struct Joint {
        Vector3 axis;
        float rest;
        Quaternion local;
    };
    std::vector<Joint> joints;
    for (int k = startBone; k <= n - 3; ++k) {
        Vector3 a = pos(k), b = pos(k + 1), c = pos(k + 2);
        // The axis is kept in bone k's own frame, which is the parent frame of the next bone, so
        // it can multiply that bone's local rotation whichever way the chain points.
        Vector3 axis =
            Quaternion::Inverse(bones[k]->transform().rotation()) * Vector3::Cross(b - a, c - b);
        joints.push_back({axis.normalized(), Vector3::Angle(a - b, c - b),
                          bones[k + 1]->transform().localRotation()});
    }
    float length = 0;
    for (int k = startBone; k + 1 < n; ++k) length += Vector3::Distance(pos(k), pos(k + 1));
    positionAccuracy = length * posAccuracy;

    Transform& base = bones[startBone]->transform();
    Transform& tip = bones[n - 1]->transform();
    float d = Vector3::Distance(base.position(), tip.position());
    const float t = Vector3::Distance(base.position(), target);
    // Each solve starts its own search: the flags of the previous frame say nothing of this one.
    minIsFound = d <= t;
    bendMore = !minIsFound;
    bendingLow = 0;
    bendingHigh = 1;

    // The search counts on a larger b shortening the chain: bendingLow left the tip too far out,
    // bendingHigh too near. For a target beyond reach, b halves from 0.5 to about 0.008 in seven
    // rounds and stops with the chain almost straight.
    while (std::fabs(d - t) > positionAccuracy && lastIterations_ < maxIterations) {
        ++lastIterations_;
        float b = minIsFound ? (bendingLow + bendingHigh) / 2 : bendingHigh;
        for (std::size_t j = 0; j < joints.size(); ++j) {
            float a = joints[j].rest;
            // With a rest angle of 150 degrees, bending more at b = 2 gives 90, while
            // straightening at b = 0.5 gives 165.
            float bent = bendMore ? a - 30 * b : 180 + (a - 180) * b;
            bones[startBone + j + 1]->transform().SetLocalRotation(
                Quaternion::AngleAxis(a - bent, joints[j].axis) * joints[j].local);
        }
        d = Vector3::Distance(base.position(), tip.position());
        if (d < t) {
            minIsFound = true;
            bendingHigh = b;
            if (b < kBracketLimit) break;
        } else if (!minIsFound) {
            bendingLow = bendingHigh;
            bendingHigh += 1;
        } else {
            bendingLow = b;
            if (bendingHigh < kBracketLimit) break;
        }
    }

    Vector3 toTip = tip.position() - base.position();
    Vector3 toTarget = target - base.position();
    Vector3 axis = Vector3::Cross(toTip, toTarget);
    if (axis.sqrMagnitude() > 1e-12f)
        base.SetRotation(Quaternion::AngleAxis(Vector3::Angle(toTip, toTarget), axis) *
                         base.rotation());
    tmpBone = bones[startBone];
}

}  // namespace trephine
