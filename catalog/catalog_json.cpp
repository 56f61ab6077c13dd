// JSON export of the catalog. Text from the files may hold bytes that are not UTF-8; they are
// replaced in the output rather than failing the export.
#include "catalog/catalog_json.h"

#include <nlohmann/json.hpp>

#include "catalog/data_service.h"

namespace trephine {

namespace {

using Json = nlohmann::ordered_json;

// Turns the loaded catalog into one indented JSON text. The DataService overload passes its four
// lists to the other overload, which builds a tree through Records, Record and Markers and then
// dumps it. The ordered JSON type keeps keys in insertion order, so the order of the assignments
// here is the order in the output.
Json Vector(Vector3 v) {
    return Json::array({v.x, v.y, v.z});
}

// The shared fields come first, then the concrete type found by dynamic_cast adds its own. A
// record that is neither a Craniotomy nor a Roi keeps just the four shared keys.
Json Record(const DataType& record) {
    Json j;
    j["ID"] = record.ID;
    j["name"] = record.name;
    j["description"] = record.description;
    j["genre"] = GenreName(record.genre);
    if (auto* c = dynamic_cast<const Craniotomy*>(&record)) {
        j["positioning"] = c->positioning;
        j["headRotation"] = Vector(c->headRotation);
        j["cameraRotationOffset"] = c->cameraRotationOffset;
        j["AllowedRois"] = c->AllowedRois;
        j["AllowedLabels"] = c->AllowedLabels;
        j["AllowedPositions"] = c->AllowedPositions;
        j["BonesToHide"] = c->BonesToHide;
        // The library reads a braced list of pairs that each begin with a string as an object, so
        // this becomes a nested object rather than an array.
        j["headPositioning"] = {{"positioning", c->headPositioning.positioning},
                                {"redFlags", c->headPositioning.redFlags},
                                {"anatomicalLandmarks", c->headPositioning.anatomicalLandmarks}};
        j["rotationOffset"] = c->rotationOffset;
        j["deformToDisable"] = c->deformToDisable;
    } else if (auto* r = dynamic_cast<const Roi*>(&record)) {
        j["fullName"] = r->fullName;
        j["Anatomy"] = r->Anatomy;
        j["Pathologies"] = r->Pathologies;
        j["Approaches"] = r->Approaches;
    }
    return j;
}

// Starting from an array makes an empty list come out as [] instead of null. Entries are
// dereferenced unchecked, so none may be null.
Json Records(const std::vector<std::unique_ptr<DataType>>& list) {
    Json out = Json::array();
    for (const auto& record : list) out.push_back(Record(*record));
    return out;
}

Json Markers(const std::vector<AnimationValue>& markers) {
    Json out = Json::array();
    for (const AnimationValue& m : markers)
        out.push_back({{"title", m.title},
                       {"time", m.time},
                       {"description", m.description},
                       {"objectToInteract", m.objectToInteract}});
    return out;
}

}  // namespace

std::string CatalogToJson(const std::vector<std::unique_ptr<DataType>>& craniotomies,
                          const std::vector<std::unique_ptr<DataType>>& rois,
                          const std::vector<std::unique_ptr<DataType>>& positions,
                          const std::vector<AnimationData>& animations) {
    Json j;
    j["craniotomies"] = Records(craniotomies);
    j["rois"] = Records(rois);
    j["positions"] = Records(positions);
    Json anims = Json::array();
    for (const AnimationData& a : animations)
        anims.push_back({{"Name", a.Name},
                         {"camDistance", a.camDistance},
                         {"openingValues", Markers(a.openingValues)},
                         {"closingValues", Markers(a.closingValues)}});
    j["animations"] = std::move(anims);
    // Two-space indent, with non-ASCII text left as UTF-8. The replace handler matters because the
    // default one throws on invalid bytes.
    return j.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::string CatalogToJson(const DataService& service) {
    return CatalogToJson(service.Craniotomies, service.Rois, service.Positions, service.Animations);
}

}  // namespace trephine
