// UI drawing through the real GL driver (offscreen): pixels are checked where the widgets'
// screen rects say things are, not against golden images.
#include <gtest/gtest.h>

#if defined(TREPHINE_HAS_DESKTOP)  // built without the desktop runtime there is nothing to test

#include <filesystem>
#include <functional>

#include <stb/stb_image_write.h>

#include "app/fps_display.h"
#include "desktop/runtime.h"
#include "desktop/script_runner.h"
#include "desktop/ui_renderer.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/texture.h"
#include "engine/render/world_label.h"
#include "engine/resources/resources.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/ui_system.h"
#include "scenes/ui_builder.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using namespace trephine::ui_build;

namespace {

// Draws small canvases into an offscreen GL frame and judges them by reading the pixels back, as
// colours at chosen points and as counts inside and outside a widget's screen rect. The UiRender
// tests build widgets under one shared canvas, call Draw to step the engine and refill the pixel
// buffer, then query that buffer through At and Count. It holds the latest Draw alone, so checks
// on one state must come before the next Draw. The other tests work without the runtime: text
// layout, refusal of bad picture bytes, and desktop events passed through the input handler into
// touches and mouse buttons.
struct Pixel {
    int r, g, b;
    // The plain integer average of the channels, so a saturated colour counts as dim: pure red
    // gives 255 / 3 = 85.
    int brightness() const { return (r + g + b) / 3; }
};

// A 960x540 frame: the 1920x1080 reference canvas at half scale, over a black screen.
class UiRender : public trephine::testing::EngineTest {
  protected:
    static constexpr int kWidth = 960, kHeight = 540;

    // The context has to be open before the renderer is installed on it. On a machine without one,
    // GTEST_SKIP leaves SetUp here and the test body is not run, so the canvas stays null.
    void SetUp() override {
        std::string error;
        if (!runtime.OpenOffscreen(kWidth, kHeight, &error))
            GTEST_SKIP() << "no offscreen GL context on this machine: " << error;
        desktop::InstallUiRenderer(runtime, *engine);
        canvas = MakeCanvas("Canvas");
    }

    // Steps the engine one frame before rendering, so changes made since the last Draw are in the
    // picture. It returns void because ASSERT_TRUE can only be used in such a function.
    void Draw() {
        Frames(1);
        runtime.Render();
        pixels.clear();
        std::string error;
        ASSERT_TRUE(runtime.ReadPixels(&pixels, &error)) << error;
    }
    // The pixel at a screen point (origin bottom-left).
    Pixel At(float x, float y) const {
        // The buffer starts with the top row while screen y counts up from the bottom, hence the
        // flip: y = 0.5 reads row 539. The point must lie within the frame, x in [0, 960) and y in
        // [0, 540), as no bounds are checked.
        int px = static_cast<int>(x), py = kHeight - 1 - static_cast<int>(y);
        const std::uint8_t* p = &pixels[(static_cast<std::size_t>(py) * kWidth + px) * 4];
        return {p[0], p[1], p[2]};
    }
    Pixel At(Vector2 p) const { return At(p.x, p.y); }
    // Pixels matching `test`, counted inside and outside a screen rect.
    std::pair<int, int> Count(const Rect& r, const std::function<bool(Pixel)>& test) const {
        // Goes over the whole frame and tests each pixel at its centre (+0.5). A rect edge on a
        // whole pixel therefore never coincides with a sample, and a pixel belongs to the rect
        // exactly when its centre does.
        int inside = 0, outside = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (!test(At(x + 0.5f, y + 0.5f))) continue;
                (r.Contains({x + 0.5f, y + 0.5f}) ? inside : outside)++;
            }
        return {inside, outside};
    }
    // The rect is in canvas units from the bottom-left corner, with anchor and pivot both there.
    // On the half-scale frame {100, 100, 300, 200} covers x 50 to 200 and y 50 to 150 in pixels.
    Image* Box(SceneObject* parent, const char* name, Rect r, Color c) {
        auto* o = CreateObject(name, parent);
        o->AddComponent<RectTransform>()->SetFixed({0, 0}, {r.x, r.y}, {r.width, r.height}, {0, 0});
        auto* image = o->AddComponent<Image>();
        image->SetColor(c);
        return image;
    }

    desktop::Runtime runtime;
    SceneObject* canvas = nullptr;
    // Four bytes per pixel, top row first: 960 * 540 * 4 = 2,073,600 bytes after a Draw.
    std::vector<std::uint8_t> pixels;
};

// Picks out light text. The button face {41, 61, 92} averages 64 and the dark blue backgrounds
// about 42, so neither is counted.
bool Bright(Pixel p) {
    return p.brightness() > 150;
}

// The tolerance covers rounding of colours given as floats, such as 0.5 * 255 = 127.5. `where`
// names the failing point in the output.
void ExpectColor(Pixel p, Pixel want, const char* where, int tolerance = 6) {
    EXPECT_NEAR(p.r, want.r, tolerance) << where;
    EXPECT_NEAR(p.g, want.g, tolerance) << where;
    EXPECT_NEAR(p.b, want.b, tolerance) << where;
}

// Outside text escaped inside authored markup is laid out glyph for glyph as it was typed, and
// only the authored tags style it (no GL needed: layout runs on the font's metrics).
TEST(RichTextLayout, EscapedOutsideTextIsLaidOutAsTyped) {
    // The text holds a closing tag, two opening tags and a tag-like tail. If one of them were
    // obeyed, its characters would go missing from the glyphs or the style would change.
    const std::string name = "</b><color=#FF0000><size=200>X<lt>";
    desktop::TextLayout layout;
    desktop::TextLayout::Options o;
    o.fontSize = 40;
    desktop::FontMetrics metrics;
    layout.Build("Welcome, <b>" + Text::EscapeMarkup(name) + "</b>", o, metrics, metrics);
    const std::string shown = "Welcome, " + name;
    // One glyph per byte can be expected because the text is plain ASCII, which also lets each
    // code point be compared with its char below.
    ASSERT_EQ(layout.glyphs.size(), shown.size());
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const auto& g = layout.glyphs[k];
        EXPECT_EQ(g.codePoint, static_cast<std::uint32_t>(shown[k])) << k;
        // "Welcome, " fills indexes 0 to 8, so the name starts at 9 and is bold to its end. Were
        // its leading "</b>" taken as a tag, bold would stop right there.
        EXPECT_EQ(g.bold, k >= 9) << k;
        EXPECT_FALSE(g.hasColor) << k;
        EXPECT_EQ(g.size, 40) << k;
    }
}

TEST_F(UiRender, ButtonLabelIsDrawnInsideItsRectOnly) {
    Button* b = MakeButton(canvas, "Button_Start", "Start the module now", {0.5f, 0.5f}, {0, 0},
                           {560, 110});
    Draw();
    Rect r = b->GetComponent<RectTransform>()->screenRect();
    // The face is too dark for Bright, so the count sees the label alone, and a single label pixel
    // beyond the rect fails the test.
    auto [inside, outside] = Count(r, Bright);
    EXPECT_GT(inside, 200) << "label pixels inside the button";
    EXPECT_EQ(outside, 0) << "label pixels outside the button";
    // The face is drawn around the text.
    ExpectColor(At(r.x + 3, r.y + 3), {41, 61, 92}, "button face");
}

TEST_F(UiRender, LongTextWrapsInsideItsRect) {
    Text* t = MakeText(canvas, "txt",
                       "<b>Disclaimer</b>\nA long paragraph that cannot fit on one line of this "
                       "narrow label, so it must wrap several times to stay inside.",
                       {0.5f, 0.5f}, {0, 0}, {500, 500}, 36, TextAnchor::UpperLeft);
    // The label is 500 x 500 canvas units, which is 250 x 250 pixels here. Text that ran on
    // without wrapping would leave bright pixels to the right of it.
    Draw();
    Rect r = t->screenRect();
    auto [inside, outside] = Count(r, Bright);
    EXPECT_GT(inside, 500);
    EXPECT_EQ(outside, 0);
    // The measurer uses the same font: its height covers several wrapped lines.
    Vector2 size = t->PreferredSize(500);
    // PreferredSize works in canvas units, not pixels: 500 is the label's full width, and the
    // height must exceed 36 * 4 = 144 units.
    EXPECT_LE(size.x, 500);
    EXPECT_GT(size.y, 36 * 4);
}

TEST_F(UiRender, ImageColourSpriteAndFill) {
    // A 1x2 picture, red over blue, in a content folder of its own.
    auto dir = std::filesystem::temp_directory_path() / "trephine_ui_render_test";
    std::filesystem::create_directories(dir);
    // Rows run from the top in a PNG, so the red texel comes first. The last argument of the write
    // call is the row stride, 1 pixel * 4 bytes.
    const std::uint8_t texels[] = {255, 0, 0, 255, 0, 0, 255, 255};
    ASSERT_TRUE(stbi_write_png((dir / "redblue.png").c_str(), 1, 2, 4, texels, 4));
    // The content root is static and so shared with other tests. It points at the test's folder
    // until Draw has run and is then put back.
    const std::string oldRoot = Resources::Root();
    Resources::SetRoot(dir.string());

    Image* plain = Box(canvas, "Plain", {100, 100, 300, 200}, {0.2f, 0.8f, 0.4f, 1});
    Image* sprite = Box(canvas, "Sprite", {600, 100, 400, 400}, Color::white());
    // Sprites are named relative to the content root and without the extension: this one stands
    // for redblue.png.
    sprite->sprite = "redblue";
    Image* half = Box(canvas, "Half", {1200, 100, 400, 200}, {1, 1, 0, 1});
    // Half filled means the left half is painted, so the samples at 25% and 75% of the width read
    // yellow and the black screen.
    half->fillAmount = 0.5f;
    Draw();
    Resources::SetRoot(oldRoot);

    // The expected values are the float channels times 255: 0.2 gives 51, 0.8 gives 204 and 0.4
    // gives 102.
    ExpectColor(At(plain->screenRect().center()), {51, 204, 102}, "plain image centre");
    Rect s = sprite->screenRect();
    // The sprite is 200 pixels high on screen. Sampling 10 pixels from its top and bottom edges
    // stays well clear of the middle, where the two colours meet.
    ExpectColor(At(s.center().x, s.yMax() - 10), {255, 0, 0}, "sprite top row");
    ExpectColor(At(s.center().x, s.y + 10), {0, 0, 255}, "sprite bottom row");
    Rect h = half->screenRect();
    ExpectColor(At(h.x + h.width * 0.25f, h.center().y), {255, 255, 0}, "filled part");
    ExpectColor(At(h.x + h.width * 0.75f, h.center().y), {0, 0, 0}, "unfilled part");
}

TEST_F(UiRender, ToggleCheckMarkShowsOnlyWhenOn) {
    Toggle* toggle = MakeToggle(canvas, "toggle", "Agree", {0.5f, 0.5f}, {0, 0}, {600, 100});
    Graphic* check = toggle->graphic;
    // The check mark lies over the box, so this one point shows the box when the toggle is off and
    // the mark when it is on.
    Vector2 centre = check->screenRect().center();
    Draw();
    ExpectColor(At(centre), {245, 247, 250}, "off: the empty box");
    toggle->SetIsOn(true);
    Draw();
    ExpectColor(At(centre), {0, 140, 191}, "on: the check mark");
    toggle->SetIsOn(false);
    Draw();
    ExpectColor(At(centre), {245, 247, 250}, "off again");
}

TEST_F(UiRender, ScrollViewContentIsClippedToItsViewport) {
    struct Case {
        const char* name;
        // A ScrollRect has to clip without help, so that case adds no RectMask2D.
        bool scrollRect;  // else a RectMask2D
        Vector2 position;  // canvas units; the screen is at half scale
    };
    // The last case puts the viewport's corner at 200.7, 150.3 in pixels. Column 200 has its
    // centre at 200.5 and must stay empty, and column 201 is the first to be painted.
    for (Case c : {Case{"mask", false, {400, 300}}, Case{"scroll view", true, {400, 300}},
                   Case{"edges between pixels", true, {401.4f, 300.6f}}}) {
        SCOPED_TRACE(c.name);
        SceneObject* view = CreateObject("Viewport", canvas);
        view->AddComponent<RectTransform>()->SetFixed({0, 0}, c.position, {600, 400}, {0, 0});
        // The content overhangs the 600 x 400 viewport on all sides, by 200 units at the left,
        // right and bottom and 400 at the top, so each edge has something to cut off.
        Image* content = Box(view, "Content", {-200, -200, 1000, 1000}, Color::green());
        if (c.scrollRect) {
            auto* sr = view->AddComponent<ScrollRect>();
            sr->content = content->rectTransform();
        } else {
            view->AddComponent<RectMask2D>();
        }
        Draw();
        Rect v = view->GetComponent<RectTransform>()->screenRect();
        auto [inside, outside] = Count(v, [](Pixel p) { return p.g > 128; });
        // The always-true test counts the pixels whose centres lie in the viewport. Equality means
        // clipping removed none of them, and the check below that none leaked out.
        EXPECT_EQ(inside, Count(v, [](Pixel) { return true; }).first);
        EXPECT_EQ(outside, 0);
        // Removed at once, since green left from this case would be counted as outside in the
        // next.
        Engine::Current().DestroyImmediate(view);
    }
}

TEST_F(UiRender, SeeThroughPanelsBlend) {
    // Drawn first, so the panels created after it blend over white rather than over the black
    // screen.
    Box(canvas, "White", {0, 0, 1920, 1080}, Color::white());
    Image* shade = Box(canvas, "Shade", {200, 200, 400, 400}, {0, 0, 0, 0.5f});
    Image* faded = Box(canvas, "Faded", {1000, 200, 400, 400}, Color::red());
    // The group's alpha multiplies the image's own 1, giving 0.25. Over white, green and blue
    // become 255 * 0.75 = 191, while red stays 255.
    faded->object().AddComponent<CanvasGroup>()->SetAlpha(0.25f);
    Draw();
    ExpectColor(At(shade->screenRect().center()), {128, 128, 128}, "half-black over white");
    ExpectColor(At(faded->screenRect().center()), {255, 191, 191}, "quarter red over white");
}

TEST_F(UiRender, TransformScaleShrinksTheRectAroundItsPivot) {
    Image* logo = Box(canvas, "Image_Logo", {760, 340, 400, 400}, Color::blue());
    // Box sets a bottom-left pivot, and scaling works around the pivot. With it in the middle, the
    // position must become 760 + 200 and 340 + 200 to keep the same rect.
    logo->rectTransform()->SetPivot({0.5f, 0.5f});
    logo->rectTransform()->SetAnchoredPosition({960, 540});
    Draw();
    // Kept from before the scaling, because screenRect reflects the scale afterwards and the
    // samples need the old outline.
    Rect full = logo->screenRect();
    logo->transform().SetLocalScale({0.5f, 0.5f, 1});
    Draw();
    Rect r = logo->screenRect();
    EXPECT_NEAR(r.width, full.width / 2, 0.5f);
    ExpectColor(At(full.center()), {0, 0, 255}, "centre stays");
    // At half size the logo spans 25% to 75% of its old width, so the point at 10% shows the black
    // screen.
    ExpectColor(At(full.x + full.width * 0.1f, full.center().y), {0, 0, 0}, "edge left empty");
}

TEST_F(UiRender, FocusedInputFieldShowsABlinkingCaretAndMaskedText) {
    InputField* field = MakeInputField(canvas, "InputField_Password", "Password", {0.5f, 0.5f},
                                       {0, 0}, {700, 100}, InputField::ContentType::Password);
    Draw();
    Rect r = field->GetComponent<RectTransform>()->screenRect();
    auto dark = [](Pixel p) { return p.brightness() < 120; };
    auto grey = [](Pixel p) { return p.brightness() > 100 && p.brightness() < 200; };
    EXPECT_GT(Count(r, grey).first, 50) << "the placeholder while empty";
    field->ActivateInputField();
    // The real text goes in and displayText gives one asterisk per character, six for "secret".
    field->SetText("secret");
    EXPECT_EQ(field->displayText(), "******");
    // The clock decides the blink: find a frame with the caret on, then one with it off.
    auto darkPixels = [&] {
        Draw();
        return Count(r, dark).first;
    };
    // Each call steps a frame of its own, so the two samples are 31 frames apart. A caret adds
    // dark pixels, hence the counts must differ.
    int a = darkPixels();
    Frames(30);  // half a blink period later
    int b = darkPixels();
    EXPECT_NE(a, b) << "the caret blinks";
    // The smaller count is the one without the caret, so it shows that the masked text itself was
    // drawn.
    EXPECT_GT(std::min(a, b), 50) << "the masked text is drawn";
}

TEST_F(UiRender, TextLongerThanItsFieldStaysOnOneLineInsideTheField) {
    // Without this the black screen around the field would count as dark pixels outside it.
    Box(canvas, "White", {0, 0, 1920, 1080}, Color::white());
    for (bool focused : {false, true}) {
        SCOPED_TRACE(focused ? "editing" : "not editing");
        InputField* field = MakeInputField(canvas, "InputField_Mail", "E-mail address",
                                           {0.5f, 0.5f}, {0, 0}, {700, 100});
        field->SetText("firstname.lastname-of-a-surgeon@neurosurgery.university-hospital.example");
        if (focused) field->ActivateInputField();
        Draw();
        Rect r = field->GetComponent<RectTransform>()->screenRect();
        auto dark = [](Pixel p) { return p.brightness() < 120; };
        auto [inside, outside] = Count(r, dark);
        EXPECT_GT(inside, 200) << "the text";
        EXPECT_EQ(outside, 0) << "nothing of it outside the field";
        // One line: no text in the field's top and bottom quarters.
        const Rect middle{r.x, r.y + r.height / 4, r.width, r.height / 2};
        // The field is 50 pixels high and the middle band 25. If the text wrapped, some dark
        // pixels would fall beyond the band and the counts would differ.
        EXPECT_EQ(Count(middle, dark).first, inside) << "every text pixel on the middle line";
        if (focused) {
            // The last tenth of the 350-pixel field is 35 pixels wide. Dark pixels there show that
            // the text reaches the right end, where typing goes on.
            const Rect tail{r.xMax() - r.width / 10, r.y, r.width / 10, r.height};
            EXPECT_GT(Count(tail, dark).first, 20) << "the end being typed is in view";
        }
        // The next pass puts its field in the same place, so this one must be gone first.
        Engine::Current().DestroyImmediate(&field->object());
    }
}

TEST_F(UiRender, DropDownShowsItsCaptionAndTheOpenList) {
    Image* face = Box(canvas, "Dropdown_Country", {700, 700, 500, 80}, Color::white());
    auto* dropdown = face->object().AddComponent<Dropdown>();
    dropdown->targetGraphic = face;
    // The label starts empty, so the dark pixels counted below can only come from the dropdown
    // writing a caption into it.
    Text* caption = MakeText(&face->object(), "Label", "", {0.5f, 0.5f}, {0, 0}, {460, 80}, 36,
                             TextAnchor::MiddleLeft, palette::TextDark);
    dropdown->captionText = caption;
    dropdown->AddOptions({"Austria", "Belgium", "Croatia"});
    auto dark = [](Pixel p) { return p.brightness() < 100; };
    Draw();
    Rect r = face->screenRect();
    EXPECT_GT(Count(r, dark).first, 100) << "the caption";
    dropdown->Show();
    ASSERT_TRUE(dropdown->IsExpanded());
    Draw();
    Rect list = dropdown->listObject()->GetComponent<RectTransform>()->screenRect();
    // Screen y grows upwards, so a list below the face has its top edge at the face's bottom edge,
    // here 700 / 2 = 350 pixels.
    EXPECT_NEAR(list.yMax(), r.y, 1) << "the list opens below";
    auto [inside, outside] = Count(list, dark);
    EXPECT_GT(inside, 300) << "three option labels";
    ExpectColor(At(list.xMax() - 5, list.y + 5), {255, 255, 255}, "the list's face");
}

TEST_F(UiRender, ImmediateLabelsDrawOnTopFromTheTopLeft) {
    Box(canvas, "Background", {0, 0, 1920, 1080}, {0, 0, 0.5f, 1});
    CreateObject("FPS")->AddComponent<FPSDisplay>();
    Draw();
    // Integer division: 1080 / 100 gives 10. The counted band is thus the top 12 pixel rows, y 528
    // to 540, over the left half of the frame.
    const float size = kHeight * 2 / 100;
    auto [inside, outside] = Count({0, kHeight - size - 2, kWidth / 2.0f, size + 2}, Bright);
    EXPECT_GT(inside, 30) << "the frame-time label over the canvas, top-left";
    EXPECT_EQ(outside, 0);
}

// A name in the 3D view: drawn above its point, the same pixels under a mirrored or turned
// parent (it is never read backwards), and covered by a panel drawn over the view.
TEST_F(UiRender, WorldLabelsReadTheSameUnderAMirroredParentAndGoUnderPanels) {
    auto* cameraObject = CreateObject("Main Camera");
    // One unit back from the origin, which puts the label's anchor in front of the camera.
    cameraObject->transform().SetPosition({0, 0, -1});
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->clearFlags = Camera::ClearFlags::SolidColor;
    camera->backgroundColor = Color::black();
    SceneObject* parent = CreateObject("Head");
    SceneObject* anchor = CreateObject("Anchor", parent);
    auto* label = anchor->AddComponent<WorldLabel>();
    label->text = "Sylvian Fissure";
    const Vector2 point = Vector2(camera->WorldToScreenPoint({0, 0, 0}));
    // A band 300 pixels wide, centred on the anchor's screen point and starting the label's lift
    // above it.
    const Rect above{point.x - 150, point.y + label->lift, 300, 60};
    Draw();
    EXPECT_GT(Count(above, Bright).first, 40) << "the text above its point";
    // A copy, because the next Draw overwrites the buffer.
    const std::vector<std::uint8_t> upright = pixels;
    // The anchor sits at the parent's origin, so mirroring and turning the parent leave its
    // position alone. Any changed pixel would mean the label had taken on the parent's
    // orientation.
    parent->transform().SetLocalScale({-1, 1, 1});
    parent->transform().SetLocalEulerAngles({0, 0, 30});
    Draw();
    EXPECT_TRUE(pixels == upright) << "a mirrored, turned parent changes nothing on the screen";
    Box(canvas, "Panel", {0, 0, 1920, 1080}, {0, 0, 0.5f, 1});
    Draw();
    auto [covered, elsewhere] = Count(above, Bright);
    EXPECT_EQ(covered + elsewhere, 0) << "the panel covers the name";
}

TEST_F(UiRender, MissingSpriteDrawsItsColourAndIsReportedOnce) {
    Image* image = Box(canvas, "Icon", {100, 100, 200, 200}, Color::red());
    image->sprite = "no/such/picture";
    // Two frames on purpose: the second meets the same missing name again and must not log another
    // warning.
    Draw();
    Draw();
    ExpectColor(At(image->screenRect().center()), {255, 0, 0}, "the plain colour");
    int warnings = 0;
    for (const auto& entry : log.entries())
        if (entry.message.find("no/such/picture") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
}

TEST(Pictures, DecodeRefusesWhatIsNotAPicture) {
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        // Each reason has its own message, so a case also shows which check refused the bytes.
        const char* error;  // a part of the message
    };
    const std::vector<unsigned char> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // A PNG header claiming 100000 x 1 pixels, then nothing.
    std::vector<unsigned char> huge = signature;
    // The header is long enough to get past the format check that stops the bare signature, so the
    // refusal has to come from the claimed size.
    huge.insert(huge.end(), {0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 1, 0x86, 0xA0, 0,
                             0, 0, 1, 8,  6,   0,   0,   0,   0, 0, 0,    0});
    for (const Case& c :
         {Case{"empty", {}, "empty"}, Case{"text", {'h', 'e', 'l', 'l', 'o'}, "not a PNG or JPEG"},
          Case{"truncated PNG", signature, "not a PNG or JPEG"},
          Case{"oversized", huge, "outside"}}) {
        std::string error;
        EXPECT_FALSE(Pictures::Decode(c.bytes, &error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

// Desktop events into the engine's input, the mouse's two-finger emulation included (no GL).
class DesktopInput : public trephine::testing::EngineTest {
  protected:
    // Passes one event to the handler and runs a frame, so Input can be read right after the call.
    void Send(desktop::InputEvent::Type type, Vector2 at, int modifiers = 0) {
        desktop::InputEvent e;
        e.type = type;
        e.position = at;
        e.modifiers = modifiers;
        handler(e);
        Frames(1);
    }
    // Needs two active touches.
    float Distance() const {
        return (Input::GetTouch(0).position - Input::GetTouch(1).position).magnitude();
    }
    // Each test gets a new handler, since it carries the state of a drag from one event to the
    // next.
    std::function<void(const desktop::InputEvent&)> handler = MakeDesktopInputHandler();
};

TEST_F(DesktopInput, CtrlDragPinchesAndShiftDragPansWithTwoFingers) {
    using T = desktop::InputEvent::Type;
    // Ctrl + drag: the fingers spread as the pointer moves away from the press.
    Send(T::MouseDown, {600, 300}, desktop::InputEvent::kCtrl);
    ASSERT_EQ(Input::touchCount(), 2);
    float start = Distance();
    // Sent without the modifier, yet still a pinch: the handler goes by the modifier held at the
    // press until the button is released.
    Send(T::MouseMove, {650, 300});
    // The pointer moves 50 pixels out and the mirrored finger 50 the other way, so the distance
    // grows by 100. With the middle at 500, the fingers go from 600 and 400 to 650 and 350.
    EXPECT_NEAR(Distance(), start + 100, 0.5f);
    Vector2 middle = (Input::GetTouch(0).position + Input::GetTouch(1).position) * 0.5f;
    EXPECT_NEAR(middle.x, 500, 0.5f) << "mirrored about a fixed point";
    Send(T::MouseUp, {650, 300});
    // Send has already run one frame with the release; the touches need only be gone after this
    // further one.
    Frames(1);
    EXPECT_EQ(Input::touchCount(), 0);

    // Shift + drag: both fingers move together, their distance kept.
    Send(T::MouseDown, {600, 300}, desktop::InputEvent::kShift);
    ASSERT_EQ(Input::touchCount(), 2);
    start = Distance();
    Send(T::MouseMove, {600, 380});
    // Had one finger moved up 80 pixels alone, the distance would have changed.
    EXPECT_NEAR(Distance(), start, 0.5f);
    EXPECT_NEAR(Input::GetTouch(1).position.y, 380, 0.5f);
    Send(T::MouseUp, {600, 380});
    Frames(1);
    EXPECT_EQ(Input::touchCount(), 0);

    // Without a modifier the mouse is the mouse.
    Send(T::MouseDown, {10, 10});
    // The two-finger mode of the drag before must not carry over: this press gives button 0 and no
    // touches.
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::touchCount(), 0);
    Send(T::MouseUp, {10, 10});
}

}  // namespace

#endif
