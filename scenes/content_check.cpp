#include "scenes/content_check.h"

#include <sstream>

#include "catalog/catalog_reader.h"
#include "catalog/content_check.h"
#include "engine/resources/resources.h"
#include "scenes/scenes.h"

namespace trephine {

std::vector<std::string> CheckContent(const std::string& contentDir) {
    // The scenes add their own checks (templates, scene objects) when they register.
    RegisterAllScenes();
    return CheckCatalogContent(contentDir);
}

std::string ContentSummary(const std::string& contentDir) {
    std::string previous = Resources::Root();
    Resources::SetRoot(contentDir);
    CatalogData data;
    CatalogReader::LoadResources(data);
    Resources::SetRoot(previous);
    std::ostringstream out;
    out << "content ok: " << data.Craniotomies.size() << " craniotomies, " << data.Rois.size() << " regions of interest, "
        << data.Positions.size() << " positions, " << data.Animations.size() << " animation marker files in "
        << contentDir;
    return out.str();
}

}  // namespace trephine
