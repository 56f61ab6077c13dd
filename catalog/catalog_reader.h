// Reader of the catalog's XML resources: the catalog file of craniotomies, regions of interest and
// patient positions, and one marker file per 3D animation. Text in, records out; every fault is a
// message, never an exception, and stops the reading with the records read before it kept.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/data_types.h"
#include "engine/resources/resources.h"

namespace trephine {

// Everything the catalog service loads, in file order.
struct CatalogData {
    std::vector<std::unique_ptr<DataType>> Rois;
    std::vector<std::unique_ptr<DataType>> Craniotomies;
    std::vector<std::unique_ptr<DataType>> Positions;
    std::vector<AnimationData> Animations;
    std::vector<std::string> animationResources;  // the resource each animation was read from
};

namespace CatalogReader {

inline constexpr const char* kCatalogResource = "XML_Files/NS_Craniotomies";
inline constexpr const char* kAnimationFolder = "XML_Files/NS_Craniotomies_Animations";

// Appends every "Craniotomy", then every "ROI", then every "Position" element of the catalog text
// (document order, any depth). On the first fault returns its message; the records appended
// before it stay.
std::optional<std::string> ReadCatalog(std::string_view text, CatalogData& out);

// Reads the marker file of the resource resourceName (its name after the last "_" names the
// animation) into out. A fault gives its message and out is not to be used.
std::optional<std::string> ReadAnimation(std::string_view resourceName, std::string_view text,
                                         AnimationData& out);

// Name of the animation a marker resource defines: the piece after its last "_".
std::string AnimationNameOf(std::string_view resourceName);

// The whole loading as the service does it: the catalog, then each animation file in the given
// order. The first fault stops everything after it, later files included.
std::optional<std::string> Load(std::string_view catalogText,
                                const std::vector<TextResource>& animationFiles, CatalogData& out);

struct LoadReport {
    bool catalogFound = false;         // without the catalog resource nothing is loaded
    std::optional<std::string> error;  // the fault that stopped the loading
};
// Load() on the resources under the current resource root.
LoadReport LoadResources(CatalogData& out);

}  // namespace CatalogReader
}  // namespace trephine
