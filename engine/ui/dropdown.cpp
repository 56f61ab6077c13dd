// Dropdown: value bookkeeping, caption, and the option list built on demand under the canvas.
#include "engine/ui/dropdown.h"

#include "engine/scene/scene.h"
#include "engine/ui/ui_system.h"

namespace trephine {

int Dropdown::Clamp(int v) const {
    // With no options the upper bound would be -1, so 0 stands in. An index of 0 therefore does
    // not prove that an option exists.
    if (options_.empty()) return 0;
    return Mathf::Clamp(v, 0, static_cast<int>(options_.size()) - 1);
}

void Dropdown::Set(int v, bool notify) {
    int c = Clamp(v);
    // Compared after clamping: with three options and value 2, setting 9 changes nothing and
    // raises no event.
    if (c == value_) return;
    value_ = c;
    RefreshShownValue();
    if (notify) onValueChanged.Raise(value_);
}

void Dropdown::SetOptions(std::vector<OptionData> options) {
    options_ = std::move(options);
    // A shorter list can move the selection without raising onValueChanged: value 4 becomes 1 when
    // only two options remain.
    value_ = Clamp(value_);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const auto& t : texts) options_.push_back({t, {}});
    // Needed because the first option added to an empty list becomes the chosen one at index 0.
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options_.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    // The empty check guards the indexing, which otherwise relies on value_ having been clamped to
    // the current options.
    const OptionData* o = options_.empty() ? nullptr : &options_[value_];
    if (captionText) captionText->SetText(o ? o->text : std::string());
    if (captionImage) {
        captionImage->sprite = o ? o->image : std::string();
        captionImage->SetEnabled(o && !o->image.empty());
    }
}

void Dropdown::OnPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    if (IsExpanded())
        Hide();
    else
        Show();
}

void Dropdown::Show() {
    if (IsExpanded() || !isActiveAndEnabled() || !IsInteractable() || options_.empty()) return;
    auto* rt = GetComponent<RectTransform>();
    Canvas* canvas = rt ? rt->canvas() : nullptr;
    if (!canvas) return;
    SceneObject& root = canvas->object();
    Rect me = rt->canvasRect();
    Vector2 size = canvas->canvasSize();
    float rowH = itemHeight > 0 ? itemHeight : me.height;

    // The blocker covers the screen below the list and closes it when pressed.
    SceneObject* blocker = CreateObject("Blocker", &root);
    auto* brt = blocker->AddComponent<RectTransform>();
    brt->Stretch();
    auto* bimg = blocker->AddComponent<Image>();
    bimg->SetColor(Color::clear());
    blocker->AddComponent<DropdownBlocker>()->owner = this;

    SceneObject* list = CreateObject("Dropdown List", &root);
    auto* lrt = list->AddComponent<RectTransform>();
    float listH = rowH * static_cast<float>(options_.size());
    // Below the drop-down, or above it when the screen has no room below.
    float top = me.y;
    // Here y grows upwards. With the drop-down from y 50 to 80 and a list 120 high, 50 - 120 is
    // below 0, so if the canvas is at least 200 high the top becomes 200 and the list spans 80 to
    // 200. If neither side has room it stays below.
    if (top - listH < 0 && me.yMax() + listH <= size.y) top = me.yMax() + listH;
    lrt->SetFixed({0, 0}, {me.x, top}, {me.width, listH}, {0, 1});
    list->AddComponent<Image>()->SetColor(listColor);
    for (std::size_t i = 0; i < options_.size(); ++i) {
        SceneObject* item =
            CreateObject("Item " + std::to_string(i) + ": " + options_[i].text, list);
        auto* irt = item->AddComponent<RectTransform>();
        // Rows are offset downwards from the list's top edge: with rows 30 high, row 2 sits at
        // -60.
        irt->SetFixed({0, 1}, {0, -rowH * static_cast<float>(i)}, {me.width, rowH}, {0, 1});
        auto* img = item->AddComponent<Image>();
        img->SetColor(static_cast<int>(i) == value_ ? chosenItemColor : listColor);
        auto* di = item->AddComponent<DropdownItem>();
        di->owner = this;
        di->index = static_cast<int>(i);
        SceneObject* label = CreateObject("Item Label", item);
        label->AddComponent<RectTransform>()->Stretch(10, 0, 10, 0);
        auto* t = label->AddComponent<Text>();
        t->SetText(options_[i].text);
        t->alignment = TextAnchor::MiddleLeft;
        // Keeps the label from taking the pointer, so a press reaches the row behind it.
        t->SetRaycastTarget(false);
        // The list's own text colour: the caption's may be light text on a dark bar.
        t->SetColor(itemTextColor);
        if (captionText) t->SetFontSize(captionText->fontSize());
    }
    blocker_ = blocker;
    list_ = list;
}

void Dropdown::Hide() {
    // Deactivated at once so pointers stop reaching it; destroyed at the end of the frame.
    for (Ref<SceneObject>* r : {&list_, &blocker_}) {
        if (SceneObject* o = r->get()) {
            o->SetActive(false);
            // Destroy goes through the current engine, so it is skipped when there is none, as can
            // happen during shutdown. Clearing the reference afterwards makes a second Hide
            // harmless.
            if (Engine::CurrentOrNull()) Destroy(o);
        }
        *r = nullptr;
    }
}

void Dropdown::OnItemChosen(int index) {
    SetValue(index);
    // Closes the list even when the pick leaves the value as it was.
    Hide();
}

void Dropdown::OnDisable() {
    // The list and blocker are children of the canvas object, not of this one, so they would stay
    // on screen if they were not closed here.
    Hide();
    Selectable::OnDisable();
}

}  // namespace trephine
