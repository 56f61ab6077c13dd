// The loaded catalog as one JSON object (the `trephine catalog` command): arrays "craniotomies",
// "rois", "positions" and "animations", each record with its fields under their own names.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "catalog/data_types.h"

namespace trephine {

class DataService;

std::string CatalogToJson(const DataService& service);
std::string CatalogToJson(const std::vector<std::unique_ptr<DataType>>& craniotomies,
                          const std::vector<std::unique_ptr<DataType>>& rois,
                          const std::vector<std::unique_ptr<DataType>>& positions,
                          const std::vector<AnimationData>& animations);

}  // namespace trephine
