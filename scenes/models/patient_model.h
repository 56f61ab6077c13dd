// The patient's body on the operating table and its eight body positions.
//
// Tree made under the given parent (bed space: metres, y up, the table's long axis along z,
// the head end towards -z, the patient supine with the right side at +x):
//   SurgicalBed                 table top (y = 0), mattress, column, base
//   Patient                     Animator: integer "PositionID" selects the pose state
//     PatientPose               the body's roll about its long axis (animated)
//       PatientModel            the body mesh (skin material, switchable)
//
// The head (not part of this tree) rests at kHeadOnBed, face up, the vertex towards -z.
//
// PositionID 0 supine; 1, 2, 3 turned towards the right by 45, 90, 135 degrees; 4 prone;
// 5, 6, 7 towards the left by 135, 90, 45 degrees. The roll is ID x 45 degrees about the
// body's long axis (+z), the same sense as the head rig's rotation pivot; the body is lifted
// where its width, not its depth, rests on the mattress.
#pragma once
#include <memory>

#include "engine/animation/animator.h"
#include "engine/math/vector.h"
#include "engine/render/material.h"
#include "engine/scene/object.h"

namespace trephine::models {

struct PatientParts {
    SceneObject* surgicalBed = nullptr;
    SceneObject* patient = nullptr;
    SceneObject* patientPose = nullptr;
    SceneObject* patientModel = nullptr;
    Animator* animator = nullptr;
    std::shared_ptr<Material> skinMaterial, ghostMaterial;
};

inline constexpr int kPositionCount = 8;
inline constexpr Vector3 kHeadOnBed{0, 0.20f, -0.44f};
inline constexpr float kPositionBlendSeconds = 1.0f;  // the body turns while the step waits 1 s

// Name of the pose state for a position ID ("Position0" ... "Position7").
std::string PositionStateName(int positionId);
// The body's roll (degrees about +z) and lift (metres) in a position.
float PositionRoll(int positionId);
float PositionLift(int positionId);

PatientParts BuildPatientAndBed(SceneObject* parent);

}  // namespace trephine::models
