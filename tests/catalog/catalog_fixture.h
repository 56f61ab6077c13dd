// Small catalog content for the catalog tests: XML snippets of records and marker files, and a
// temporary content folder that disappears with the test.
#pragma once
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace trephine::testing {

// Attribute overrides: a value replaces the default, nullopt leaves the attribute out.
using Attributes = std::map<std::string, std::optional<std::string>>;

// Writes one empty element on a line of its own, which keeps the line numbers in fault messages
// predictable. The attributes come out in the map's sorted order, not as listed by the caller.
// Values are not escaped, so a caller who needs an ampersand passes "A&amp;B" itself.
inline std::string Element(const std::string& tag, Attributes defaults,
                           const Attributes& overrides) {
    // The defaults are a copy, so they can be overwritten here. A name that is not among them is
    // added, which is how tests put in extra attributes.
    for (const auto& [k, v] : overrides) defaults[k] = v;
    std::string out = "<" + tag;
    for (const auto& [k, v] : defaults)
        if (v) out += " " + k + "=\"" + *v + "\"";
    return out + "/>\n";
}

// A complete record that reads without a fault, so a test can break a single attribute through the
// overrides and know that it caused the fault.
inline std::string CraniotomyXml(int id, const std::string& name,
                                 const Attributes& overrides = {}) {
    return Element("Craniotomy",
                   {{"ID", std::to_string(id)},
                    {"Name", name},
                    {"Description", "About " + name},
                    {"Positioning", "Supine"},
                    {"HeadRotation", "10,-20,30"},
                    {"AllowedPositions", "0"},
                    {"AllowedROIs", "0"},
                    {"AllowedLabels", "1,2"},
                    {"BonesToHide", "Frontal"},
                    {"RotationOffset", "15"},
                    {"cameraRotationOffset", "40"},
                    {"objectToDisableDuringDeform", "Brain_Static"},
                    {"HeadPositioning", "Turn the head"},
                    {"RedFlags", "Avoid flexion"},
                    {"AnatomicalLandmarks", "Keyhole"}},
                   overrides);
}

// Has no Description attribute, so the reader has to leave a region's description empty.
inline std::string RoiXml(int id, const std::string& name, const Attributes& overrides = {}) {
    return Element("ROI",
                   {{"ID", std::to_string(id)},
                    {"Name", name},
                    {"FullName", name + " region"},
                    {"Anatomy", "Anatomy of " + name},
                    {"Pathologies", "Tumours"},
                    {"Approaches", "Direct"}},
                   overrides);
}

inline std::string PositionXml(int id, const std::string& name, const Attributes& overrides = {}) {
    return Element(
        "Position",
        {{"ID", std::to_string(id)}, {"Name", name}, {"Description", name + " position"}},
        overrides);
}

inline std::string CatalogXml(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Catalog>\n" + body + "</Catalog>\n";
}

// A marker file with opening and closing markers at the given frame numbers.
inline std::string MarkerXml(const std::vector<std::string>& openingFrames,
                             const std::vector<std::string>& closingFrames,
                             std::optional<std::string> camDistance = std::nullopt) {
    std::string out = "<?xml version=\"1.0\"?>\n<AnimationProperties>\n";
    // Left out entirely when not given, so the case without a camera distance can be tested too.
    if (camDistance) out += "<CamDistance>" + *camDistance + "</CamDistance>\n";
    int n = 0;
    for (const auto& f : openingFrames) {
        ++n;
        // Titles and hotspots count from 1. The doubled backslash writes a backslash and an n into
        // the file, which the reader turns into a line break.
        out += "<TimeMarker Time=\"" + f + "\" Title=\"Open " + std::to_string(n) +
               "\" Description=\"Step\\nmore\" TimeStampPos=\"Hotspot_" + std::to_string(n) +
               "\"/>\n";
    }
    // Closing markers are numbered from 1 again, independently of the opening ones.
    n = 0;
    for (const auto& f : closingFrames) {
        ++n;
        out += "<CL_TimeMarker Time=\"" + f + "\" Title=\"Close " + std::to_string(n) +
               "\" Description=\"Closing\" TimeStampPos=\"CL_Hotspot_" + std::to_string(n) +
               "\"/>\n";
    }
    return out + "</AnimationProperties>\n";
}

// A content folder under the system's temporary directory, removed when the test ends.
class ContentFolder {
  public:
    ContentFolder() {
        // Two random numbers in the name keep test processes that run at the same time out of each
        // other's folder.
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("trephine_catalog_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~ContentFolder() {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the folder in its destructor while the original still uses it.
    ContentFolder(const ContentFolder&) = delete;
    ContentFolder& operator=(const ContentFolder&) = delete;

    // Writes the file at the relative path (folders made as needed).
    void Write(const std::string& relative, const std::string& text) const {
        auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        // Binary mode keeps line ends as given on every platform. The temporary stream closes at
        // the end of the statement, so the file is complete when Write returns.
        std::ofstream(file, std::ios::binary) << text;
    }
    // Takes only the records and adds the declaration and root; WriteMarkers expects a whole
    // document.
    void WriteCatalog(const std::string& body) const {
        Write("XML_Files/NS_Craniotomies.xml", CatalogXml(body));
    }
    void WriteMarkers(const std::string& resource, const std::string& text) const {
        Write("XML_Files/NS_Craniotomies_Animations/" + resource + ".xml", text);
    }
    std::string path() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

}  // namespace trephine::testing
