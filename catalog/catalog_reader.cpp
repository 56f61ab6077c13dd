// The catalog's XML reader on pugixml. Elements are found by name at any depth with an iterative
// walk (deeply nested input cannot exhaust the stack); attributes are read in the catalog's field
// order so the first missing or malformed one is the one reported.
#include "catalog/catalog_reader.h"

#include <pugixml.hpp>

#include <cstring>

#include "catalog/text_format.h"

namespace trephine::CatalogReader {

namespace {

using Fault = std::optional<std::string>;

// Locates faults in the source text: line numbers when the document was read as UTF-8 (other
// encodings are converted first, so their offsets would not match the text).
class Source {
  public:
    // The resource is named by folder and name, joined only when a fault is reported.
    Source(std::string_view folder, std::string_view name, std::string_view text)
        : folder_(folder), name_(name), text_(text) {}

    // Must run before Where is asked for a line, because utf8_ starts false and Where then names
    // the resource only. The encoding is stored before the result is tested, since the failure
    // message itself goes through Where.
    bool Parse(pugi::xml_document& doc, Fault& fault) {
        pugi::xml_parse_result result = doc.load_buffer(text_.data(), text_.size());
        utf8_ = result.encoding == pugi::encoding_utf8;
        if (result) return true;
        fault = Where(result.offset) + ": not well-formed XML (" + result.description() + ")";
        return false;
    }

    // Gives the resource name alone when no line can be worked out: text that was not UTF-8, a
    // negative offset, or one past the end. An offset equal to the text size is accepted, so a
    // fault at the very end still gets a line.
    std::string Where(std::ptrdiff_t offset) const {
        std::string where(folder_);
        if (!name_.empty()) where.append("/").append(name_);
        if (!utf8_ || offset < 0 || static_cast<std::size_t>(offset) > text_.size()) return where;
        std::size_t line = 1;
        for (std::size_t i = 0; i < static_cast<std::size_t>(offset); ++i) line += text_[i] == '\n';
        return where + ", line " + std::to_string(line);
    }

    // offset_debug gives -1 when pugixml has no offset for the node, and the overload above then
    // leaves the line out.
    std::string Where(pugi::xml_node node) const { return Where(node.offset_debug()); }

  private:
    std::string_view folder_;
    std::string_view name_;
    std::string_view text_;
    // Set by Parse; until then faults carry no line number.
    bool utf8_ = false;
};

// Comparing the first characters settles most mismatches without calling strcmp. The match is
// case-sensitive, so "ROI" and "Roi" differ.
bool SameName(const char* a, const char* b) {
    return a[0] == b[0] && std::strcmp(a, b) == 0;
}

// A value quoted in a message, cut short so that a huge attribute cannot flood the log.
std::string Quote(std::string_view value) {
    // The limit counts bytes, not characters. A value of 60 bytes is quoted whole; one of 61 is
    // cut to its first 60 and followed by "...".
    constexpr std::size_t kMax = 60;
    if (value.size() <= kMax) return "\"" + std::string(value) + "\"";
    return "\"" + std::string(value.substr(0, kMax)) + "...\"";
}

// Reads the attributes of one element; the first fault is kept and later reads return defaults.
// The element's attributes are put in a table once (a record reads up to fifteen of them, and
// pugixml's own lookup walks the attribute list for each); a search gives the first attribute of
// the name, as pugixml's lookup does.
class ElementReader {
  public:
    // The fault belongs to the caller and is shared by reference. If it is already set, this
    // reader returns defaults from its first read on.
    ElementReader(const Source& source, pugi::xml_node element, Fault& fault)
        : source_(source), element_(element), fault_(fault) {
        for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
            // Tested before storing, so exactly 24 attributes still fit. Only a 25th sets
            // overflow_, and Find then leaves the table unused and asks pugixml, which sees the
            // whole attribute list.
            if (count_ == kMaxIndexed) {
                overflow_ = true;
                break;
            }
            names_[count_] = a.name();
            // The increment comes with the second store so that a name and its value share one
            // index. Both are pointers into the pugixml document, which must outlive the reader.
            values_[count_++] = a.value();
        }
    }

    // To be asked after the last read and before the record is used: a default such as 0 or an
    // empty text looks the same as an authored value, and only the fault tells them apart.
    bool ok() const { return !fault_; }

    std::string Text(const char* name) {
        const char* v = Get(name);
        return v ? std::string(v) : std::string();
    }
    std::string TextWithBreaks(const char* name) {
        const char* v = Get(name);
        return v ? TextFormat::ReplaceLineBreaks(v) : std::string();
    }
    std::int32_t Int(const char* name) {
        return Convert(name, "is not a whole number", TextFormat::ParseInt).value_or(0);
    }
    // Parsed as a whole number and then widened to float, so a fraction or a sign is a matter for
    // ParseUnsigned and not for the cast.
    float Unsigned(const char* name) {
        auto value =
            Convert(name, "is not a whole number from 0 to 4294967295", TextFormat::ParseUnsigned);
        return static_cast<float>(value.value_or(0));
    }
    float Decimal(const char* name) {
        return Convert(name, "is not a decimal number", TextFormat::ParseDecimal).value_or(0.0f);
    }
    std::vector<int> IntList(const char* name) {
        return Convert(name, "is not a list of whole numbers separated by commas",
                       TextFormat::ParseStringIntToList)
            .value_or(std::vector<int>{});
    }
    // Has no malformed case, unlike IntList: the split gives a list for whatever text is there, so
    // only a missing attribute is a fault.
    std::vector<std::string> TextList(const char* name) {
        const char* v = Get(name);
        return v ? TextFormat::ParseStringToStringList(v) : std::vector<std::string>{};
    }
    Vector3 Vector(const char* name) {
        return Convert(name, "is not three whole numbers separated by commas",
                       TextFormat::ParseStringToVector)
            .value_or(Vector3{});
    }

  private:
    // The attribute's value, or null (and a fault) when it is missing.
    const char* Get(const char* name) {
        // This test is what keeps the first fault. Once one is set each read ends here, so neither
        // a missing nor a malformed attribute can reach Fail and overwrite it.
        if (fault_) return nullptr;
        const char* v = Find(name);
        if (!v) Fail(std::string("attribute \"") + name + "\" is missing");
        return v;
    }

    const char* Find(const char* name) const {
        if (overflow_) {
            pugi::xml_attribute a = element_.attribute(name);
            return a ? a.value() : nullptr;
        }
        for (std::size_t i = 0; i < count_; ++i)
            if (SameName(names_[i], name)) return values_[i];
        return nullptr;
    }

    // The return type is whatever optional the parser gives, so one body serves numbers, lists and
    // vectors. Null text means Get has already recorded the fault, or an earlier one stands; a
    // parser's empty result is turned into a fault here.
    template <typename Parse>
    auto Convert(const char* name, const char* problem, Parse parse) -> decltype(parse("")) {
        const char* v = Get(name);
        if (!v) return std::nullopt;
        auto value = parse(v);
        if (!value) Fail(std::string("attribute \"") + name + "\" " + Quote(v) + " " + problem);
        return value;
    }

    void Fail(const std::string& problem) {
        std::string what = element_.name();
        // Uses Find and not Get: when "Name" itself is the missing attribute, Get would call Fail
        // again without end. The message then carries the element name only.
        if (const char* n = Find("Name")) what += " " + Quote(n);
        fault_ = source_.Where(element_) + ": " + what + ": " + problem;
    }

    // Must stay at or above the fifteen attributes a craniotomy reads for the table to be of use;
    // larger elements still work through the overflow path.
    static constexpr std::size_t kMaxIndexed = 24;
    const Source& source_;
    pugi::xml_node element_;
    Fault& fault_;
    bool overflow_ = false;
    std::size_t count_ = 0;
    const char* names_[kMaxIndexed];
    const char* values_[kMaxIndexed];
};

// Calls visit on every element below root, in document order, without recursion.
template <typename Visit>
void ForEachElement(pugi::xml_node root, Visit visit) {
    // An empty root gives a null node and the loop does not start.
    pugi::xml_node n = root.first_child();
    while (n) {
        // Text and other node kinds are stepped through but not passed on. An element is visited
        // before its children, which is what gives document order.
        if (n.type() == pugi::node_element) visit(n);
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        // At the end of a branch, climbs to the nearest ancestor that has a next sibling. Arriving
        // back at root means the walk is done; root's own siblings are not entered.
        while (!n.next_sibling()) {
            n = n.parent();
            if (!n || n == root) return;
        }
        n = n.next_sibling();
    }
}

bool Named(pugi::xml_node n, const char* name) {
    return SameName(n.name(), name);
}

// Concatenated text of every text and CDATA node below the element.
std::string InnerText(pugi::xml_node element) {
    std::string text;
    for (pugi::xml_node n = element.first_child(); n;) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) text += n.value();
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && !n.next_sibling()) {
            n = n.parent();
            // Checked straight after each climb, before the element's own next sibling could be
            // followed, so text outside the element is not collected.
            if (n == element) return text;
        }
        if (n) n = n.next_sibling();
    }
    return text;
}

// Returns null exactly when the fault is set. The order of the reads decides which fault is
// reported when several attributes are wrong, so moving a line changes the messages.
std::unique_ptr<DataType> ReadCraniotomy(const Source& source, pugi::xml_node e, Fault& fault) {
    auto c = std::make_unique<Craniotomy>();
    ElementReader r(source, e, fault);
    c->description = r.TextWithBreaks("Description");
    c->positioning = r.TextWithBreaks("Positioning");
    c->ID = r.Int("ID");
    // The flags keep words and numbers and turn camel-case formatting on. The formatted name is
    // the one lookups compare with, and the content check strips its blanks to find the animation.
    c->name = TextFormat::FormatString(r.Text("Name"), false, false, true);
    c->genre = DataType::Genre::Craniotomy;
    c->headRotation = r.Vector("HeadRotation");
    c->AllowedPositions = r.IntList("AllowedPositions");
    c->AllowedRois = r.IntList("AllowedROIs");
    c->AllowedLabels = r.IntList("AllowedLabels");
    c->BonesToHide = r.TextList("BonesToHide");
    c->rotationOffset = r.Unsigned("RotationOffset");
    c->cameraRotationOffset = r.Unsigned("cameraRotationOffset");
    c->deformToDisable = r.Text("objectToDisableDuringDeform");
    c->headPositioning.positioning = r.Text("HeadPositioning");
    c->headPositioning.redFlags = r.Text("RedFlags");
    c->headPositioning.anatomicalLandmarks = r.Text("AnatomicalLandmarks");
    if (!r.ok()) return nullptr;
    return c;
}

std::unique_ptr<DataType> ReadRoi(const Source& source, pugi::xml_node e, Fault& fault) {
    auto roi = std::make_unique<Roi>();
    ElementReader r(source, e, fault);
    roi->name = r.Text("Name");
    roi->fullName = r.Text("FullName");
    roi->ID = r.Int("ID");
    roi->genre = DataType::Genre::Roi;
    roi->Anatomy = r.Text("Anatomy");
    roi->Pathologies = r.Text("Pathologies");
    roi->Approaches = r.Text("Approaches");
    if (!r.ok()) return nullptr;
    return roi;
}

std::unique_ptr<DataType> ReadPosition(const Source& source, pugi::xml_node e, Fault& fault) {
    auto p = std::make_unique<Position>();
    ElementReader r(source, e, fault);
    p->name = r.Text("Name");
    p->description = r.TextWithBreaks("Description");
    p->ID = r.Int("ID");
    p->genre = DataType::Genre::Position;
    if (!r.ok()) return nullptr;
    return p;
}

bool ReadMarker(const Source& source, pugi::xml_node e, std::vector<AnimationValue>& into,
                Fault& fault) {
    AnimationValue v;
    ElementReader r(source, e, fault);
    // Authored in frames at 25 per second and kept in seconds: Time 50 becomes 2.0. The content
    // check multiplies by the same 25, so both must change together.
    v.time = r.Decimal("Time") / 25.0f;
    v.description = r.TextWithBreaks("Description");
    v.objectToInteract = r.Text("TimeStampPos");
    v.title = r.Text("Title");
    if (!r.ok()) return false;
    // Appended only once every attribute has been read, so a faulty marker leaves the list as it
    // was.
    into.push_back(std::move(v));
    return true;
}

}  // namespace

std::optional<std::string> ReadCatalog(std::string_view text, CatalogData& out) {
    Source source(kCatalogResource, "", text);
    pugi::xml_document doc;
    Fault fault;
    if (!source.Parse(doc, fault)) return fault;

    // These handles refer to nodes inside doc and are valid only while it lives. One walk sorts
    // the elements into three lists, which lets the records be read by kind afterwards.
    std::vector<pugi::xml_node> craniotomies, rois, positions;
    ForEachElement(doc, [&](pugi::xml_node n) {
        if (Named(n, "Craniotomy"))
            craniotomies.push_back(n);
        else if (Named(n, "ROI"))
            rois.push_back(n);
        else if (Named(n, "Position"))
            positions.push_back(n);
    });

    struct Kind {
        const std::vector<pugi::xml_node>& elements;
        std::unique_ptr<DataType> (*read)(const Source&, pugi::xml_node, Fault&);
        std::vector<std::unique_ptr<DataType>>& into;
    };
    const Kind kinds[] = {{craniotomies, ReadCraniotomy, out.Craniotomies},
                          {rois, ReadRoi, out.Rois},
                          {positions, ReadPosition, out.Positions}};
    // Kinds are read one after another, so a faulty craniotomy is reported ahead of a faulty ROI
    // that stands earlier in the text.
    for (const Kind& kind : kinds) {
        for (pugi::xml_node e : kind.elements) {
            auto record = kind.read(source, e, fault);
            if (!record) return fault;
            kind.into.push_back(std::move(record));
        }
    }
    return std::nullopt;
}

// "NS_Pterional" gives "Pterional", and a name without an underscore is kept whole. With several
// underscores only the last one counts: "A_B_C" gives "C".
std::string AnimationNameOf(std::string_view resourceName) {
    std::size_t underscore = resourceName.rfind('_');
    return std::string(underscore == std::string_view::npos ? resourceName
                                                            : resourceName.substr(underscore + 1));
}

std::optional<std::string> ReadAnimation(std::string_view resourceName, std::string_view text,
                                         AnimationData& out) {
    Source source(kAnimationFolder, resourceName, text);
    pugi::xml_document doc;
    Fault fault;
    if (!source.Parse(doc, fault)) return fault;

    out.Name = AnimationNameOf(resourceName);
    // Optional, and looked for only at this fixed path, unlike the markers, which are found at any
    // depth. Without it out.camDistance keeps the value it came with.
    if (pugi::xml_node cam = doc.child("AnimationProperties").child("CamDistance")) {
        std::string value = InnerText(cam);
        auto distance = TextFormat::ParseInt(value);
        if (!distance)
            return source.Where(cam) + ": CamDistance " + Quote(value) + " is not a whole number";
        out.camDistance = static_cast<float>(*distance);
    }
    bool ok = true;
    ForEachElement(doc, [&](pugi::xml_node n) {
        // The walk cannot be stopped from inside, so after the first faulty marker the remaining
        // visits return at once.
        if (!ok) return;
        if (Named(n, "TimeMarker"))
            ok = ReadMarker(source, n, out.openingValues, fault);
        else if (Named(n, "CL_TimeMarker"))
            ok = ReadMarker(source, n, out.closingValues, fault);
    });
    // Empty unless a marker failed; the CamDistance fault has already been returned above.
    return fault;
}

std::optional<std::string> Load(std::string_view catalogText,
                                const std::vector<TextResource>& animationFiles, CatalogData& out) {
    // A catalog fault ends the loading before any animation file is parsed, so out.Animations
    // gains nothing.
    if (auto fault = ReadCatalog(catalogText, out)) return fault;
    out.Animations.reserve(out.Animations.size() + animationFiles.size());
    out.animationResources.reserve(out.animationResources.size() + animationFiles.size());
    for (const TextResource& file : animationFiles) {
        AnimationData animation;
        if (auto fault = ReadAnimation(file.name, file.text, animation)) return fault;
        out.Animations.push_back(std::move(animation));
        // Pushed together with the animation so that the same index in both lists means the same
        // file; the content check names resources by that index.
        out.animationResources.push_back(std::string(kAnimationFolder) + "/" + file.name);
    }
    return std::nullopt;
}

LoadReport LoadResources(CatalogData& out) {
    LoadReport report;
    std::optional<std::string> catalog = Resources::LoadText(kCatalogResource);
    // A missing catalog comes back with catalogFound false and no error, so a caller must look at
    // both fields to tell it from a clean load.
    if (!catalog) return report;
    report.catalogFound = true;
    report.error = Load(*catalog, Resources::LoadAllText(kAnimationFolder), out);
    return report;
}

}  // namespace trephine::CatalogReader
