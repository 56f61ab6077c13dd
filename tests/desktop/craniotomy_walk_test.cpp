// The whole craniotomy module through the automation driver, as a resident would walk it: choose
// the craniotomy, the region and the position, Auto the head into place, open the field marker by
// marker, explore it and close it — on the right and on the left side.
#include <gtest/gtest.h>

#include <cmath>

#include "catalog/data_service.h"
#include "interaction/next_frame_button.h"
#include "modules/craniotomy/step04_operation_field.h"
#include "tests/support/app_fixture.h"

using namespace trephine;
using trephine::OperationField::Key;
using trephine::testing::AppTest;

namespace {

struct Walk {
    const char* craniotomy;
    const char* region;
    const char* position;
    bool left;
    bool lowInList;  // reached with the wheel in the step 1 list
};

class CraniotomyWalk : public AppTest, public ::testing::WithParamInterface<Walk> {
protected:
    std::string Screen(float fx, float fy) const {
        return std::to_string(static_cast<int>(engine->application().screenWidth * fx)) + " " +
               std::to_string(static_cast<int>(engine->application().screenHeight * fy));
    }
};

TEST_P(CraniotomyWalk, AllSixSteps) {
    const Walk& w = GetParam();
    std::string name = w.craniotomy;
    // Steps 1 to 3: the choices, each step showing its texts and Next only once chosen.
    std::string script = "load NS_Craniotomies_Step01\nseconds 1.5\nexpect-active Button_Next false\n";
    if (w.left) script += "toggle Toggle_LeftRight on\n";
    if (w.lowInList) script += "release ButtonScroll\nwheel -30\n";
    script += "click-label " + name +
              "\nexpect-contains CraniotomyDescriptionText <b>Positioning </b>\n"
              "expect-active Button_Next true\nseconds 1\nclick Button_Next\nseconds 2.5\n"
              "expect-scene NS_Craniotomies_Step02\nexpect-text Text_PrevSelCR " + name +
              "\nexpect-active Button_Next false\nclick-label " + w.region +
              "\nexpect-contains Text_ROIDescription <b>Anatomy</b>\nexpect-active Button_Next true\n"
              "click Button_Next\nseconds 2.5\nexpect-scene NS_Craniotomies_Step03\n"
              "click-label " + w.position +
              "\nseconds 1.2\nexpect-active Panel_HeadRotations true\nclick Button_Auto\nseconds 1.2\n"
              "expect-active Button_Next true\nclick Button_Next\nseconds 2.5\n"
              "expect-scene NS_Craniotomies_Step04\nseconds 1.5\nexpect-text Text_PrevSelCR " + name + "\n";
    ASSERT_EQ(RunScript(script), 0) << scriptErrors;

    auto& data = DataService::Instance();
    auto& session = data.currentSession;
    EXPECT_EQ(session.currentCraniotomySide == Session::CraniotomySide::Left, w.left);
    ASSERT_NE(session.Roi, nullptr);
    EXPECT_EQ(session.Roi->name, w.region);
    // Auto left the head on its target: the differences carried into the field are small.
    EXPECT_LE(std::fabs(session.RotationChosen.x), 0.5f);
    EXPECT_LE(std::fabs(session.RotationChosen.y), 0.5f);
    EXPECT_LE(std::fabs(session.RotationChosen.z), 0.5f);

    // Step 4: the first marker, then the playback stops at the second with the floating button
    // over that marker's hotspot.
    const AnimationData* animation = data.FindAnimation(Key(name));
    ASSERT_NE(animation, nullptr);
    const auto& opening = animation->openingValues;
    const auto& closing = animation->closingValues;
    ASSERT_GE(opening.size(), 2u);
    ASSERT_GE(closing.size(), 2u);
    script = "click NextFrameButton\nframes 1\nexpect-contains Text_TimeMarkers " + opening[0].title +
             "\nseconds " + std::to_string(opening[1].time - opening[0].time + 0.2) +
             "\nexpect-interactable NextFrameButton true\nexpect-active Container_Next true\n";
    ASSERT_EQ(RunScript(script), 0) << scriptErrors;
    auto* next = FindObjectOfType<NextFrameButton>(true);
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next->target, nullptr);
    EXPECT_EQ(next->target->name(), opening[1].objectToInteract);

    // On through the opening, then steps 5 and 6.
    script = "slide Slider_Animation " + std::to_string(opening.back().time + 0.01) +
             "\nframes 1\nclick Button_Next\nseconds 2.5\nexpect-scene NS_Craniotomies_Step05\n"
             "expect-text Text_PrevSelCR " + name + "\ndrag " + Screen(0.5f, 0.55f) + " " +
             Screen(0.52f, 0.55f) + " 0.5\nframes 1\nexpect-contains helperText <color=#FF6E00>\n"
             "click Button_Next\nseconds 2.5\nexpect-scene NS_Craniotomies_Step06\nseconds 1.5\n"
             "expect-text Text_PrevSelCR " + name + "\nclick NextFrameButton\nframes 1\n"
             "expect-contains Text_TimeMarkers " + closing[0].title + "\n";
    ASSERT_EQ(RunScript(script), 0) << scriptErrors;
    EXPECT_EQ(log.Count(Log::Level::Error), 0) << log.All();
}

INSTANTIATE_TEST_SUITE_P(RightAndLeft, CraniotomyWalk,
                         ::testing::Values(Walk{"Pterional", "Sylvian Fissure", "Supine", false, false},
                                           Walk{"Retrosigmoid", "CPA", "Lateral left", true, true}),
                         [](const auto& info) { return std::string(info.param.left ? "Left" : "Right") + "_" +
                                                       Key(info.param.craniotomy); });

}  // namespace
