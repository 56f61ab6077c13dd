// Fuzzes the animation marker reader: the bytes up to the first NUL name the resource, the rest is
// the marker file; whatever loads is exported and checked.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catalog/catalog_json.h"
#include "catalog/catalog_reader.h"
#include "catalog/content_check.h"

using namespace trephine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view name = "NS_Pterional", text = input;
    if (std::size_t nul = input.find('\0'); nul != std::string_view::npos && nul < 64) {
        name = input.substr(0, nul);
        text = input.substr(nul + 1);
    }
    CatalogData catalog;
    AnimationData animation;
    if (!CatalogReader::ReadAnimation(name, text, animation)) {
        catalog.Animations.push_back(std::move(animation));
        catalog.animationResources.push_back(std::string(name));
    }
    CatalogToJson(catalog.Craniotomies, catalog.Rois, catalog.Positions, catalog.Animations);
    std::vector<std::string> problems;
    CheckCatalog(catalog, problems);
    return 0;
}
