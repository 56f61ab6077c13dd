// The AR timeline on the real training box: every box model's opening (its mini variant's too)
// has its marker record in the catalog, its clip runs past the end of the opening part, and every
// opening marker's hotspot lies under the opening's "TimeStamp_Main".
#include <gtest/gtest.h>

#include "app/scene_names.h"
#include "ar/image_tracking.h"
#include "ar/ns_box_ar.h"
#include "catalog/data_service.h"
#include "engine/animation/animator.h"
#include "engine/scene/scene.h"
#include "modules/craniotomy/step04_operation_field.h"
#include "tests/support/app_fixture.h"

using namespace trephine;
using trephine::testing::AppTest;

namespace {

class BoxTimelineTest : public AppTest {
  protected:
    void Open() {
        DataService::Instance().currentSession.currentArView = Session::ArView::Null;
        ASSERT_TRUE(engine->LoadSceneNow(SceneNames::BoxAR));
        Seconds(1);
        tracking = FindObjectOfType<ImageTracking>();
        ASSERT_NE(tracking, nullptr);
    }
    ImageTracking* tracking = nullptr;
};

TEST_F(BoxTimelineTest, EveryBoxOpeningHasItsMarkersAndTheirHotspots) {
    Open();
    int openings = 0;
    for (const auto& [name, model] : tracking->spawnedModels) {
        auto* reference = model ? model->GetComponent<BoxArReference>() : nullptr;
        if (!reference) continue;
        std::vector<std::pair<std::string, SceneObject*>> variants = {
            {reference->animationName, reference->Root_Animation}};
        if (reference->hasMini)
            variants.push_back(
                {reference->miniVersion.miniAnimationName, reference->miniVersion.Root_Animation});
        for (const auto& [animationName, root] : variants) {
            SCOPED_TRACE(name + ": " + animationName);
            ++openings;
            const AnimationData* record = DataService::Instance().FindAnimation(animationName);
            ASSERT_NE(record, nullptr) << "no marker file for the opening";
            ASSERT_GE(record->openingValues.size(), 2u);
            ASSERT_FALSE(record->closingValues.empty());
            ASSERT_NE(root, nullptr);
            auto* player = root->GetComponentInChildren<Animator>(true);
            ASSERT_NE(player, nullptr);
            auto clip = OperationField::FirstClip(player);
            ASSERT_NE(clip, nullptr);
            EXPECT_GE(clip->length(), record->closingValues.front().time);
            SceneObject* stamps = player->object().FindChild("TimeStamp_Main");
            ASSERT_NE(stamps, nullptr);
            for (const AnimationValue& marker : record->openingValues)
                EXPECT_NE(stamps->FindDescendant(marker.objectToInteract), nullptr)
                    << marker.title << ": " << marker.objectToInteract;
        }
    }
    EXPECT_GE(openings, 3) << "Pterional, its mini variant and Retrosigmoid";
}

}  // namespace
