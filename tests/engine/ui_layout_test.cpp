// UI geometry: canvas scaling, anchors and pivots, layout groups, size fitting, and layout that is
// recomputed only when something changed.
#include "tests/engine/ui_fixture.h"

#include "engine/tween/tween.h"

using namespace trephine;
using trephine::testing::UiTest;

namespace {

// A tolerance of a hundredth of a canvas unit absorbs the float error of anchors and scale factors
// such as 2/3. The checks are non-fatal, so one call can report a wrong position and a wrong size
// together.
void ExpectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 0.01f);
    EXPECT_NEAR(r.y, y, 0.01f);
    EXPECT_NEAR(r.width, w, 0.01f);
    EXPECT_NEAR(r.height, h, 0.01f);
}

// The factor blends the width ratio and the height ratio: match 0 takes the width's, 1 the
// height's. At 0.5 the blend is their geometric mean, so 1920x540 has ratios 1 and 0.5 and gives
// sqrt(1 * 0.5) = 0.7071, not the arithmetic 0.75.
TEST_F(UiTest, CanvasScalesItsReferenceResolutionToTheScreen) {
    struct Case {
        int w, h;
        float match, factor;
    } cases[] = {
        {1280, 720, 0, 1280.0f / 1920},
        {1920, 1080, 0.5f, 1},
        {3840, 2160, 1, 2},
        {1080, 1920, 0, 1080.0f / 1920},
        {1080, 1920, 1, 1920.0f / 1080},
        {1920, 540, 0.5f, 0.7071068f},  // as wide, half as high: blended in log space
    };
    // No frame runs between setting the screen size and reading the factor, so the canvas has to
    // answer for the current size on demand and not from the last frame's layout.
    for (const auto& c : cases) {
        engine->application().screenWidth = c.w;
        engine->application().screenHeight = c.h;
        canvas->SetMatchWidthOrHeight(c.match);
        EXPECT_NEAR(canvas->scaleFactor(), c.factor, 1e-4f)
            << c.w << "x" << c.h << " match " << c.match;
        Vector2 size = canvas->canvasSize();
        // The canvas size is the screen measured in canvas units: 1280 pixels at a factor of 2/3
        // are 1920 units.
        EXPECT_NEAR(size.x, c.w / c.factor, 0.05f);
    }
    // Expand: the whole reference area fits whatever the screen's shape; the canvas grows along
    // the longer side.
    canvas->SetScreenMatchMode(Canvas::ScreenMatchMode::Expand);
    // Expand takes the smaller of the two ratios. 900x700 has 900/1920 = 0.469 and 700/1080 =
    // 0.648; with 0.469 the canvas is 1920 units wide and about 1493 high. The match column is
    // only a filler here, the loop does not apply it.
    const Case expand[] = {
        {1280, 720, 0, 1280.0f / 1920},
        {900, 700, 0, 900.0f / 1920},
        {2340, 1080, 0, 1},
        {1080, 1920, 0, 1080.0f / 1920},
    };
    for (const auto& c : expand) {
        engine->application().screenWidth = c.w;
        engine->application().screenHeight = c.h;
        EXPECT_NEAR(canvas->scaleFactor(), c.factor, 1e-4f) << c.w << "x" << c.h << " expand";
        Vector2 size = canvas->canvasSize();
        EXPECT_GE(size.x, 1920 - 0.05f) << c.w << "x" << c.h;
        EXPECT_GE(size.y, 1080 - 0.05f) << c.w << "x" << c.h;
    }
    // In this mode one unit is one pixel and the reference resolution has no say, although the
    // screen is still the 1080x1920 of the last case.
    canvas->SetScaleMode(Canvas::ScaleMode::ConstantPixelSize);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1);
}

// The expected numbers follow from the 1920x1080 canvas. The insets leave the panel 1920 - 200 by
// 1080 - 100 at (100, 50), so its upper-right corner is (1820, 1030). The corner box hangs its own
// upper-right pivot 10 units inside that, at (1810, 1020), which puts its lower-left corner at
// (1610, 920).
TEST_F(UiTest, AnchorsPivotAndSizeGiveTheRect) {
    // Stretched panel with insets, a fixed box at its upper-right corner, a centred box.
    auto* panel = CreateObject("Panel", canvasObject);
    auto* prt = panel->AddComponent<RectTransform>();
    prt->Stretch(100, 50, 100, 50);
    auto* corner = CreateObject("Corner", panel);
    auto* crt = corner->AddComponent<RectTransform>();
    crt->SetFixed({1, 1}, {-10, -10}, {200, 100}, {1, 1});
    auto* mid = CreateObject("Mid", panel);
    auto* mrt = mid->AddComponent<RectTransform>();
    // Without a pivot argument the box is centred on its anchor: the panel's middle is (960, 540),
    // and half of 300 off each way gives (810, 390).
    mrt->SetFixed({0.5f, 0.5f}, {0, 0}, {300, 300});

    ExpectRect(prt->canvasRect(), 100, 50, 1720, 980);
    ExpectRect(crt->canvasRect(), 1610, 920, 200, 100);
    ExpectRect(mrt->canvasRect(), 810, 390, 300, 300);
    ExpectRect(crt->rect(), -200, -100, 200, 100);  // own space: origin at the pivot
    // Screen pixels: the 1280x720 screen scales the canvas by 2/3.
    ExpectRect(crt->screenRect(), 1610 * 2 / 3.0f, 920 * 2 / 3.0f, 200 * 2 / 3.0f, 100 * 2 / 3.0f);
    EXPECT_NEAR(mrt->screenCenter().x, 640, 0.01f);
    EXPECT_NEAR(mrt->screenCenter().y, 360, 0.01f);
    EXPECT_EQ(crt->canvas(), canvas);

    // The parent's scale carries to its children; the screen size change re-lays out.
    panel->transform().SetLocalScale({0.5f, 0.5f, 1});
    // At 1920x1080 the canvas factor becomes 1, so screen pixels and canvas units coincide in the
    // checks below.
    engine->application().screenWidth = 1920;
    engine->application().screenHeight = 1080;
    Frames(1);
    // The panel scales about its centre (960, 540), which is also the box's centre. The box
    // therefore stays in place and only shrinks from 300 to 150, 75 to each side.
    ExpectRect(mrt->canvasRect(), 960 - 75, 540 - 75, 150, 150);
    // Local coordinates start at the pivot, so the screen point over the box's centre maps to (0,
    // 0).
    Vector2 local = mrt->ScreenToLocal({960, 540});
    EXPECT_NEAR(local.x, 0, 0.01f);
    EXPECT_NEAR(local.y, 0, 0.01f);
}

// Rows fill the list from the top down while y grows upwards. The first row's top is 1000 - 30 =
// 970 and its y is 920; each following row sits 55 lower, its height of 50 plus the spacing of 5.
// With child control off the rows keep their own 100x50.
TEST_F(UiTest, VerticalLayoutGroupStacksItsChildren) {
    auto* list = Box("List", nullptr, {0, 0, 400, 1000});
    auto* group = list->AddComponent<VerticalLayoutGroup>();
    group->SetPadding({10, 20, 30, 40});  // left, right, top, bottom
    group->SetSpacing(5);
    group->SetChildControl(false, false);
    group->SetChildForceExpand(false, false);
    std::vector<RectTransform*> rows;
    for (int i = 0; i < 3; ++i)
        rows.push_back(
            Box("Row" + std::to_string(i), list, {0, 0, 100, 50})->GetComponent<RectTransform>());
    // Neither of the next two children may take a slot: an inactive one is left out of the column,
    // and one that ignores layout keeps the rect it was given.
    auto* hidden = Box("Hidden", list, {0, 0, 100, 50});
    hidden->SetActive(false);
    auto* ignored = Box("Ignored", list, {7, 7, 10, 10});
    ignored->AddComponent<LayoutElement>()->ignoreLayout = true;

    ExpectRect(rows[0]->canvasRect(), 10, 1000 - 30 - 50, 100, 50);
    ExpectRect(rows[1]->canvasRect(), 10, 1000 - 30 - 105, 100, 50);
    ExpectRect(rows[2]->canvasRect(), 10, 1000 - 30 - 160, 100, 50);
    ExpectRect(ignored->GetComponent<RectTransform>()->canvasRect(), 7, 7, 10, 10);

    // Controlling width with force expand fills the inner width; centred alignment centres the
    // column's leftover height when nothing expands.
    group->SetChildControl(true, false);
    group->SetChildForceExpand(true, false);
    group->SetChildAlignment(TextAnchor::MiddleCenter);
    // The inner height is 930 and the rows with their gaps use 160. Half of the remaining 770 goes
    // above the column, so its top is 970 - 385 = 585 and the first row's y is 535. The width is
    // 400 - 10 - 20 = 370.
    float inner = 1000 - 30 - 40, used = 3 * 50 + 2 * 5;
    float top = 1000 - 30 - (inner - used) / 2;
    ExpectRect(rows[0]->canvasRect(), 10, top - 50, 370, 50);
    ExpectRect(rows[2]->canvasRect(), 10, top - 160, 370, 50);

    // Controlled and expanded heights share the free space; a LayoutElement sets its own share.
    group->SetChildControl(true, true);
    group->SetChildForceExpand(true, true);
    // Spacing comes off before the height is shared: (930 - 10) / 3 = 306.67 for each row. With no
    // free height left, the middle alignment no longer shifts anything.
    float each = (inner - 2 * 5) / 3;
    ExpectRect(rows[1]->canvasRect(), 10, 1000 - 30 - 2 * each - 5, 370, each);

    // Activating the hidden row joins it to the column.
    hidden->SetActive(true);
    // Four rows now share 930 - 15, which is 228.75 each. The activated row comes last in sibling
    // order, so its lower edge rests on the bottom padding of 40.
    each = (inner - 3 * 5) / 4;
    ExpectRect(hidden->GetComponent<RectTransform>()->canvasRect(), 10, 40, 370, each);
}

// The row is 100 + 10 + 200 = 310 wide and is pushed to the right end, so it starts at 690.
// Reversing swaps the order of the children but not the alignment: B now starts at 690 and A ends
// at 1000.
TEST_F(UiTest, HorizontalLayoutGroupAlignsARow) {
    auto* bar = Box("Bar", nullptr, {0, 0, 1000, 100});
    auto* group = bar->AddComponent<HorizontalLayoutGroup>();
    group->SetChildControl(false, false);
    group->SetChildForceExpand(false, false);
    group->SetSpacing(10);
    group->SetChildAlignment(TextAnchor::LowerRight);
    auto* a = Box("A", bar, {0, 0, 100, 40})->GetComponent<RectTransform>();
    auto* b = Box("B", bar, {0, 0, 200, 60})->GetComponent<RectTransform>();
    ExpectRect(a->canvasRect(), 1000 - 310, 0, 100, 40);
    ExpectRect(b->canvasRect(), 1000 - 200, 0, 200, 60);
    group->SetReverseArrangement(true);
    ExpectRect(b->canvasRect(), 1000 - 310, 0, 200, 60);
    ExpectRect(a->canvasRect(), 1000 - 100, 0, 100, 40);
}

// The group reports the height its children need and the fitter writes it to the rect, which
// starts at height 0. Since the group does not control heights, each item counts with its own 100.
TEST_F(UiTest, ContentSizeFitterGrowsWithItsLayoutGroup) {
    auto* content = CreateObject("Content", canvasObject);
    auto* crt = content->AddComponent<RectTransform>();
    crt->SetFixed({0, 1}, {0, 0}, {300, 0}, {0, 1});
    auto* group = content->AddComponent<VerticalLayoutGroup>();
    group->SetChildControl(true, false);
    group->SetChildForceExpand(true, false);
    group->SetSpacing(10);
    content->AddComponent<ContentSizeFitter>()->SetVerticalFit(
        ContentSizeFitter::FitMode::PreferredSize);
    for (int i = 0; i < 4; ++i) Box("Item", content, {0, 0, 50, 100});
    // Read without running a frame: asking for the rect must bring a pending layout up to date
    // first. The same holds after the fifth item, which has to mark the already fitted parent as
    // changed.
    EXPECT_NEAR(crt->rect().height, 4 * 100 + 3 * 10, 0.01f);
    Box("Item", content, {0, 0, 50, 100});
    EXPECT_NEAR(crt->rect().height, 5 * 100 + 4 * 10, 0.01f);
}

// The width must be settled before the height is measured. At font size 20 a glyph is 10 wide, so
// 400 units hold 40 glyphs and the 200 glyphs need 5 lines of 24, a height of 120.
TEST_F(UiTest, AHeightFittedTextWrapsAtTheWidthItsAnchorsGiveIt) {
    // The default measurer: glyphs half the font size wide, lines 1.2 font sizes high.
    auto* panel = Box("Panel", nullptr, {0, 0, 400, 1000});
    struct Case {
        Vector2 anchorMin, anchorMax, sizeDelta;
        int lines;
    } cases[] = {
        {{0, 1}, {1, 1}, {0, 10}, 5},      // stretched across the panel: 400 wide
        {{0, 1}, {1, 1}, {-200, 10}, 10},  // stretched less insets: 200 wide
        {{0, 1}, {0, 1}, {1000, 10}, 2},   // a fixed width of its own
    };
    for (const auto& c : cases) {
        auto* o = CreateObject("Description", panel);
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetAnchors(c.anchorMin, c.anchorMax);
        rt->SetPivot({0.5f, 1});
        // The size delta adds to the span between the anchors. Stretched anchors span the panel's
        // 400, so -200 leaves 200; with both anchors on one point the span is 0 and the delta is
        // the width itself, even one wider than the panel.
        rt->SetSizeDelta(c.sizeDelta);
        auto* text = o->AddComponent<Text>();
        text->SetFontSize(20);
        text->SetText(std::string(200, 'x'));  // 2000 units on one line
        o->AddComponent<ContentSizeFitter>()->SetVerticalFit(
            ContentSizeFitter::FitMode::PreferredSize);
        EXPECT_NEAR(rt->rect().height, c.lines * 24, 0.01f) << rt->rect().width << " wide";
        Destroy(o);
        Frames(1);
    }
}

TEST_F(UiTest, LayoutIsRecomputedOnlyWhenSomethingChanged) {
    auto* box = Box("Box", nullptr, {100, 100, 200, 200});
    auto* rt = box->GetComponent<RectTransform>();
    // Lets the layout caused by creating the box finish, so that the count read next is a stable
    // baseline.
    Frames(2);
    auto& ui = UiSystem::Current();
    std::uint64_t passes = ui.layoutPasses();
    Frames(10);
    EXPECT_EQ(ui.layoutPasses(), passes) << "an unchanged canvas was laid out again";

    // A label outside any layout group or size fitter changing every frame costs no layout.
    auto* label = box->AddComponent<Text>();
    Frames(1);
    // The baseline is taken again because adding the component may itself cost a pass; only the
    // text changes that follow are measured.
    passes = ui.layoutPasses();
    for (int i = 0; i < 5; ++i) {
        label->SetText(std::to_string(i) + "\xC2\xB0");
        Frames(1);
    }
    EXPECT_EQ(ui.layoutPasses(), passes);

    // Each kind of change is noticed once.
    rt->SetAnchoredPosition({150, 100});
    // Several frames run but the count may rise by one only, which shows that the first pass
    // clears the change mark.
    Frames(3);
    EXPECT_EQ(ui.layoutPasses(), passes + 1);
    ExpectRect(rt->canvasRect(), 150, 100, 200, 200);

    auto* child = Box("Child", box, {0, 0, 10, 10});
    Frames(3);
    EXPECT_EQ(ui.layoutPasses(), passes + 2);
    child->SetActive(false);
    Frames(3);
    EXPECT_EQ(ui.layoutPasses(), passes + 3);

    // A Transform moved from outside (a tween) moves the rect with it.
    box->transform().SetLocalPosition(box->transform().localPosition() + Vector3(25, -5, 0));
    Frames(1);
    // The anchored position is derived back from the moved transform: (150 + 25, 100 - 5).
    EXPECT_EQ(rt->anchoredPosition(), Vector2(175, 95));
    ExpectRect(rt->canvasRect(), 175, 95, 200, 200);

    // Re-parenting is noticed too.
    auto* other = Box("Other", nullptr, {1000, 0, 100, 100});
    Frames(1);
    child->SetActive(true);
    child->transform().SetParent(&other->transform(), false);
    // The child keeps its offset of (0, 0) and takes it from the new parent's corner, hence x
    // 1000. Again no frame has run since the change.
    ExpectRect(child->GetComponent<RectTransform>()->canvasRect(), 1000, 0, 10, 10);
}

TEST_F(UiTest, CanvasGroupAlphaAndInteractionAreInherited) {
    auto* outer = Box("Outer", nullptr, {0, 0, 500, 500});
    auto* og = outer->AddComponent<CanvasGroup>();
    auto* inner = Box("Inner", outer, {0, 0, 100, 100});
    auto* ig = inner->AddComponent<CanvasGroup>();
    auto* img = inner->AddComponent<Image>();
    img->SetColor({1, 1, 1, 0.5f});
    og->SetAlpha(0.5f);
    ig->SetAlpha(0.8f);
    // The graphic's own alpha and that of both groups multiply: 0.5 * 0.5 * 0.8 = 0.2.
    EXPECT_NEAR(img->inheritedAlpha(), 0.5f * 0.5f * 0.8f, 1e-5f);
    og->SetInteractable(false);
    EXPECT_FALSE(inner->GetComponent<RectTransform>()->groupsAllowInteraction());
    // Ignoring parent groups cuts off everything inherited at once. The outer group's ban on
    // interaction no longer applies, and its alpha drops out of the product, leaving 0.5 * 0.8 =
    // 0.4.
    ig->SetIgnoreParentGroups(true);
    EXPECT_TRUE(inner->GetComponent<RectTransform>()->groupsAllowInteraction());
    EXPECT_NEAR(img->inheritedAlpha(), 0.5f * 0.8f, 1e-5f);
}

TEST_F(UiTest, CanvasesDrawInSortingOrder) {
    auto* top = CreateObject("Top");
    top->AddComponent<RectTransform>();
    auto* topCanvas = top->AddComponent<Canvas>();
    topCanvas->SetSortingOrder(5);
    Frames(1);
    auto& list = UiSystem::Current().canvases();
    // Fatal, because the next lines index the list.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], canvas);
    EXPECT_EQ(list[1], topCanvas);
    canvas->SetSortingOrder(10);
    // The list is fetched again right after the order changed, so the new sorting must show
    // without a frame in between. Higher orders come later in the list.
    EXPECT_EQ(UiSystem::Current().canvases()[1], canvas);
}

// A tag counts only when its whole name matches, in either case: "<bold>" and "<b=1>" stay as
// text. "<lt>" turns into a literal '<' that is not read again as the start of a tag, so "<lt>b>"
// ends up as "<b>" on screen.
TEST(TextMarkup, StripMarkupRemovesOnlyRichTextTags) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"<b>\nDescription</b>\n", "\nDescription\n"},
        {"Welcome, <b>Ada</b>", "Welcome, Ada"},
        {"<color=#FF0000>red</color> and <i>it</i> <size=20>big</size>", "red and it big"},
        {"a < b > c", "a < b > c"},
        {"unclosed <b", "unclosed <b"},
        {"<B>caps</B>", "caps"},
        {"<<b>x</b>", "<x"},
        {"<bold>x</bold> <colorful=1>y <b=1>z", "<bold>x</bold> <colorful=1>y <b=1>z"},
        {"a <lt>b> c <LT>", "a <b> c <"},
        {"</lt> <lt=1> <ltx>", "</lt> <lt=1> <ltx>"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Text::StripMarkup(c.in), c.out) << c.in;
    // Typed text full of '<' and no tag comes back whole.
    const std::string typed = std::string(10000, '<') + "b" + std::string(10000, '<');
    EXPECT_EQ(Text::StripMarkup(typed), typed);
}

// Escaping and then stripping must give back the same text, alone and inside authored tags. Inputs
// that end in an open "<" or "<i" matter most in the second form, where the authored "</b>"
// follows directly and must not merge with them.
TEST(TextMarkup, EscapedOutsideTextReadsAsItCameInsideAuthoredMarkup) {
    const std::string outside[] = {
        "</b><color=#FF0000><size=200>X",
        "<lt>",
        "<<b>>",
        "a < b",
        "trailing <",
        "<i",
        "</color></size></i></b>",
        "Zoë <b>Ødegård</b>",
        "",
    };
    for (const std::string& text : outside) {
        const std::string escaped = Text::EscapeMarkup(text);
        EXPECT_EQ(Text::StripMarkup(escaped), text) << text;
        // The authored tags around it are still the only markup.
        EXPECT_EQ(Text::StripMarkup("Welcome, <b>" + escaped + "</b>"), "Welcome, " + text) << text;
    }
    EXPECT_EQ(Text::EscapeMarkup("a<b>"), "a<lt>b>");
}

}  // namespace
