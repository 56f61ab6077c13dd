// The poster's models on the scanned head: the veins inside the skull on their sides of the
// midline, every picture's three views made with its names on its own anatomy, and the
// suture pad's step list within its clip.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/render/renderer.h"
#include "engine/render/world_label.h"
#include "engine/scene/scene.h"
#include "scenes/models/head_anatomy.h"
#include "scenes/models/poster_models.h"
#include "scenes/sutures_scene.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using namespace trephine::models;

namespace {

class PosterModels : public trephine::testing::EngineTest {};

TEST_F(PosterModels, TheVeinsRunInsideTheSkullOnBothSides) {
    for (const auto& mesh : {DuralSinusesMesh(), CorticalVeinsMesh()}) {
        SCOPED_TRACE(mesh->name);
        ASSERT_GT(mesh->vertexCount(), 0);
        int left = 0, right = 0;
        for (const Vector3& v : mesh->vertices()) {
            // Within the outer table, less a tube's radius of margin.
            EXPECT_LT(v.magnitude(), HeadSkullPoint(v).magnitude() + 0.004f)
                << v.x << " " << v.y << " " << v.z;
            left += v.x < -0.01f;
            right += v.x > 0.01f;
        }
        EXPECT_GT(left, 0);
        EXPECT_GT(right, 0);
        EXPECT_NEAR(mesh->bounds().center.x, 0, 0.004f) << "as much on one side as on the other";
    }
}

TEST_F(PosterModels, EveryPictureHasItsThreeViewsAndItsNamesLieOnItsAnatomy) {
    ASSERT_GE(PosterPictures().size(), 4u);
    for (const PosterPicture& picture : PosterPictures()) {
        SCOPED_TRACE(picture.image);
        SceneObject* root = CreateObject(picture.image);
        PosterViews views = BuildPosterViews(root, picture.image);
        ASSERT_TRUE(views.labels && views.mesh && views.overlay);
        EXPECT_TRUE(views.labels->GetComponentsInChildren<WorldLabel>().size() >= 6);
        EXPECT_TRUE(views.mesh->GetComponentsInChildren<WorldLabel>().empty());
        EXPECT_TRUE(views.overlay->GetComponentsInChildren<WorldLabel>().empty());
        EXPECT_NE(views.overlay->transform().Find("DuralSinuses"), nullptr);
        EXPECT_NE(views.overlay->transform().Find("CorticalVeins"), nullptr);

        // Each name within 1.5 cm of the surface of the anatomy it is shown on.
        std::vector<const Mesh*> anatomy;
        for (MeshFilter* f : views.mesh->GetComponentsInChildren<MeshFilter>())
            if (f->sharedMesh && f->sharedMesh->vertexCount() > 0)
                anatomy.push_back(f->sharedMesh.get());
        ASSERT_FALSE(anatomy.empty());
        for (WorldLabel* label : views.labels->GetComponentsInChildren<WorldLabel>()) {
            const Vector3 at = label->transform().localPosition();
            float nearest = std::numeric_limits<float>::max();
            for (const Mesh* m : anatomy)
                for (const Vector3& v : m->vertices())
                    nearest = std::min(nearest, Vector3::Distance(v, at));
            EXPECT_LT(nearest, 0.015f) << label->text;
        }
    }
}

TEST(SutureSteps, TheStepsComeInTimeOrderWithinTheClipEachNamed) {
    const auto& steps = InterruptedSutureSteps();
    ASSERT_EQ(steps.size(), 5u);
    float last = 0;
    for (const SuturesSteps& s : steps) {
        EXPECT_FALSE(s.name.empty());
        EXPECT_GT(s.frameToStop, last);
        last = s.frameToStop;
    }
    EXPECT_LT(last, 23.0f) << "the last stop lies within the clip's 23 s";
}

}  // namespace
