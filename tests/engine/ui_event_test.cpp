// Pointer routing: clicks, what stops a pointer (topmost widget, sorting order, CanvasGroup,
// raycastTarget, masks), the over-UI answers, drags and scroll views.
#include "tests/engine/ui_fixture.h"

using namespace trephine;
using trephine::testing::UiTest;

namespace {

class Clicks : public UiTest {
  protected:
    int* Counter(Button* b) {
        counters.push_back(std::make_unique<int>(0));
        int* n = counters.back().get();
        subs += b->onClick.Subscribe([n] { ++*n; });
        return n;
    }
    std::vector<std::unique_ptr<int>> counters;
    SubscriptionSet subs;
};

TEST_F(Clicks, PressAndReleaseOnTheSameButtonClickOnce) {
    auto* a = Widget<Button>("A", {100, 100, 300, 100});
    auto* b = Widget<Button>("B", {100, 400, 300, 100});
    int* na = Counter(a);
    int* nb = Counter(b);
    Click(a);
    EXPECT_EQ(*na, 1);
    EXPECT_EQ(*nb, 0);

    // Press on A, release on B: no click anywhere.
    sim().MoveMouse(Center(a));
    sim().PressMouseButton(0);
    Frames(1);
    sim().MoveMouse(Center(b));
    Frames(1);
    sim().ReleaseMouseButton(0);
    Frames(1);
    EXPECT_EQ(*na, 1);
    EXPECT_EQ(*nb, 0);

    // A finger taps the same way the mouse clicks; a text inside the button passes the click on.
    auto* label = Box("Label", &b->object(), {0, 0, 300, 100});
    label->AddComponent<Text>()->SetText("B");
    sim().BeginTouch(0, Center(b));
    sim().EndTouch(0);
    Frames(3);
    EXPECT_EQ(*nb, 1);
}

TEST_F(Clicks, NonInteractableButtonsDoNotClickButStillCoverWhatIsBelow) {
    auto* below = Widget<Button>("Below", {100, 100, 300, 300});
    auto* a = Widget<Button>("A", {100, 100, 300, 300});
    int* nBelow = Counter(below);
    int* na = Counter(a);
    a->SetInteractable(false);
    Click(a);
    EXPECT_EQ(*na, 0);
    EXPECT_EQ(*nBelow, 0);
    a->SetInteractable(true);
    auto* group = a->object().AddComponent<CanvasGroup>();
    group->SetInteractable(false);
    Click(a);
    EXPECT_EQ(*na, 0);
    EXPECT_TRUE(events().IsPointerOverGameObject());
    // Drawn with the disabled tint while a group forbids interaction, plain again after.
    auto* img = a->GetComponent<Image>();
    EXPECT_EQ(img->drawColor(), a->colors.disabledColor);
    group->SetInteractable(true);
    Click(a);
    EXPECT_EQ(*na, 1);
    EXPECT_EQ(img->drawColor(), a->colors.highlightedColor);  // the mouse still hovers it
    group->SetAlpha(0.5f);
    EXPECT_FLOAT_EQ(img->drawColor().a, 0.5f);
}

TEST_F(Clicks, TheTopmostReachableWidgetTakesThePointer) {
    // Each case stacks two buttons on the same spot and says which one a click reaches.
    struct Case {
        const char* what;
        std::function<void(Button* first, Button* second, UiTest& t)> arrange;
        int expectFirst, expectSecond;
    };
    std::vector<Case> cases = {
        {"later sibling on top", [](Button*, Button*, UiTest&) {}, 0, 1},
        {"second below a CanvasGroup that lets pointers through",
         [](Button*, Button* s, UiTest&) {
             s->object().AddComponent<CanvasGroup>()->SetBlocksRaycasts(false);
         },
         1, 0},
        {"second's graphic is no raycast target",
         [](Button*, Button* s, UiTest&) { s->GetComponent<Image>()->SetRaycastTarget(false); }, 1,
         0},
        {"second inactive", [](Button*, Button* s, UiTest&) { s->object().SetActive(false); }, 1,
         0},
        {"second's graphic disabled",
         [](Button*, Button* s, UiTest&) { s->GetComponent<Image>()->SetEnabled(false); }, 1, 0},
        {"first moved last", [](Button* f, Button*, UiTest&) { f->transform().SetAsLastSibling(); },
         1, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* root = Box("Root", nullptr, {0, 0, 1920, 1080});
        auto* first = Widget<Button>("First", {500, 500, 200, 200}, root);
        auto* second = Widget<Button>("Second", {500, 500, 200, 200}, root);
        int* nf = Counter(first);
        int* ns = Counter(second);
        c.arrange(first, second, *this);
        Click(Vector2{600, 600} * (2 / 3.0f));
        EXPECT_EQ(*nf, c.expectFirst);
        EXPECT_EQ(*ns, c.expectSecond);
        engine->DestroyImmediate(root);
    }
}

TEST_F(Clicks, AHigherSortingOrderCanvasIsOnTop) {
    auto* over = CreateObject("Overlay");
    over->AddComponent<RectTransform>();
    auto* overCanvas = over->AddComponent<Canvas>();
    overCanvas->SetReferenceResolution({1920, 1080});
    overCanvas->SetSortingOrder(1);
    auto* top = Widget<Button>("Top", {0, 0, 400, 400}, over);
    auto* under = Widget<Button>("Under", {0, 0, 400, 400});  // created later, but on canvas 0
    int* nt = Counter(top);
    int* nu = Counter(under);
    Click(Vector2{100, 100});
    EXPECT_EQ(*nt, 1);
    EXPECT_EQ(*nu, 0);
    std::vector<RaycastResult> hits;
    events().RaycastAll({100, 100}, hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].gameObject, &top->object());
    EXPECT_EQ(hits[1].gameObject, &under->object());
    events().RaycastAll({1000, 700}, hits);
    EXPECT_TRUE(hits.empty());
}

TEST_F(Clicks, ADragThatBeganOnAButtonNeitherClicksNorCountsAsOverTheUiOnceOff) {
    auto* b = Widget<Button>("B", {0, 0, 300, 300});
    int* nb = Counter(b);
    Vector2 on = Center(b), off{900, 600};
    sim().BeginTouch(0, on);
    Frames(1);
    EXPECT_TRUE(events().IsPointerOverGameObject(0));
    EXPECT_FALSE(events().IsPointerOverGameObject(1));  // no such finger
    sim().MoveTouch(0, (on + off) * 0.5f);
    Frames(1);
    sim().MoveTouch(0, off);
    Frames(1);
    // The platform answer follows the finger; keeping a gesture flagged until it ends is the
    // caller's choice (it asks only when a touch begins or ends).
    EXPECT_FALSE(events().IsPointerOverGameObject(0));
    EXPECT_TRUE(b->isPointerDown());
    sim().MoveTouch(0, on);  // back over the button: still pressed, a release there clicks
    Frames(1);
    EXPECT_TRUE(events().IsPointerOverGameObject(0));
    sim().EndTouch(0);
    Frames(1);
    EXPECT_EQ(*nb, 1);
    EXPECT_TRUE(events().IsPointerOverGameObject(0))
        << "a finger answers in the frame it was lifted";
    Frames(1);
    EXPECT_FALSE(events().IsPointerOverGameObject(0));

    // Lifted away from the button: no click.
    Swipe(0, on, off);
    EXPECT_EQ(*nb, 1);
    EXPECT_FALSE(b->isPointerDown());
}

TEST_F(Clicks, EachFingerHasItsOwnOverUiAnswer) {
    auto* b = Widget<Button>("B", {0, 0, 300, 300});
    int* nb = Counter(b);
    sim().BeginTouch(0, {900, 500});  // on the 3D view
    sim().BeginTouch(1, Center(b));   // on the button
    Frames(1);
    EXPECT_FALSE(events().IsPointerOverGameObject(0));
    EXPECT_TRUE(events().IsPointerOverGameObject(1));
    EXPECT_FALSE(
        events()
            .IsPointerOverGameObject());  // the mouse pointer is not routed while fingers are down
    sim().EndTouch(1);
    Frames(1);
    EXPECT_EQ(*nb, 1);
    sim().EndTouch(0);
    Frames(2);
    EXPECT_EQ(events().GetPointer(0), nullptr);
    EXPECT_EQ(events().GetPointer(1), nullptr);
}

TEST_F(Clicks, TheMouseIsOverTheUiWhileItHoversAWidget) {
    auto* b = Widget<Button>("B", {0, 0, 300, 300});
    sim().MoveMouse(Center(b));
    Frames(1);
    EXPECT_TRUE(events().IsPointerOverGameObject());
    EXPECT_TRUE(b->isPointerInside());
    sim().MoveMouse({1000, 700});
    Frames(1);
    EXPECT_FALSE(events().IsPointerOverGameObject());
    EXPECT_FALSE(b->isPointerInside());
}

TEST_F(Clicks, DraggingAButtonInAScrollViewScrollsInsteadOfClicking) {
    // Viewport 400x400 at (100,100) holding content 400x1000 whose top meets the viewport's top.
    auto* view = Box("View", nullptr, {100, 100, 400, 400});
    view->AddComponent<Image>();
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    scroll->inertia = false;
    auto* content = CreateObject("Content", view);
    auto* crt = content->AddComponent<RectTransform>();
    crt->SetFixed({0, 1}, {0, 0}, {400, 1000}, {0, 1});
    scroll->content = crt;
    auto* inside = Widget<Button>("Inside", {0, 800, 400, 100}, content);
    auto* hidden = Widget<Button>("Hidden", {0, 100, 400, 100}, content);  // below the viewport
    int* ni = Counter(inside);
    int* nh = Counter(hidden);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f);

    // Hidden content is clipped away from pointers.
    Vector2 hiddenCenter = Center(hidden);
    Click(hiddenCenter);
    EXPECT_EQ(*nh, 0);

    // Drag up by 300 canvas units (200 px): the content follows, the button does not click.
    float f = canvas->scaleFactor();
    Vector2 start = Center(inside);
    Swipe(0, start, start + Vector2{0, 300 * f}, 6);
    EXPECT_EQ(*ni, 0);
    EXPECT_NEAR(crt->canvasRect().yMax(), 500 + 300, 0.05f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1 - 300.0f / 600, 1e-3f);

    // Dragging far past the end stops at the bottom (clamped).
    Swipe(0, start, start + Vector2{0, 2000 * f}, 4);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-3f);
    EXPECT_NEAR(crt->canvasRect().y, 100, 0.05f);

    // Back to the top from code; the wheel scrolls by notches.
    scroll->SetVerticalNormalizedPosition(1);
    EXPECT_NEAR(crt->canvasRect().yMax(), 500, 0.05f);
    sim().MoveMouse(Center(inside));
    sim().ScrollWheel({0, -2});  // wheel down shows what is below
    Frames(1);
    EXPECT_NEAR(crt->canvasRect().yMax(), 540, 0.05f);

    // Scrolled into view, the once-hidden button clicks.
    scroll->SetVerticalNormalizedPosition(0);
    Click(hidden);
    EXPECT_EQ(*nh, 1);
    EXPECT_FALSE(UiRect::Empty(scroll->clipRect()));
}

TEST_F(Clicks, AFlungScrollViewCoastsToAStop) {
    auto* view = Box("View", nullptr, {100, 100, 400, 400});
    view->AddComponent<Image>();
    auto* scroll = view->AddComponent<ScrollRect>();
    auto* content = CreateObject("Content", view);
    auto* crt = content->AddComponent<RectTransform>();
    crt->SetFixed({0, 1}, {0, 0}, {400, 4000}, {0, 1});
    scroll->content = crt;
    float f = canvas->scaleFactor();
    Vector2 start = Center(scroll);
    Swipe(0, start, start + Vector2{0, 300 * f}, 3);  // 100 units a frame
    float released = crt->canvasRect().yMax();        // the frame of the release coasts already
    EXPECT_GE(released, 800 - 0.05f);
    EXPECT_GT(scroll->velocity().y, 1000);
    EXPECT_EQ(scroll->velocity().x, 0);
    Seconds(5);
    float rest = crt->canvasRect().yMax();
    EXPECT_GT(rest, released + 500) << "the content coasts on after the finger lifts";
    EXPECT_EQ(scroll->velocity(), Vector2(0, 0));
    Frames(10);
    EXPECT_EQ(crt->canvasRect().yMax(), rest);
    // A press stops a coasting view; a fling past the end stops at the end.
    Swipe(0, start, start + Vector2{0, 1500 * f}, 2);
    Seconds(5);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-3f);
}

}  // namespace
