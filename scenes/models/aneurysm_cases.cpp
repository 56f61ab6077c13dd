// Reads the clinical cases of the aneurysm module from their XML resource.
#include "scenes/models/aneurysm_cases.h"

#include <pugixml.hpp>

#include <algorithm>
#include <set>

#include "engine/resources/resources.h"

namespace trephine::models {

// Turns the XML text of the clinical cases into a list of case records, refusing the file at its
// first fault. Loading fetches the resource's text and hands it to a reader object, which walks
// the root's children, fills one record per case and throws an error carrying file, line and
// field. Blanks are normalised before a value is tested for emptiness, so one made only of spaces
// counts as empty. Lookup by name and the content check work on the finished list; the check turns
// a thrown error into a line of its report.
AneurysmCaseError::AneurysmCaseError(const std::string& f, int l, const std::string& fld,
                                     const std::string& what)
    : std::runtime_error(f + ":" + std::to_string(l) + ": " + fld + ": " + what),
      file(f),
      field(fld),
      line(l) {}

namespace {

// Authored texts wrap freely in the file: every run of blanks and line ends reads as one space,
// and the two characters "\n" make a line break, as in the catalog.
std::string Prose(const char* raw) {
    // A blank is only remembered here and written when a visible character follows, so leading and
    // trailing blanks vanish. The raw text "  a   b \n c " with the two characters "\n" typed out
    // gives "a b", a line break, then "c": the blanks on both sides of the break are dropped.
    std::string out;
    bool blank = false;
    for (const char* c = raw; *c; ++c) {
        if (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r') {
            blank = !out.empty();
            continue;
        }
        // Looking one character ahead is in bounds even at the end of the text, where c[1] is the
        // terminating zero.
        if (*c == '\\' && c[1] == 'n') {
            out += '\n';
            blank = false;
            ++c;
            continue;
        }
        if (blank && out.back() != '\n') out += ' ';
        blank = false;
        out += *c;
    }
    return out;
}

// Splits at commas and trims each piece, keeping the order and dropping empty pieces. "Pterional,
// Mini Pterional," gives two names: after the last comma start equals the size, 26, where substr
// still yields an empty string.
std::vector<std::string> Names(const std::string& list) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        std::string piece =
            Prose(list.substr(start, comma == std::string::npos ? comma : comma - start).c_str());
        if (!piece.empty()) out.push_back(piece);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// Holds references to the text and the file name, so both must outlive the reader.
class CaseReader {
  public:
    CaseReader(const std::string& text, const std::string& file) : text_(text), file_(file) {}

    std::vector<AneurysmCaseText> Read() {
        pugi::xml_document doc;
        // load_buffer parses a copy, so text_ stays unchanged and the parser's offsets can be
        // counted against it.
        pugi::xml_parse_result parsed = doc.load_buffer(text_.data(), text_.size());
        if (!parsed)
            Fail(LineAt(parsed.offset), "(file)",
                 std::string("not readable XML: ") + parsed.description());
        pugi::xml_node root = doc.document_element();
        std::vector<AneurysmCaseText> cases;
        std::set<std::string> names;
        for (pugi::xml_node node : root.children()) {
            if (node.type() != pugi::node_element) continue;
            if (std::string(node.name()) != "Case")
                Fail(Line(node), node.name(), "unknown element (expected Case)");
            AneurysmCaseText c = ReadCase(node);
            // Tested before the move below, which would leave c.name unspecified for the message.
            if (!names.insert(c.name).second)
                Fail(Line(node), "Name", "\"" + c.name + "\" given twice");
            cases.push_back(std::move(c));
        }
        if (cases.empty()) Fail(Line(root), "Case", "the file has no case");
        return cases;
    }

  private:
    // Marked noreturn because callers go on after a check as if the value were good.
    [[noreturn]] void Fail(int line, const std::string& field, const std::string& what) const {
        throw AneurysmCaseError(file_, line, field, what);
    }

    int LineAt(std::ptrdiff_t offset) const {
        offset = std::clamp<std::ptrdiff_t>(offset, 0, static_cast<std::ptrdiff_t>(text_.size()));
        return 1 + static_cast<int>(std::count(text_.begin(), text_.begin() + offset, '\n'));
    }
    int Line(pugi::xml_node node) const { return LineAt(node.offset_debug()); }

    std::string Required(pugi::xml_node node, const char* attribute) const {
        pugi::xml_attribute a = node.attribute(attribute);
        if (!a) Fail(Line(node), attribute, "missing");
        std::string value = Prose(a.value());
        if (value.empty()) Fail(Line(node), attribute, "empty value");
        return value;
    }

    std::string Text(pugi::xml_node node, const std::string& field) const {
        std::string value = Prose(node.child_value());
        if (value.empty()) Fail(Line(node), field, "empty text");
        return value;
    }

    AneurysmCaseText ReadCase(pugi::xml_node node) const {
        AneurysmCaseText c;
        c.name = Required(node, "Name");
        if (c.name.find('_') != std::string::npos)
            Fail(Line(node), "Name", "\"" + c.name + "\" holds an underscore, which ends a name");
        c.fullName = Required(node, "FullName");
        // The one optional attribute: when it is absent pugixml yields an empty string, which the
        // content check skips.
        c.sprite = Prose(node.attribute("Sprite").value());
        c.craniotomies = Names(Required(node, "Craniotomies"));
        for (pugi::xml_node child : node.children()) {
            if (child.type() != pugi::node_element) continue;
            const std::string tag = child.name();
            if (tag == "Title") {
                // A non-empty title proves an earlier Title element, since Text never returns an
                // empty string.
                if (!c.title.empty()) Fail(Line(child), tag, "given twice");
                c.title = Text(child, tag);
            } else if (tag == "Paragraph") {
                // Braces evaluate left to right, so a missing Title attribute is reported before
                // an empty text.
                c.paragraphs.push_back({Required(child, "Title"), Text(child, tag)});
            } else if (tag == "Hint") {
                c.hints.push_back(Text(child, tag));
            } else {
                Fail(Line(child), tag, "unknown element (expected Title, Paragraph or Hint)");
            }
        }
        if (c.title.empty()) Fail(Line(node), "Title", "case \"" + c.name + "\" has no title");
        if (c.paragraphs.empty())
            Fail(Line(node), "Paragraph", "case \"" + c.name + "\" has no text");
        return c;
    }

    const std::string& text_;
    const std::string& file_;
};

}  // namespace

std::vector<AneurysmCaseText> ReadAneurysmCases(const std::string& text,
                                                const std::string& fileName) {
    return CaseReader(text, fileName).Read();
}

std::vector<AneurysmCaseText> LoadAneurysmCases() {
    auto text = Resources::LoadText(kAneurysmCasesResource);
    if (!text) throw AneurysmCaseError(kAneurysmCasesResource, 0, "(file)", "missing");
    return ReadAneurysmCases(*text, kAneurysmCasesResource);
}

// Returns a reference into the caller's list, so the list must outlive it and stay unmodified.
const AneurysmCaseText& FindAneurysmCase(const std::vector<AneurysmCaseText>& cases,
                                         const std::string& name) {
    for (const auto& c : cases)
        if (c.name == name) return c;
    throw AneurysmCaseError(kAneurysmCasesResource, 0, "Name", "no case named \"" + name + "\"");
}

std::vector<std::string> CheckAneurysmCases(const std::vector<std::string>& catalogNames) {
    std::vector<std::string> problems;
    std::vector<AneurysmCaseText> cases;
    // A read error gives a single line, as reading stops at the first fault; the checks below
    // gather all their findings.
    try {
        cases = LoadAneurysmCases();
    } catch (const AneurysmCaseError& e) {
        problems.push_back(e.what());
        return problems;
    }
    const std::string file = kAneurysmCasesResource;
    for (const auto& c : cases) {
        for (const auto& name : c.craniotomies)
            if (std::find(catalogNames.begin(), catalogNames.end(), name) == catalogNames.end())
                problems.push_back(file + ": " + c.name + ": \"" + name +
                                   "\" is no craniotomy of the catalog");
        if (!c.sprite.empty() && !Resources::Resolve(c.sprite))
            problems.push_back(file + ": " + c.name + ": no picture \"" + c.sprite + "\"");
    }
    return problems;
}

}  // namespace trephine::models
