// Material properties.
#include "engine/render/material.h"

namespace trephine {

Material::Material(std::string name_, Color color, RenderMode mode)
    : name(std::move(name_)), renderMode(mode), mainColor_(color) {}

// These names bypass colors_, so every material has them and the two cannot drift apart.
bool Material::IsMainColor(const std::string& property) {
    return property == "_BaseColor" || property == "_Color";
}

bool Material::HasColor(const std::string& property) const {
    return IsMainColor(property) || colors_.count(property) != 0;
}

Color Material::GetColor(const std::string& property) const {
    if (IsMainColor(property)) return mainColor_;
    // Using find rather than operator[] keeps a read from adding an entry, which would make
    // HasColor true.
    auto it = colors_.find(property);
    return it == colors_.end() ? Color::white() : it->second;
}

void Material::SetColor(const std::string& property, Color value) {
    if (IsMainColor(property))
        mainColor_ = value;
    else
        colors_[property] = value;
}

// A stored 0 is returned as 0; the fallback serves only a name that was not set.
float Material::GetFloat(const std::string& property, float fallback) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? fallback : it->second;
}

std::shared_ptr<Material> Material::Clone(std::string newName) const {
    // The copy constructor duplicates both property maps, so later changes to the copy leave this
    // material alone.
    auto copy = std::make_shared<Material>(*this);
    copy->name = std::move(newName);
    return copy;
}

}  // namespace trephine
