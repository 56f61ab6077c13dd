// A drop-down: a caption showing the chosen option and, while open, a list of the options laid
// over the canvas. The list is a plain object tree ("Dropdown List" with "Item <i>: <text>"
// children, each a button-like item with an Image and a Text), so automated clicks reach an item
// by name or position like any widget; a press outside the list (on the full-screen "Blocker"
// below it) closes it.
#pragma once
#include <string>
#include <vector>

#include "engine/event/event.h"
#include "engine/ui/selectable.h"

namespace trephine {

class Dropdown : public Selectable, public IPointerClickHandler {
  public:
    struct OptionData {
        std::string text;
        std::string image;  // picture name, may be empty
    };

    // Fields
    Text* captionText = nullptr;  // shows the chosen option's text
    // Colours of the open list: its background, the chosen row, and the rows' text.
    Color listColor = Color::white();
    Color chosenItemColor{0.85f, 0.85f, 0.85f, 1};
    Color itemTextColor{0.10f, 0.12f, 0.16f, 1};
    Image* captionImage = nullptr;
    const std::vector<OptionData>& options() const { return options_; }
    void SetOptions(std::vector<OptionData> options);
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();
    // The chosen option's index, kept within the options (0 when there are none).
    int value() const { return value_; }
    void SetValue(int v) { Set(v, true); }
    void SetValueWithoutNotify(int v) { Set(v, false); }
    Event<int> onValueChanged;
    float itemHeight = 0;  // height of a list item in canvas units; 0: the drop-down's own height

    void RefreshShownValue();
    void Show();  // opens the list (when interactable)
    void Hide();
    bool IsExpanded() const { return static_cast<bool>(list_); }
    SceneObject* listObject() const { return list_.get(); }

    void Awake() override { RefreshShownValue(); }
    void Start() override { RefreshShownValue(); }  // the builder may set the caption after Awake
    void OnPointerClick(PointerEventData&) override;
    void OnDisable() override;
    void OnDestroy() override { Hide(); }

    // Called by the list's items and blocker.
    void OnItemChosen(int index);

  private:
    void Set(int v, bool notify);
    int Clamp(int v) const;

    std::vector<OptionData> options_;
    int value_ = 0;
    Ref<SceneObject> list_, blocker_;
};

// One row of an open drop-down list.
class DropdownItem : public Component, public IPointerClickHandler {
  public:
    Dropdown* owner = nullptr;
    int index = 0;
    void OnPointerClick(PointerEventData&) override {
        if (owner) owner->OnItemChosen(index);
    }
};

// The full-screen catcher below an open list: a press on it closes the list.
class DropdownBlocker : public Component, public IPointerClickHandler {
  public:
    Dropdown* owner = nullptr;
    void OnPointerClick(PointerEventData&) override {
        if (owner) owner->Hide();
    }
};

}  // namespace trephine
