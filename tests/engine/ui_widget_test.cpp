// Widget semantics behaviours rely on: toggle groups, "without notify", slider clamping, whole
// numbers and handle drags, input fields (content types, limits, UTF-8, end of editing),
// drop-downs.
#include "tests/engine/ui_fixture.h"

#include <random>

using namespace trephine;
using trephine::testing::UiTest;

namespace {

// Holds the event logs of a test. Members are destroyed in reverse order, so the subscriptions go
// before the vectors their handlers write to.
class Widgets : public UiTest {
  protected:
    // The caller names the element type and the event type is deduced. Each log is its own heap
    // object, so the returned pointer stays valid when later calls make the list of logs grow.
    template <typename T, typename E>
    std::vector<T>* Record(E& event) {
        logs.push_back(std::make_shared<std::vector<T>>());
        auto* v = static_cast<std::vector<T>*>(logs.back().get());
        subs += event.Subscribe([v](auto value) { v->push_back(T(value)); });
        return v;
    }
    // Logs of different element types share one list. A shared_ptr<void> made from a typed one
    // still destroys the vector with its real type.
    std::vector<std::shared_ptr<void>> logs;
    SubscriptionSet subs;
};

TEST_F(Widgets, ToggleGroupKeepsOneOnAndWithoutNotifyIsSilent) {
    auto* groupObject = Box("Group", nullptr, {0, 0, 10, 10});
    auto* group = groupObject->AddComponent<ToggleGroup>();
    Toggle* t[3];
    std::vector<bool>* seen[3];
    for (int i = 0; i < 3; ++i) {
        // The toggles stand side by side at x 100, 400 and 700, each 200 wide, so that a click
        // reaches exactly one.
        t[i] = Widget<Toggle>("T" + std::to_string(i), {100.0f + 300 * i, 100, 200, 100});
        auto* check = Box("Check", &t[i]->object(), {0, 0, 50, 50});
        t[i]->graphic = check->AddComponent<Image>();
        t[i]->SetGroup(group);
        // Subscribed before the first frame runs, so the group's automatic choice of the first
        // toggle is recorded too. That is why the first log later reads true, then false.
        seen[i] = Record<bool>(t[i]->onValueChanged);
    }
    Frames(1);  // the group starts: without switch-off, the first toggle goes on
    EXPECT_TRUE(t[0]->isOn());
    EXPECT_TRUE(t[0]->graphic->enabled());
    EXPECT_FALSE(t[1]->graphic->enabled());

    Click(t[1]);
    EXPECT_FALSE(t[0]->isOn());
    EXPECT_TRUE(t[1]->isOn());
    EXPECT_EQ(*seen[0], (std::vector<bool>{true, false}));
    EXPECT_EQ(*seen[1], std::vector<bool>{true});

    // Clicking the one that is on leaves it on, and says nothing.
    Click(t[1]);
    EXPECT_TRUE(t[1]->isOn());
    EXPECT_EQ(seen[1]->size(), 1u);

    // Without notify: the group still switches the other off, and nobody hears of it.
    t[2]->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(t[2]->isOn());
    EXPECT_FALSE(t[1]->isOn());
    EXPECT_EQ(seen[1]->size(), 1u);
    EXPECT_TRUE(seen[2]->empty());
    EXPECT_EQ(group->GetFirstActiveToggle(), t[2]);

    // With switch-off allowed, a click turns the only one off; SetAllTogglesOff notifies.
    group->allowSwitchOff = true;
    Click(t[2]);
    EXPECT_FALSE(group->AnyTogglesOn());
    // The log holds only false: the toggle was switched on silently, so its first reported change
    // is going off.
    EXPECT_EQ(*seen[2], std::vector<bool>{false});
    t[0]->SetIsOn(true);
    group->SetAllTogglesOff();
    EXPECT_FALSE(t[0]->isOn());
    EXPECT_EQ(seen[0]->back(), false);

    // A toggle without a group just flips.
    t[0]->SetGroup(nullptr);
    Click(t[0]);
    Click(t[0]);
    EXPECT_FALSE(t[0]->isOn());
    // Leaving the group removed the toggle from the group's list, which is down from three to two.
    EXPECT_EQ(group->toggles().size(), 2u);
}

// Whole numbers round halves to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The table also
// covers a NaN, which ends as 0 here, and a range whose minimum is above its maximum, where 5
// between 10 and 0 is kept.
TEST_F(Widgets, SliderClampsRoundsAndNotifiesOnlyOnChange) {
    auto* s = Widget<Slider>("Slider", {100, 100, 1000, 40});
    auto* changes = Record<float>(s->onValueChanged);
    struct Case {
        float min, max;
        bool whole;
        float set, expect;
    } cases[] = {
        {0, 1, false, 0.25f, 0.25f}, {0, 1, false, 2, 1},    {0, 1, false, -3, 0},
        {0, 10, true, 2.5f, 2},      {0, 10, true, 3.5f, 4}, {0, 10, true, 7.4f, 7},
        {-5, 5, false, 0, 0},        {0, 1, false, NAN, 0},  {10, 0, false, 5, 5},
    };
    // The limits are set one after the other, so the range may be inverted for a moment on the way
    // to a case. The value is set last and judged against the final range.
    for (const auto& c : cases) {
        s->SetWholeNumbers(c.whole);
        s->SetMinValue(c.min);
        s->SetMaxValue(c.max);
        s->SetValue(c.set);
        EXPECT_FLOAT_EQ(s->value(), c.expect) << c.min << ".." << c.max << " set " << c.set;
    }
    s->SetWholeNumbers(false);
    s->SetMinValue(0);
    s->SetMaxValue(100);
    s->SetValue(40);
    EXPECT_FLOAT_EQ(s->normalizedValue(), 0.4f);
    // The cases above filled the log; from here on it must show only the changes under test.
    changes->clear();
    s->SetValue(40);
    EXPECT_TRUE(changes->empty()) << "the same value is no change";
    s->SetValueWithoutNotify(60);
    EXPECT_FLOAT_EQ(s->value(), 60);
    EXPECT_TRUE(changes->empty());
    // Narrowing the range clamps the value and says so.
    s->SetMaxValue(50);
    EXPECT_FLOAT_EQ(s->value(), 50);
    // Exactly one report, and it carries the clamped value: 60 is cut to the new maximum of 50.
    // Half of the range 0 to 50 then gives 25 below.
    EXPECT_EQ(*changes, std::vector<float>{50});
    s->SetNormalizedValue(0.5f);
    EXPECT_FLOAT_EQ(s->value(), 25);
}

TEST_F(Widgets, SliderHandleFollowsTheFingerAndReportsPressAndRelease) {
    // Track 1000 units wide at x 100; the handle's parent is the drag area.
    auto* s = Widget<Slider>("Slider", {100, 100, 1000, 40});
    auto* area = CreateObject("Handle Slide Area", &s->object());
    // The area fills the slider, so the handle travels the full 1000 units and a value step of 1
    // is 100 units.
    area->AddComponent<RectTransform>()->Stretch();
    auto* handle = CreateObject("Handle", area);
    auto* hrt = handle->AddComponent<RectTransform>();
    hrt->SetFixed({0, 0.5f}, {0, 0}, {40, 40});
    handle->AddComponent<Image>();
    s->handleRect = hrt;
    s->SetMaxValue(10);
    s->SetWholeNumbers(true);
    int downs = 0, ups = 0;
    subs += s->onPointerDown.Subscribe([&] { ++downs; });
    subs += s->onPointerUp.Subscribe([&] { ++ups; });
    auto* changes = Record<float>(s->onValueChanged);

    // Touches are in pixels while the track is described in canvas units, so positions are scaled
    // by 2/3. The y of 120 is the middle of the track, which starts at 100 and is 40 high.
    float f = canvas->scaleFactor();
    auto at = [&](float unitsFromLeft) { return Vector2{(100 + unitsFromLeft) * f, 120 * f}; };
    // Pressing on the track jumps there; the handle goes to the value.
    sim().BeginTouch(0, at(300));
    Frames(1);
    EXPECT_EQ(downs, 1);
    EXPECT_FLOAT_EQ(s->value(), 3);
    // The value 3 of 10 puts the handle 300 units along a track that starts at 100.
    EXPECT_NEAR(hrt->canvasRect().center().x, 400, 0.01f);
    // Dragging moves it at once (no drag threshold), past the end it stays at the maximum.
    sim().MoveTouch(0, at(720));
    Frames(1);
    // 720 units are 7.2 on the scale, rounded to 7 because the slider is set to whole numbers.
    EXPECT_FLOAT_EQ(s->value(), 7);
    sim().MoveTouch(0, at(5000));
    Frames(1);
    EXPECT_FLOAT_EQ(s->value(), 10);
    EXPECT_EQ(ups, 0);
    sim().EndTouch(0);
    Frames(1);
    EXPECT_EQ(ups, 1);
    // One entry for each new value. Lifting the finger at the end adds no repeat of 10.
    EXPECT_EQ(*changes, (std::vector<float>{3, 7, 10}));

    // Grabbing the handle off-centre does not make it jump.
    s->SetValue(5);
    changes->clear();
    // Ten units to the right of the handle's centre. The drag that follows is 100 units long, a
    // tenth of the track, so the value goes from 5 to 6.
    Vector2 grab = hrt->screenCenter() + Vector2{10 * f, 0};
    sim().BeginTouch(1, grab);
    Frames(1);
    EXPECT_FLOAT_EQ(s->value(), 5);
    // Move and lift reach the simulator without a frame between them, and the move must still
    // count before the release ends the drag.
    sim().MoveTouch(1, grab + Vector2{100 * f, 0});
    sim().EndTouch(1);
    Frames(2);
    EXPECT_FLOAT_EQ(s->value(), 6);

    // A non-interactable slider does not move, but its press and release still report.
    s->SetInteractable(false);
    Swipe(0, at(0), at(900));
    EXPECT_FLOAT_EQ(s->value(), 6);
    // The third press and release of the test: one on the track, one on the handle and this one on
    // the disabled slider.
    EXPECT_EQ(downs, 3);
    EXPECT_EQ(ups, 3);
}

// Adds a text field with its label and placeholder, and a button that gives tests somewhere else
// to click.
class Fields : public Widgets {
  protected:
    Fields() {
        field = Widget<InputField>("Field", {100, 600, 800, 100});
        auto* label = Box("Text", &field->object(), {0, 0, 800, 100});
        field->textComponent = label->AddComponent<Text>();
        auto* ph = Box("Placeholder", &field->object(), {0, 0, 800, 100});
        field->placeholder = ph->AddComponent<Text>();
        other = Widget<Button>("Elsewhere", {100, 100, 300, 100});
        // These recorders subscribe before any handler a test adds. In the test that rewrites the
        // text at the end of editing, the log therefore keeps the text as it was first reported.
        ended = Record<std::string>(field->onEndEdit);
        changed = Record<std::string>(field->onValueChanged);
    }
    InputField* field;
    Button* other;
    std::vector<std::string>*ended, *changed;
};

// The filter looks at what is already in the field as well as at the new character. A minus is
// accepted only at the front of a number and a decimal point only once. A name starts each word
// with a capital, keeps one space between words and one apostrophe, and an e-mail address drops a
// second '@' and repeated dots.
TEST_F(Fields, ContentTypesFilterWhatIsTyped) {
    struct Case {
        InputField::ContentType type;
        const char* typed;
        const char* expect;
    } cases[] = {
        {InputField::ContentType::Standard, "Any text, 1-2!", "Any text, 1-2!"},
        {InputField::ContentType::IntegerNumber, "-12a3-4.5", "-12345"},
        {InputField::ContentType::DecimalNumber, "-3.14.15,9x", "-3.14159"},
        {InputField::ContentType::Alphanumeric, "ab_c 12-3\xC3\xA9", "abc123"},
        {InputField::ContentType::Name, "jOHN  o'neil's smith", "John O'neils Smith"},
        {InputField::ContentType::Name,
         "jos\xC3\xA9 mar\xC3\xAD"
         "a",
         "Jos\xC3\xA9 Mar\xC3\xAD"
         "a"},
        {InputField::ContentType::EmailAddress, "A.b..c@@d.e f+g", "A.b.c@d.ef+g"},
        {InputField::ContentType::Pin, "12ab34", "1234"},
        {InputField::ContentType::Password, "p w\xE2\x82\xAC", "p w\xE2\x82\xAC"},
    };
    for (const auto& c : cases) {
        // The field is emptied before the type changes, so the new filter does not work on the
        // text of the previous case.
        field->SetTextWithoutNotify("");
        field->SetContentType(c.type);
        field->ActivateInputField();
        sim().TypeText(c.typed);
        Frames(1);
        EXPECT_EQ(field->text(), c.expect) << c.typed;
        field->DeactivateInputField();
    }
    // Masked types show one mark per character, whatever its byte length.
    EXPECT_EQ(field->textComponent->text(), "****");
    // Only the display was masked. Changing the type back shows the stored text again.
    field->SetContentType(InputField::ContentType::Standard);
    EXPECT_EQ(field->textComponent->text(), "p w\xE2\x82\xAC");
    // Text set from code goes through the same filter.
    field->SetContentType(InputField::ContentType::IntegerNumber);
    field->SetText("4a2");
    EXPECT_EQ(field->text(), "42");
}

TEST_F(Fields, CharacterLimitBackspaceAndBrokenBytesCountCharacters) {
    // The limit counts characters, not bytes: the four that fit take 1 + 2 + 3 + 4 = 10 bytes. The
    // x is the fifth and is refused, while the stray byte before the euro sign and the unfinished
    // sequence at the end use up no room.
    field->SetCharacterLimit(4);
    Click(field);
    ASSERT_TRUE(field->isFocused());
    // "añ€😀x": 5 characters of 1, 2, 3, 4, 1 bytes; malformed bytes are dropped.
    sim().TypeText("a\xC3\xB1\xFF\xE2\x82\xAC\xF0\x9F\x98\x80x\xC3");
    Frames(1);
    EXPECT_EQ(field->text(), "a\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80");
    // One key press removes the whole four-byte character; cutting a single byte would leave
    // invalid text.
    sim().PressKey(KeyCode::Backspace);
    Frames(1);
    EXPECT_EQ(field->text(), "a\xC3\xB1\xE2\x82\xAC");
    // A backspace character inside typed text deletes like the key. Three characters are left, so
    // the last two deletions meet an empty field and do nothing.
    sim().TypeText("\b\b\b\b\b");  // more deletions than characters
    Frames(1);
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(field->placeholder->enabled());
    sim().TypeText("long text");
    Frames(1);
    EXPECT_EQ(field->text(), "long");
    EXPECT_FALSE(field->placeholder->enabled());
    // Lowering the limit cuts the text.
    field->SetCharacterLimit(2);
    EXPECT_EQ(field->text(), "lo");
}

// Whatever bytes arrive, the text stays valid UTF-8 within the limit and the field keeps working.
TEST_F(Fields, RandomBytesNeverBreakTheField) {
    // Walks the text character by character and counts them on the way. It fails on a stray
    // continuation byte, on a sequence cut short at the end, and on control characters below 0x20.
    // The count is complete only when the result is true.
    auto validUtf8 = [](const std::string& s, std::size_t& chars) {
        chars = 0;
        for (std::size_t i = 0; i < s.size(); ++chars) {
            unsigned char c = s[i];
            // The leading bits give the length: 110 starts two bytes, 1110 three and 11110 four.
            // Anything else, such as a continuation byte in first place, gets 0.
            int len = c < 0x80         ? 1
                      : (c >> 5) == 6  ? 2
                      : (c >> 4) == 14 ? 3
                      : (c >> 3) == 30 ? 4
                                       : 0;
            if (len == 0 || i + len > s.size()) return false;
            for (int k = 1; k < len; ++k)
                if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
            if (len == 1 && c < 0x20) return false;
            i += len;
        }
        return true;
    };
    // A fixed seed makes every run feed the same bytes, so a failing round can be repeated.
    std::mt19937 rng(11);
    field->SetCharacterLimit(12);
    for (auto type : {InputField::ContentType::Standard, InputField::ContentType::Name,
                      InputField::ContentType::EmailAddress, InputField::ContentType::Password}) {
        field->SetContentType(type);
        for (int round = 0; round < 200; ++round) {
            field->ActivateInputField();
            std::string bytes(rng() % 24, '\0');
            for (auto& b : bytes) b = static_cast<char>(rng() % 256);
            // A line break ends editing, as the last lines of this test show, so the input is cut
            // at the first one to keep the round typing.
            if (bytes.find_first_of("\n\r") != std::string::npos)
                bytes.erase(bytes.find_first_of("\n\r"));
            // Hands the bytes straight to the field, with no simulator and no frame. The text is
            // not cleared between rounds, so it builds up and presses against the limit of 12.
            field->ProcessTyping(bytes);
            std::size_t chars = 0;
            ASSERT_TRUE(validUtf8(field->text(), chars)) << round;
            ASSERT_LE(chars, 12u);
            // Makes room now and then; a field that stayed full would refuse all further input and
            // test nothing more.
            if (round % 7 == 0) field->ProcessTyping("\b\b\b");
        }
    }
    field->ProcessTyping("\n");
    EXPECT_FALSE(field->isFocused());
}

TEST_F(Fields, EditingEndsOnEnterOnFocusLossAndOnEscape) {
    Click(field);
    sim().TypeText("Ada@Example.org");
    // Text and Return are queued together. The text has to be taken in before the key ends the
    // edit, otherwise the reported value would be empty.
    sim().PressKey(KeyCode::Return);
    Frames(2);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(*ended, std::vector<std::string>{"Ada@Example.org"});
    EXPECT_EQ(changed->back(), "Ada@Example.org");
    EXPECT_EQ(events().currentSelectedGameObject(), nullptr);

    // Typing while not focused changes nothing.
    sim().TypeText("zzz");
    Frames(1);
    EXPECT_EQ(field->text(), "Ada@Example.org");

    // Pressing elsewhere ends editing; a handler may rewrite the text then.
    subs += field->onEndEdit.Subscribe([this](const std::string& t) {
        std::string lower;
        // The cast is needed because std::tolower is undefined for negative values, which a plain
        // char can hold for non-ASCII bytes.
        for (char c : t) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        field->SetText(lower);
    });
    Click(field);
    sim().TypeText("X");
    Frames(1);
    Click(other);
    EXPECT_FALSE(field->isFocused());
    ASSERT_EQ(ended->size(), 2u);
    // The log shows the text before the handler changed it, the field shows it after. Typing
    // continued at the end of the old text, so the X follows it.
    EXPECT_EQ(ended->back(), "Ada@Example.orgX");
    EXPECT_EQ(field->text(), "ada@example.orgx");

    // Escape gives the edit up: the text it had at focus, and the end of editing is reported.
    Click(field);
    sim().TypeText("123");
    Frames(1);
    sim().PressKey(KeyCode::Escape);
    Frames(2);
    EXPECT_FALSE(field->isFocused());
    EXPECT_TRUE(field->wasCanceled());
    EXPECT_EQ(field->text(), "ada@example.orgx");
    // A cancelled edit is still reported, so handlers that must tell the two apart need
    // wasCanceled.
    EXPECT_EQ(ended->size(), 3u);

    // A non-interactable field takes no focus; deactivating its object ends editing.
    Click(field);
    ASSERT_TRUE(field->isFocused());
    field->object().SetActive(false);
    // Checked without running a frame: switching the object off ends the edit, and reports it, at
    // once.
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended->size(), 4u);
    field->object().SetActive(true);
    field->SetInteractable(false);
    Click(field);
    EXPECT_FALSE(field->isFocused());
}

TEST_F(Fields, PressingAnotherFieldMovesTheFocus) {
    auto* second = Widget<InputField>("Second", {100, 300, 800, 100});
    auto* secondEnded = Record<std::string>(second->onEndEdit);
    Click(field);
    sim().TypeText("first");
    Frames(1);
    Click(second);
    EXPECT_FALSE(field->isFocused());
    EXPECT_TRUE(second->isFocused());
    // The first field reports its end before the second takes any typing, and exactly once.
    EXPECT_EQ(*ended, std::vector<std::string>{"first"});
    EXPECT_EQ(events().currentSelectedGameObject(), &second->object());
    sim().TypeText("second");
    Frames(1);
    EXPECT_EQ(field->text(), "first");
    EXPECT_EQ(second->text(), "second");
    // Pressing empty screen ends the edit as well.
    Click(Vector2{1270, 710});
    // The click at (1270, 710) is canvas point (1905, 1065), outside both fields, which end at x
    // 900.
    EXPECT_FALSE(second->isFocused());
    EXPECT_EQ(*secondEnded, std::vector<std::string>{"second"});
    EXPECT_EQ(events().currentSelectedGameObject(), nullptr);
}

TEST_F(Widgets, EventTriggerReportsPressReleaseAndClick) {
    auto* o = Box("Area", nullptr, {0, 0, 300, 300});
    // The image gives the area a graphic for the pointer to hit.
    o->AddComponent<Image>();
    auto* trigger = o->AddComponent<EventTrigger>();
    std::vector<std::string> seen;
    subs +=
        trigger->pointerDown.Subscribe([&](const PointerEventData&) { seen.push_back("down"); });
    subs += trigger->pointerUp.Subscribe([&](const PointerEventData&) { seen.push_back("up"); });
    subs +=
        trigger->pointerClick.Subscribe([&](const PointerEventData&) { seen.push_back("click"); });
    subs += trigger->beginDrag.Subscribe([&](const PointerEventData&) { seen.push_back("begin"); });
    subs += trigger->endDrag.Subscribe([&](const PointerEventData&) { seen.push_back("end"); });
    Click(trigger);
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "up", "click"}));
    seen.clear();
    Swipe(0, {20, 20}, {150, 20});
    // The area is 300 units wide, 200 pixels, so the finger is lifted at 150 still inside it. The
    // click is therefore reported although a drag took place, between the release and the end of
    // the drag.
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "begin", "up", "click", "end"}));
}

TEST_F(Widgets, DropdownOpensChoosesAndCloses) {
    auto* dd = Widget<Dropdown>("Menu", {100, 800, 400, 80});
    auto* caption = Box("Label", &dd->object(), {0, 0, 400, 80});
    dd->captionText = caption->AddComponent<Text>();
    dd->AddOptions({"Home", "Profile", "Logout"});
    dd->RefreshShownValue();
    auto* values = Record<int>(dd->onValueChanged);
    EXPECT_EQ(dd->captionText->text(), "Home");

    Click(dd);
    ASSERT_TRUE(dd->IsExpanded());
    // List items are named by their index, counted from zero, and their text. The third option is
    // therefore item 2, the same number the value takes below.
    SceneObject* item = dd->listObject()->FindChild("Item 2: Logout");
    // Fatal, because the item is dereferenced next.
    ASSERT_NE(item, nullptr);
    Click(item->GetComponent<RectTransform>());
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_EQ(dd->value(), 2);
    EXPECT_EQ(*values, std::vector<int>{2});
    EXPECT_EQ(dd->captionText->text(), "Logout");
    // The chosen list is closed at once, but its object is only expected to be gone after a
    // further frame.
    Frames(1);
    EXPECT_EQ(canvasObject->FindChild("Dropdown List"), nullptr);

    // A press outside the open list closes it without a choice.
    Click(dd);
    ASSERT_TRUE(dd->IsExpanded());
    // Canvas point (1800, 150), far to the right of a menu that spans x 100 to 500.
    Click(Vector2{1200, 100});
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_EQ(values->size(), 1u);

    // Values stay within the options; without notify is silent; closing from code works.
    dd->SetValue(99);
    // 99 is cut to the last index, 2, which is the value already held. Nothing changed, so the
    // count of reports checked below is still one.
    EXPECT_EQ(dd->value(), 2);
    dd->SetValueWithoutNotify(1);
    EXPECT_EQ(dd->value(), 1);
    EXPECT_EQ(dd->captionText->text(), "Profile");
    EXPECT_EQ(values->size(), 1u);
    dd->Show();
    dd->Hide();
    EXPECT_FALSE(dd->IsExpanded());
    dd->SetInteractable(false);
    Click(dd);
    EXPECT_FALSE(dd->IsExpanded());
    dd->ClearOptions();
    // With no options left the value falls back to 0 and the caption is blank, so 0 alone does not
    // prove that there is an option to read.
    EXPECT_EQ(dd->value(), 0);
    EXPECT_EQ(dd->captionText->text(), "");
}

}  // namespace
