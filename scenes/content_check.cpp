#include "scenes/content_check.h"

#include <algorithm>
#include <sstream>

#include "catalog/catalog_reader.h"
#include "catalog/content_check.h"
#include "engine/resources/resources.h"
#include "catalog/data_types.h"
#include "scenes/models/model_check.h"
#include "scenes/scenes.h"

namespace trephine {

namespace {

// What the craniotomy steps look up in the models for each catalog craniotomy: its flap, skin
// area, bones, deformable structure, operation-field template, cameras and marker hotspots.
void CheckModels(const ContentCheckContext& context, std::vector<std::string>& problems) {
    std::vector<models::CraniotomyModelRequest> requests;
    for (const auto& record : context.catalog.Craniotomies) {
        const auto* c = dynamic_cast<const Craniotomy*>(record.get());
        if (!c) continue;
        models::CraniotomyModelRequest r;
        r.name = c->name;
        r.bonesToHide = c->BonesToHide;
        r.deformStructure = c->deformToDisable;
        std::string key = models::CraniotomyKey(c->name);
        // The steps take the last animation of that name, as the loader lists them.
        for (const auto& a : context.catalog.Animations) {
            if (a.Name != key) continue;
            r.hotspots.clear();
            r.lastMarkerTime = 0;
            for (const auto* list : {&a.openingValues, &a.closingValues})
                for (const auto& m : *list) {
                    r.hotspots.push_back(m.objectToInteract);
                    r.lastMarkerTime = std::max(r.lastMarkerTime, m.time);
                }
        }
        requests.push_back(std::move(r));
    }
    for (auto& line : models::CheckCraniotomyModels(requests)) problems.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> CheckContent(const std::string& contentDir) {
    RegisterAllScenes();  // the templates the models check instantiates
    int id = AddContentCheck(CheckModels);
    std::vector<std::string> problems = CheckCatalogContent(contentDir);
    RemoveContentCheck(id);
    return problems;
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
