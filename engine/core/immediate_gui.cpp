#include "engine/core/immediate_gui.h"

namespace trephine {

namespace {
// The list keeps its capacity from frame to frame, so steady labels allocate nothing new.
std::vector<GuiLabel>& List() {
    static std::vector<GuiLabel> labels;
    return labels;
}
std::size_t g_count = 0;
}  // namespace

void GUI::BeginFrame() { g_count = 0; }

void GUI::Label(const GuiLabel& label) {
    auto& list = List();
    if (g_count < list.size()) {
        GuiLabel& slot = list[g_count];
        slot.rect = label.rect;
        slot.text.assign(label.text);
        slot.fontSize = label.fontSize;
        slot.color = label.color;
        slot.alignment = label.alignment;
    } else {
        list.push_back(label);
    }
    ++g_count;
}

const std::vector<GuiLabel>& GUI::Labels() {
    auto& list = List();
    if (list.size() > g_count) list.resize(g_count);
    return list;
}

}  // namespace trephine
