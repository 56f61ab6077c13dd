// Checks of the authored catalog. The rules mirror how the app reads the data: the ROI step reads
// AllowedROIs entries as ROI IDs while starting a lesson reads them as list positions, so IDs must
// equal positions; the operation-field steps look the animation up by the craniotomy's key (its
// name without blanks), take the last one of that name, stop at its markers in order and need two
// opening and one closing marker.
#include "catalog/content_check.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace trephine {

namespace {

struct AddedCheck {
    int id;
    ContentCheck check;
};
// A function-local static is built on first use, so a check can be registered during another
// file's static initialization without depending on the order.
std::vector<AddedCheck>& AddedChecks() {
    static std::vector<AddedCheck> checks;
    return checks;
}

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// Marker times are authored as frame numbers; messages speak in frames.
std::string Frame(float seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", seconds * 25.0f);
    return buf;
}

// Removes spaces only; tabs and other characters stay. "Far Lateral" becomes "FarLateral", which
// is compared exactly with the animation names.
std::string KeyOf(const std::string& name) {
    std::string key = name;
    std::erase(key, ' ');
    return key;
}

// Compares each ID with its index. A single gap is reported for every record after it: IDs 0, 2, 3
// give two problems, for positions 1 and 2.
void CheckIds(const std::vector<std::unique_ptr<DataType>>& list, const char* element,
              std::vector<std::string>& problems) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i]->ID == static_cast<std::int32_t>(i)) continue;
        problems.push_back(std::string(CatalogReader::kCatalogResource) + ": " + element + " " +
                           Quoted(list[i]->name) + " has ID " + std::to_string(list[i]->ID) +
                           " where " + std::to_string(i) +
                           " is expected (IDs run 0, 1, 2, ... in document order)");
    }
}

// Entries are checked as 0-based positions: with 5 ROIs, 0 to 4 pass and 5 is reported. Since
// CheckIds requires IDs to equal positions, the same test covers both ways of reading an entry.
void CheckAllowed(const Craniotomy& c, const std::vector<int>& allowed, const char* attribute,
                  std::size_t listSize, const char* listName, std::vector<std::string>& problems) {
    for (int entry : allowed) {
        if (entry >= 0 && static_cast<std::size_t>(entry) < listSize) continue;
        // The empty list has its own wording because listSize - 1 would wrap round to a huge
        // number.
        std::string range =
            listSize == 0 ? "which is empty" : "0 to " + std::to_string(listSize - 1);
        problems.push_back(std::string(CatalogReader::kCatalogResource) + ": Craniotomy " +
                           Quoted(c.name) + ": " + attribute + " entry " + std::to_string(entry) +
                           " is outside the " + listName + " list (" + range + ")");
    }
}

void CheckMarkers(const std::string& resource, const AnimationData& a,
                  std::vector<std::string>& problems) {
    const std::string where = resource + ": animation " + Quoted(a.Name);
    if (a.openingValues.size() < 2)
        problems.push_back(where + " has " + std::to_string(a.openingValues.size()) +
                           " opening marker(s) (TimeMarker); at least 2 are needed");
    if (a.closingValues.empty())
        problems.push_back(where + " has no closing marker (CL_TimeMarker); at least 1 is needed");

    // Compares neighbours only, in file order. Equal times count as a problem too: frames 0, 50,
    // 50 report marker 3. Markers are numbered from 1 in the messages.
    auto inOrder = [&](const std::vector<AnimationValue>& markers, const char* element) {
        for (std::size_t i = 0; i < markers.size(); ++i) {
            const AnimationValue& m = markers[i];
            std::string marker = std::string(element) + " " + std::to_string(i + 1) + " " +
                                 Quoted(m.title) + " (frame " + Frame(m.time) + ")";
            // Testing the first marker is enough: a later one before frame 0 means that either the
            // first is negative as well or the order is broken, and both are reported.
            if (i == 0 && m.time < 0)
                problems.push_back(where + ": " + marker + " is before frame 0");
            if (i > 0 && m.time <= markers[i - 1].time)
                problems.push_back(where + ": " + marker +
                                   " is not after the marker before it (frame " +
                                   Frame(markers[i - 1].time) + ")");
        }
    };
    inOrder(a.openingValues, "TimeMarker");
    inOrder(a.closingValues, "CL_TimeMarker");

    // The opening phase ends at the first closing marker; an opening marker there or later is
    // never reached.
    if (a.closingValues.empty()) return;
    // The first closing marker in file order, not the earliest in time. Reading it needs the
    // empty-list return above. With a boundary at frame 100, an opening marker at 99 passes and
    // one at 100 is reported.
    const float boundary = a.closingValues.front().time;
    for (std::size_t i = 0; i < a.openingValues.size(); ++i) {
        const AnimationValue& m = a.openingValues[i];
        if (m.time < boundary) continue;
        problems.push_back(where + ": TimeMarker " + std::to_string(i + 1) + " " + Quoted(m.title) +
                           " (frame " + Frame(m.time) +
                           ") is not before the first closing marker (frame " + Frame(boundary) +
                           "), so the opening phase never reaches it");
    }
}

void CheckAnimations(const CatalogData& catalog, std::vector<std::string>& problems) {
    // Catalog data put together without the loader may have fewer resource names than animations;
    // the folder name then stands in for the file.
    auto resourceOf = [&](std::size_t i) {
        return i < catalog.animationResources.size() ? catalog.animationResources[i]
                                                     : std::string(CatalogReader::kAnimationFolder);
    };
    std::map<std::string, std::vector<std::size_t>> byName;
    for (std::size_t i = 0; i < catalog.Animations.size(); ++i) {
        CheckMarkers(resourceOf(i), catalog.Animations[i], problems);
        // Indexes are added in loading order, so the last in each list is the one
        // DataService::FindAnimation returns. That is what the message below relies on.
        byName[catalog.Animations[i].Name].push_back(i);
    }
    for (const auto& [name, files] : byName) {
        if (files.size() < 2) continue;
        std::string list;
        for (std::size_t i : files) list += (list.empty() ? "" : ", ") + resourceOf(i);
        problems.push_back(std::string(CatalogReader::kAnimationFolder) + ": animation " +
                           Quoted(name) + " is defined by " + list + "; only the last is used");
    }
    // Works on names alone, so the base record is enough. If loading stopped before the animation
    // files, byName is empty and each craniotomy that was read is reported here as well.
    for (const auto& record : catalog.Craniotomies) {
        std::string key = KeyOf(record->name);
        if (byName.count(key)) continue;
        problems.push_back(std::string(CatalogReader::kCatalogResource) + ": Craniotomy " +
                           Quoted(record->name) + " has no animation " + Quoted(key) +
                           " (a marker file in " + CatalogReader::kAnimationFolder + " named " +
                           Quoted(key) + " or ending in " + Quoted("_" + key) + ")");
    }
}

}  // namespace

// Ids start at 1 and are not reused after a removal, so an old id cannot remove a newer check.
int AddContentCheck(ContentCheck check) {
    static int nextId = 0;
    AddedChecks().push_back({++nextId, std::move(check)});
    return nextId;
}

void RemoveContentCheck(int id) {
    // An id that is not registered changes nothing.
    std::erase_if(AddedChecks(), [id](const AddedCheck& c) { return c.id == id; });
}

// Appends to problems without clearing it, which lets the caller put loader faults first and added
// checks last.
void CheckCatalog(const CatalogData& catalog, std::vector<std::string>& problems) {
    if (catalog.Craniotomies.empty())
        problems.push_back(std::string(CatalogReader::kCatalogResource) +
                           ": the catalog has no craniotomies");
    CheckIds(catalog.Craniotomies, "Craniotomy", problems);
    CheckIds(catalog.Rois, "ROI", problems);
    CheckIds(catalog.Positions, "Position", problems);
    for (const auto& record : catalog.Craniotomies) {
        // The list holds base pointers, while the allowed lists exist only on Craniotomy; a record
        // of another type is passed over.
        const auto* c = dynamic_cast<const Craniotomy*>(record.get());
        if (!c) continue;
        CheckAllowed(*c, c->AllowedRois, "AllowedROIs", catalog.Rois.size(), "ROI", problems);
        CheckAllowed(*c, c->AllowedPositions, "AllowedPositions", catalog.Positions.size(),
                     "position", problems);
    }
    CheckAnimations(catalog, problems);
}

std::vector<std::string> CheckCatalogContent(const std::string& contentDir) {
    // The checks read through the resource loader, as the app does; the caller's root comes back.
    struct RootScope {
        // The member initializer runs before the constructor body, so the old root is saved before
        // SetRoot replaces it. The destructor restores it on every way out, exceptions included.
        std::string previous = Resources::Root();
        explicit RootScope(const std::string& dir) { Resources::SetRoot(dir); }
        ~RootScope() { Resources::SetRoot(previous); }
    } root(contentDir);
    CatalogData catalog;
    CatalogReader::LoadReport report = CatalogReader::LoadResources(catalog);

    std::vector<std::string> problems;
    if (!report.catalogFound) {
        problems.push_back(std::string(CatalogReader::kCatalogResource) +
                           ": the catalog resource is missing, so nothing loads");
    } else {
        // The records read before the fault are still checked below, so one stopped load can bring
        // further problems that follow from the missing records.
        if (report.error)
            problems.push_back(
                *report.error +
                " (loading stops here: later records and animation files are missing)");
        CheckCatalog(catalog, problems);
    }
    // Holds a reference to the local catalog, so a check must not keep the context after it
    // returns.
    ContentCheckContext context{contentDir, catalog, report.catalogFound};
    // Runs even when the catalog is missing, so a check has to look at catalogFound itself. The
    // list is being iterated, so a check must not add or remove checks; contentDir is still the
    // resource root here.
    for (const AddedCheck& added : AddedChecks()) added.check(context, problems);
    return problems;
}

}  // namespace trephine
