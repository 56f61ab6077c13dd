// The dashboard's account forms as laid out: a form opened over the dashboard covers what lies
// beneath it (the sign-in panel, the module tiles) for the eye and for the pointer, and leaves
// the top bar usable.
#include <gtest/gtest.h>

#include "catalog/savings_controller.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/app_fixture.h"

using namespace trephine;
using trephine::testing::AppTest;

namespace {

class AccountPanels : public AppTest {
  protected:
    void SetUp() override {
        engine->LoadSceneNow("NS_Dashboard");
        SavingsController::Instance().SetDisclaimerValueToTrue();
        Frames(2);
    }
    // The object under a screen point, as a finger would find it.
    SceneObject* HitAt(Vector2 p) {
        Graphic* g = EventSystem::current().Raycast(p);
        return g ? &g->object() : nullptr;
    }
    // Whether every point of a grid over `beneath` (edges included) hits `form` or its parts.
    void ExpectCovered(const char* beneath, SceneObject* form) {
        Rect r = FindObject(beneath)->GetComponent<RectTransform>()->screenRect();
        ASSERT_GT(r.width, 0);
        for (int i = 0; i <= 6; ++i) {
            for (int j = 0; j <= 6; ++j) {
                Vector2 p{r.x + 1 + (r.width - 2) * i / 6.0f, r.y + 1 + (r.height - 2) * j / 6.0f};
                SceneObject* hit = HitAt(p);
                ASSERT_NE(hit, nullptr) << beneath << " at " << p.x << "," << p.y;
                EXPECT_TRUE(hit == form || hit->transform().IsChildOf(form->transform()))
                    << beneath << " shows through at " << p.x << "," << p.y << ": " << hit->name();
            }
        }
    }
};

TEST_F(AccountPanels, AnOpenFormHidesWhatLiesBeneathItButNotTheTopBar) {
    ASSERT_EQ(RunScript("click Button_OpenRegistration\nexpect-active RegistrationParent true\n"
                        "expect-active LoginParent true\n"),
              0)
        << scriptErrors;
    SceneObject* registration = FindObject("RegistrationParent");
    ExpectCovered("LoginParent", registration);
    ExpectCovered("Button_OpenAneurysm", registration);
    EXPECT_EQ(HitAt(FindObject("topMenu")->GetComponent<RectTransform>()->screenCenter()),
              FindObject("topMenu"));

    // Back closes the whole form, and the sign-in panel takes the pointer again.
    ASSERT_EQ(RunScript("click Button_CloseRegistration\nexpect-active RegistrationParent false\n"),
              0)
        << scriptErrors;
    SceneObject* login = FindObject("LoginParent");
    SceneObject* under =
        HitAt(FindObject("Button_Login")->GetComponent<RectTransform>()->screenCenter());
    ASSERT_NE(under, nullptr);
    EXPECT_TRUE(under->transform().IsChildOf(login->transform()));

    // The profile form covers the dashboard the same way.
    FindObject("EditParent")->SetActive(true);
    Frames(1);
    ExpectCovered("Button_OpenAneurysm", FindObject("EditParent"));
}

}  // namespace
