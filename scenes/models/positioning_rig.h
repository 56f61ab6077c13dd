// The head-positioning rig of the patient positioning step: the three head pivots, their grab
// handles and protractors, the Mayfield head clamp with its base on the table, and the
// landmark lines drawn on the scalp.
//
// Tree made beside the head rig (under its parent, at the craniovertebral junction):
//   HP_Rotation                   turns about its local z: the head's long axis (and the body roll)
//     HP_FlexoExt                 turns about its local x: flexion / extension
//       HP_Tilt                   turns about its local y: lateral tilt towards a shoulder
//   TransformGizmo                the handle set (the step parents it to the head)
//     Axis_Rotation, Axis_FlexoExt, Axis_Tilt     rings with mesh colliders, own materials
//     Protractor_Rotation, Protractor_FlexoExt, Protractor_Tilt  arcs with ticks every 5 degrees
//   RotationHelper                empty, aimed at the pointer by the step
//   MayfieldModel                 the clamp (placed on HP_Tilt every frame by the step); carries
//                                 the legacy Animation (the step's MayfieldAnim) with the clip
//                                 "MayfieldClamp", which turns the ring in the swivel
//     Mayfield_Ring               the C-shaped frame with its three pins; follows the head's roll
//     Mayfield_Swivel             fixed part; carries Mayfield_Pivot (where the base arm holds it)
//   MayfieldBase                  base unit (mesh in centimetres: the step scales it by 0.01)
//     Mayfield_Arm01              the sliding arm
//   RepereLines (under the head rig) midline, orbitomeatal, sylvian and rolandic lines, the
//                                 superior temporal line, the transverse sinus line, asterion
//
// Pivot frames: x = the head's right, y = the face's direction, z = towards the neck, so that
// the three angles are those the step reads (z, x and y Euler angles of the pivots).
#pragma once
#include <memory>

#include "engine/animation/animation.h"
#include "engine/render/material.h"
#include "engine/scene/object.h"

namespace trephine::models {

struct PositioningRigParts {
    SceneObject* hpRotation = nullptr;
    SceneObject* hpFlexoExt = nullptr;
    SceneObject* hpTilt = nullptr;
    SceneObject* transformGizmo = nullptr;
    SceneObject* axisRotation = nullptr;
    SceneObject* axisFlexoExt = nullptr;
    SceneObject* axisTilt = nullptr;
    SceneObject* protractorRotation = nullptr;
    SceneObject* protractorFlexoExt = nullptr;
    SceneObject* protractorTilt = nullptr;
    SceneObject* rotationHelper = nullptr;
    SceneObject* mayfieldModel = nullptr;
    SceneObject* mayfieldBase = nullptr;
    SceneObject* mayfieldArm01 = nullptr;
    SceneObject* mayfieldPivot = nullptr;
    SceneObject* mayfieldRing = nullptr;
    Animation* mayfieldAnim = nullptr;
    SceneObject* repereLines = nullptr;
    std::shared_ptr<Material> mayfieldDefaultMat, mayfieldGhostMat;
};

// Seconds of "MayfieldClamp" per degree of head rotation: the step scrubs it at angle / 30.
inline constexpr float kMayfieldDegreesPerSecond = 30.0f;
inline constexpr float kMayfieldClipSeconds = 360.0f / kMayfieldDegreesPerSecond;

// headRig: the head (its parent receives the pivots, the gizmo, the clamp and its base).
PositioningRigParts BuildPositioningRig(SceneObject* headRig);

}  // namespace trephine::models
