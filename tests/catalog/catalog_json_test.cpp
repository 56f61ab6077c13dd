// The catalog export: every record with its fields under their own names, and text that is not
// UTF-8 never breaks the export.
#include "catalog/catalog_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "catalog/catalog_reader.h"
#include "tests/catalog/catalog_fixture.h"

using namespace trephine;
using namespace trephine::testing;
using nlohmann::json;

namespace {

// Reads the texts, exports the result and parses it again, so the tests compare values instead of
// formatting. The check is an EXPECT because an ASSERT cannot be used in a function that returns a
// value; parse throws on output that is not JSON.
json Export(const std::string& catalog, const std::vector<TextResource>& markers = {}) {
    CatalogData d;
    auto fault = CatalogReader::Load(catalog, markers, d);
    EXPECT_FALSE(fault) << *fault;
    return json::parse(CatalogToJson(d.Craniotomies, d.Rois, d.Positions, d.Animations));
}

TEST(CatalogJson, EveryKindWithItsFields) {
    json j = Export(CatalogXml(CraniotomyXml(0, "FarLateral", {{"Description", "a\\nb"}}) +
                               RoiXml(0, "R0") + PositionXml(0, "Supine")),
                    {{"NS_FarLateral", MarkerXml({"0", "50"}, {"100"}, "35")}});
    ASSERT_EQ(j["craniotomies"].size(), 1u);
    const json& c = j["craniotomies"][0];
    std::vector<std::string> keys;
    for (auto it = c.begin(); it != c.end(); ++it) keys.push_back(it.key());
    // Sorted so that the comparison does not depend on the order of the export. Capitals come
    // before small letters, hence "ID" ahead of "cameraRotationOffset".
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys,
              (std::vector<std::string>{
                  "AllowedLabels", "AllowedPositions", "AllowedRois", "BonesToHide", "ID",
                  "cameraRotationOffset", "deformToDisable", "description", "genre",
                  "headPositioning", "headRotation", "name", "positioning", "rotationOffset"}));
    EXPECT_EQ(c["name"], "Far Lateral");
    EXPECT_EQ(c["description"], "a\nb");
    EXPECT_EQ(c["genre"], "Craniotomy");
    EXPECT_EQ(c["headRotation"], json::array({10.0, -20.0, 30.0}));
    EXPECT_EQ(c["AllowedLabels"], json::array({1, 2}));
    EXPECT_EQ(c["BonesToHide"], json::array({"Frontal"}));
    EXPECT_EQ(c["headPositioning"]["redFlags"], "Avoid flexion");
    // The count rules out fields beyond the expected ones.
    EXPECT_EQ(c["headPositioning"].size(), 3u);
    EXPECT_EQ(c["rotationOffset"], 15.0);

    const json& r = j["rois"][0];
    EXPECT_EQ(r["genre"], "Roi");
    EXPECT_EQ(r["fullName"], "R0 region");
    EXPECT_EQ(r["Anatomy"], "Anatomy of R0");
    EXPECT_TRUE(r.contains("Pathologies") && r.contains("Approaches"));
    EXPECT_EQ(j["positions"][0]["genre"], "Position");
    EXPECT_EQ(j["positions"][0].size(), 4u);

    const json& a = j["animations"][0];
    EXPECT_EQ(a["Name"], "FarLateral");
    EXPECT_EQ(a["camDistance"], 35.0);
    // The second opening marker is at frame 50, and at 25 frames a second that is 2 seconds.
    EXPECT_EQ(a["openingValues"][1]["time"], 2.0);  // seconds
    EXPECT_EQ(a["openingValues"][1]["objectToInteract"], "Hotspot_2");
    EXPECT_EQ(a["closingValues"][0]["title"], "Close 1");
}

TEST(CatalogJson, EmptyCatalogAndBytesThatAreNotUtf8) {
    json empty = Export(CatalogXml(""));
    // A key that is absent would read as null here, so this also shows that empty kinds are still
    // written, as empty arrays.
    for (const char* key : {"craniotomies", "rois", "positions", "animations"})
        EXPECT_EQ(empty[key], json::array());

    // The byte C3 opens a two-byte sequence in UTF-8, but the bracket after it cannot continue
    // one.
    std::string text = CatalogXml(RoiXml(0, "Bad\xC3(name"));
    CatalogData d;
    ASSERT_FALSE(CatalogReader::ReadCatalog(text, d));
    json j = json::parse(CatalogToJson(d.Craniotomies, d.Rois, d.Positions, d.Animations));
    // EF BF BD is the replacement character U+FFFD. It stands for the broken byte alone; the
    // bracket and the rest of the name survive.
    EXPECT_EQ(j["rois"][0]["name"], "Bad\xEF\xBF\xBD(name");
}

}  // namespace
