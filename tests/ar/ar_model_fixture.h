// Stand-ins for the AR tests of the timeline and the material swap: a scene controller of an AR
// experience (it raises the animation view and the craniotomy choice as the box controller
// does), and a model reference offering several craniotomies (as the aneurysm model does).
#pragma once
#include <vector>

#include "app/scene_controller.h"
#include "ar/ar_craniotomies.h"
#include "ar/ar_reference.h"

namespace trephine::testing {

class FixtureAr : public SceneAR {};

class FixtureCraniotomies : public ArReference, public IArCraniotomies {
  public:
    std::vector<Parts> parts;
    std::size_t ArCraniotomyCount() const override { return parts.size(); }
    Parts ArCraniotomy(std::size_t index) const override { return parts[index]; }
};

}  // namespace trephine::testing
