// The simulated AR back-end: availability, the room's planes found after the delay and only
// while detection is on, raycasts against their outlines, scripted markers reported as added,
// updated (tracking or limited) and removed; and the AR loader's availability check.
#include <gtest/gtest.h>

#include <vector>

#include "ar/ar_companions.h"
#include "catalog/data_service.h"
#include "engine/ar/ar_components.h"
#include "engine/ar/simulated_ar.h"
#include "engine/render/bounds.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using trephine::testing::EngineTest;

namespace {

// Drives the simulated service frame by frame and checks its states, planes and marker reports,
// first alone and then beneath the AR loader. Start keeps the order a session needs: the
// availability check, a frame for its answer, the session start, and a frame until it tracks. The
// constructor collects the tracked-image reports in a list, so tests can count them as well as
// read them. The loader tests watch the AR root, the toggle and the shared session instead.
class SimulatedArTest : public EngineTest {
  protected:
    SimulatedArTest() {
        sub = ar().OnTrackedImagesChanged.Subscribe(
            [this](const TrackedImagesChanged& c) { reports.push_back(c); });
    }
    SimulatedArService& ar() {
        return dynamic_cast<SimulatedArService&>(ArSystem::Of(*engine).service());
    }
    void Start() {
        ar().CheckAvailability();
        Frames(1);
        ar().StartSession();
        Frames(1);
    }
    std::vector<TrackedImagesChanged> reports;
    Subscription sub;
};

TEST_F(SimulatedArTest, TheAvailabilityCheckAnswersAFrameLaterAndASessionThenTracks) {
    EXPECT_EQ(ar().state(), ArSessionState::None);
    ar().CheckAvailability();
    EXPECT_EQ(ar().state(), ArSessionState::CheckingAvailability);
    Frames(1);
    EXPECT_EQ(ar().state(), ArSessionState::Ready);
    ar().StartSession();
    Frames(1);
    EXPECT_EQ(ar().state(), ArSessionState::SessionTracking);
    // Takes effect at once: the state is read without running a frame.
    ar().SetAvailable(false);
    EXPECT_EQ(ar().state(), ArSessionState::Unsupported);
    EXPECT_FALSE(ar().unavailableReason().empty());
}

TEST_F(SimulatedArTest, PlanesAreFoundAfterTheDelayOnlyWhileDetectionIsOn) {
    Start();
    ar().planeDelaySeconds = 0.5;
    // Twice the plane delay, so the empty list is due to detection being off and not to the time.
    Seconds(1);
    EXPECT_TRUE(ar().planes().empty()) << "detection is off";
    ar().SetPlaneDetection(true);
    // The delay counts from the moment detection is turned on: 0.3 seconds is short of 0.5, and
    // the next 0.3 make 0.6.
    Seconds(0.3);
    EXPECT_TRUE(ar().planes().empty()) << "before the delay";
    Seconds(0.3);
    ASSERT_EQ(ar().planes().size(), 2u);

    // A ray down through the table hits the table first, then the floor beneath it.
    Vector3 above = SimulatedArService::kTableCentre + Vector3{0.1f, 1, 0};
    // The ray starts one unit above the table and 0.1 off its centre, still inside the outline. It
    // passes through both planes, and the hits come nearest first.
    auto hits = RaycastPlanes(ar().planes(), Ray(above, {0, -1, 0}));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NEAR(hits[0].pose.position.y, SimulatedArService::kTableHeight, 1e-4f);
    EXPECT_NEAR(hits[1].pose.position.y, 0, 1e-4f);
    // Outside every outline, or running along the planes: no hit.
    EXPECT_TRUE(RaycastPlanes(ar().planes(), Ray({5, 1, 5}, {0, -1, 0})).empty());
    // At height 0.3 along the x axis the ray is parallel to both level planes and cannot cross
    // them.
    EXPECT_TRUE(RaycastPlanes(ar().planes(), Ray({0, 0.3f, 0}, {1, 0, 0})).empty());

    // Drops the planes but leaves detection on, as it is not switched on again here; the delay
    // runs anew and 0.6 seconds covers it.
    ar().Reset();
    EXPECT_TRUE(ar().planes().empty());
    Seconds(0.6);
    EXPECT_EQ(ar().planes().size(), 2u) << "found again after a reset";
}

TEST_F(SimulatedArTest, MarkersAreReportedAddedUpdatedLimitedAndRemovedAtTheirPose) {
    Start();
    std::string error;
    // The library has to be set before a marker is placed, because names it does not hold are
    // refused.
    ASSERT_TRUE(ar().SetReferenceLibrary({{"Box", 0.2f, ""}, {"Poster", 0.5f, ""}}, &error));
    // Half a metre straight ahead, facing the camera.
    ar().PlaceMarker("Box", {{0, 0, 0.5f}, Quaternion::identity()});
    Frames(1);
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].added.size(), 1u);
    // A new marker stands in both lists of its first report, so a listener that reads just the
    // updated one misses nothing.
    const TrackedImage& seen = reports[0].updated.at(0);
    EXPECT_EQ(seen.referenceName, "Box");
    EXPECT_EQ(seen.trackingState, TrackingState::Tracking);
    // The width comes from the library entry, not from the placed pose.
    EXPECT_FLOAT_EQ(seen.size.x, 0.2f);
    const Pose& camera = ar().cameraPose();
    Vector3 expected = camera.position + camera.rotation * Vector3{0, 0, 0.5f};
    EXPECT_LT((seen.pose.position - expected).magnitude(), 1e-4f);
    // A marker's face points along its own up axis. A dot product near 1 with the camera's
    // backward direction means that it faces the camera.
    Vector3 normal = seen.pose.rotation * Vector3::up();
    EXPECT_GT(Vector3::Dot(normal, camera.rotation * Vector3{0, 0, -1}), 0.999f)
        << "its face looks back at the camera";

    Frames(1);
    EXPECT_EQ(reports.size(), 2u) << "a tracked marker is reported every frame";
    EXPECT_TRUE(reports[1].added.empty());

    ar().LimitMarker("Box");
    Frames(2);
    EXPECT_EQ(reports.back().updated.at(0).trackingState, TrackingState::Limited);
    // The change to limited has been reported by now; two more frames must add nothing to the
    // count.
    std::size_t count = reports.size();
    Frames(2);
    EXPECT_EQ(reports.size(), count) << "a limited marker is reported when it changes";

    ar().HideMarker("Box");
    Frames(1);
    ASSERT_EQ(reports.back().removed.size(), 1u);
    EXPECT_EQ(reports.back().removed[0].referenceName, "Box");

    ar().PlaceMarker("Stranger", {{0, 0, 0.5f}, Quaternion::identity()});
    EXPECT_TRUE(log.Contains("Stranger"));
    EXPECT_FALSE(ar().HasMarker("Stranger")) << "not in the library";
    // Flat has a width of zero, so the whole call fails and the error names that entry.
    EXPECT_FALSE(ar().SetReferenceLibrary({{"", 0.2f, ""}, {"Flat", 0, ""}}, &error));
    EXPECT_NE(error.find("Flat"), std::string::npos);
}

TEST_F(SimulatedArTest, TheLoaderWaitsForTheCheckAndTurnsTheToggleOffWhereArIsMissing) {
    for (bool available : {true, false}) {
        SCOPED_TRACE(available);
        // The old engine is destroyed before the new one is made; a plain assignment would have
        // both alive for a moment.
        engine.reset();
        engine = std::make_unique<Engine>();
        // Set before the loader exists, so that its check already meets this answer.
        dynamic_cast<SimulatedArService&>(ArSystem::Of(*engine).service()).available = available;
        SceneObject* father = CreateObject("ArFather");
        auto* toggle = CreateObject("Toggle_AR")->AddComponent<Toggle>();
        auto* loader = CreateObject("Loader")->AddComponent<ArLoader>();
        loader->ArFather = father;
        loader->arToggle = toggle;
        Frames(3);
        // Hidden in both rounds: support decides about the toggle and the session flag, while the
        // root stays hidden as long as AR is not switched on.
        EXPECT_FALSE(father->activeSelf());
        EXPECT_EQ(DataService::Instance().currentSession.isArSupported, available);
        EXPECT_EQ(toggle->interactable(), available);
    }
}

TEST_F(SimulatedArTest, ASlowCheckEndingAfterArWasSwitchedOnLeavesTheArRootShown) {
    // With a check of one second, the look at 0.5 falls inside it and the one at 1.5 falls after
    // it.
    ar().checkSeconds = 1;
    SceneObject* father = CreateObject("ArFather");
    auto* loader = CreateObject("Loader")->AddComponent<ArLoader>();
    loader->ArFather = father;
    Seconds(0.5);
    ASSERT_EQ(ar().state(), ArSessionState::CheckingAvailability);
    EXPECT_TRUE(father->activeSelf()) << "not hidden before the check ends";
    // Changed while the check is still running: the loader has to go by the selection at the end
    // of the check, not at its start.
    DataService::Instance().currentSession.currentArSelection = ArState::On;  // the user's toggle
    Seconds(1);
    EXPECT_EQ(ar().state(), ArSessionState::Ready);
    EXPECT_TRUE(father->activeSelf()) << "the AR view in use keeps its root";
    EXPECT_TRUE(DataService::Instance().currentSession.isArSupported);
}

}  // namespace
