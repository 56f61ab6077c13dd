// The content check (`trephine content-check`): what the catalog loader requires of the authored
// resources and what the scenes rely on, one clear line per problem. Later features add their own
// checks with AddContentCheck; each runs on the same loaded catalog.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "catalog/catalog_reader.h"

namespace trephine {

struct ContentCheckContext {
    std::string contentDir;      // the folder checked (the resource root while checks run)
    const CatalogData& catalog;  // what the catalog service would load from it
    bool catalogFound = false;
};
using ContentCheck =
    std::function<void(const ContentCheckContext& context, std::vector<std::string>& problems)>;

// Registers a check that CheckCatalogContent runs after the catalog's own, in registration order;
// the number given back removes it again.
int AddContentCheck(ContentCheck check);
void RemoveContentCheck(int id);

// Loads the catalog under contentDir as the service does and checks it: loader faults, IDs that do
// not run 0, 1, 2, ... in document order, allowed lists pointing outside their list, craniotomies
// without their animation, animations without the markers the steps need or with markers out of
// time order. The resource root is restored afterwards. No problems: an empty list.
std::vector<std::string> CheckCatalogContent(const std::string& contentDir);

// The catalog's own checks on loaded data (no resources read).
void CheckCatalog(const CatalogData& catalog, std::vector<std::string>& problems);

}  // namespace trephine
