// The catalog and session service: loading, lookups and session operations.
#include "catalog/data_service.h"

#include "catalog/catalog_reader.h"
#include "catalog/text_format.h"
#include "engine/core/log.h"

namespace trephine {

void DataService::Awake() {
    ClaimInstance();
    LoadData();
}

// Appends to the service's lists, so loading twice without ClearData doubles the records and
// positions no longer match IDs. Records read before a fault are kept, and the fault is only
// logged. Moving the unique_ptrs leaves each record at its address.
void DataService::LoadData() {
    CatalogData data;
    CatalogReader::LoadReport report = CatalogReader::LoadResources(data);
    for (auto& r : data.Rois) Rois.push_back(std::move(r));
    for (auto& c : data.Craniotomies) Craniotomies.push_back(std::move(c));
    for (auto& p : data.Positions) Positions.push_back(std::move(p));
    for (auto& a : data.Animations) Animations.push_back(std::move(a));
    if (report.error) Log::Error("catalog loading stopped: " + *report.error);
}

const DataService::RecordList* DataService::GetAList(DataType::Genre genre) const {
    switch (genre) {
        case DataType::Genre::Roi:
            return &Rois;
        case DataType::Genre::Craniotomy:
            return &Craniotomies;
        case DataType::Genre::Position:
            return &Positions;
    }
    // Reached only by a value that is none of the three genres; GetSpecificType turns this null
    // into "not found".
    return nullptr;
}

// A linear search with an exact, case-sensitive match in which the first of several equal names
// wins. The record stays owned by the service, so the pointer is good only until ClearData.
DataType* DataService::GetSpecificType(std::string_view searchName, DataType::Genre genre) const {
    const RecordList* list = GetAList(genre);
    if (!list) return nullptr;
    for (const auto& record : *list)
        if (record->name == searchName) return record.get();
    return nullptr;
}

Craniotomy* DataService::GetACraniotomy(std::string_view name) const {
    // A null from the search passes through dynamic_cast as null, so an unknown name needs no test
    // of its own.
    return dynamic_cast<Craniotomy*>(GetSpecificType(name, DataType::Genre::Craniotomy));
}

Roi* DataService::GetSpecificCastedROi(DataType* type) {
    return dynamic_cast<Roi*>(type);
}

// Searches from the back so that the last animation of a name wins: of two called "Pterional", the
// one loaded later is returned. The pointer refers into Animations and must not be kept across a
// change to that list.
const AnimationData* DataService::FindAnimation(std::string_view name) const {
    for (auto it = Animations.rbegin(); it != Animations.rend(); ++it)
        if (it->Name == name) return &*it;
    return nullptr;
}

std::string DataService::FormatString(std::string_view InputString, bool RemoveWords,
                                      bool RemoveNumbers, bool FormatCamelCase) {
    return TextFormat::FormatString(InputString, RemoveWords, RemoveNumbers, FormatCamelCase);
}
std::optional<std::vector<int>> DataService::ParseStringIntToList(std::string_view inputString) {
    return TextFormat::ParseStringIntToList(inputString);
}
std::vector<std::string> DataService::ParseStringToStringList(std::string_view inputstring) {
    return TextFormat::ParseStringToStringList(inputstring);
}
std::optional<Vector3> DataService::ParseStringToVector(std::string_view inputString) {
    return TextFormat::ParseStringToVector(inputString);
}
float DataService::ConvertAngle(float InputAngle) {
    return TextFormat::ConvertAngle(InputAngle);
}

void DataService::SaveUserSelection(DataType* selection) {
    currentSession.Store(selection);
}

void DataService::ChangeSide(bool Value) {
    currentSession.currentCraniotomySide =
        Value ? Session::CraniotomySide::Left : Session::CraniotomySide::Right;
}

// An unknown name leaves the current craniotomy in place. ROI, position and side are not touched
// here; InitCraniotomy is the one that sets them along with it.
void DataService::SetCraniotomy(std::string_view newName) {
    if (DataType* found = GetSpecificType(newName, DataType::Genre::Craniotomy))
        currentSession.Craniotomy = found;
}

void DataService::InitCraniotomy(std::string_view craniotomy) {
    // Looked up before anything is assigned, so an unknown name cannot leave the session half
    // changed.
    Craniotomy* chosen = GetACraniotomy(craniotomy);
    if (!chosen) {
        Log::Error("InitCraniotomy: no craniotomy \"" + std::string(craniotomy) +
                   "\" in the catalog; the session is unchanged");
        return;
    }
    // The first allowed entry of each list is a 0-based position in the catalog's list.
    auto firstOf = [&](const std::vector<int>& allowed, const RecordList& list,
                       const char* what) -> DataType* {
        // The tests run in this order because front() needs a non-empty list. With AllowedROIs
        // "3,1" and 5 ROIs the result is Rois[3]; with 3 ROIs it logs "entry 3 of 3" and gives
        // null. Later entries are not tried as a fallback.
        if (!allowed.empty() && allowed.front() >= 0 &&
            static_cast<std::size_t>(allowed.front()) < list.size())
            return list[allowed.front()].get();
        Log::Error("InitCraniotomy: \"" + chosen->name + "\" has no valid first " + what + " (" +
                   (allowed.empty() ? std::string("the list is empty")
                                    : "entry " + std::to_string(allowed.front()) + " of " +
                                          std::to_string(list.size())) +
                   "); left empty");
        return nullptr;
    };
    // From here on the whole selection is replaced. A list without a valid first entry sets its
    // field to null, so the previous lesson's ROI or position does not carry over.
    currentSession.Craniotomy = chosen;
    currentSession.Roi = firstOf(chosen->AllowedRois, Rois, "allowed ROI");
    currentSession.Position = firstOf(chosen->AllowedPositions, Positions, "allowed position");
    // Side and AR support go back to these starting values on each call, so a side picked through
    // ChangeSide has to be set after this.
    currentSession.currentCraniotomySide = Session::CraniotomySide::Right;
    currentSession.isArSupported = true;
}

DataType* DataService::CastChild(DataType::Genre genreToCast) const {
    return currentSession.RecordOf(genreToCast);
}
// The session stores base pointers, so this and the two casts below give null both for an empty
// selection and for a record of another type.
Craniotomy* DataService::CastToCraniotomy() const {
    return dynamic_cast<Craniotomy*>(currentSession.Craniotomy);
}
Roi* DataService::CastToRoi() const {
    return dynamic_cast<Roi*>(currentSession.Roi);
}
Position* DataService::CastToPosition() const {
    return dynamic_cast<Position*>(currentSession.Position);
}

void DataService::LoadSpecificScene(const std::string& newScene) {
    SceneManager::LoadScene(newScene);
}

void DataService::ClearData() {
    Rois.clear();
    Craniotomies.clear();
    Animations.clear();
    Positions.clear();
    // The session holds raw pointers to records that the clears above destroy, so it has to let go
    // of them in the same call.
    currentSession.ForgetRecords();
}

}  // namespace trephine
