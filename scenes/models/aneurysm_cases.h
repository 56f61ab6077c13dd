// The texts of the aneurysm module's clinical cases (content/Aneurysm/Cases.xml, described in
// content/README.md): per case its short name (the key), full name, picture, the craniotomies
// that suit it, the description's title and paragraphs, and its hints. Every error names the
// file, the line and the field.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

namespace trephine::models {

// The resource the model reads its case texts from.
inline constexpr const char* kAneurysmCasesResource = "Aneurysm/Cases";

struct AneurysmParagraph {
    std::string title;
    std::string text;
};

struct AneurysmCaseText {
    std::string name;      // short name, also the key of the lesson hint entries ("ACoA")
    std::string fullName;  // "Anterior communicating artery aneurysm"
    std::string sprite;    // picture resource name; may be empty
    std::vector<std::string> craniotomies;  // catalog names as shown, best first
    std::string title;                      // the description's title
    std::vector<AneurysmParagraph> paragraphs;
    std::vector<std::string> hints;  // short teaching hints, in order
};

class AneurysmCaseError : public std::runtime_error {
  public:
    AneurysmCaseError(const std::string& file, int line, const std::string& field,
                      const std::string& what);
    std::string file, field;
    int line = 0;
};

// Parses the case file's text. Throws AneurysmCaseError for a malformed file, a case without a
// name, full name, title, paragraph or craniotomy, an empty text, or a name given twice.
std::vector<AneurysmCaseText> ReadAneurysmCases(const std::string& text,
                                                const std::string& fileName);

// The cases of content/ (kAneurysmCasesResource), read on every call. Throws AneurysmCaseError
// (line 0) when the resource is missing.
std::vector<AneurysmCaseText> LoadAneurysmCases();

// The case of that short name (exact), or throws AneurysmCaseError naming the unknown case.
const AneurysmCaseText& FindAneurysmCase(const std::vector<AneurysmCaseText>& cases,
                                         const std::string& name);

// The content check of the case texts: one line per fault of the file, per craniotomy a case
// names that is not among catalogNames (shown names), per picture that does not exist.
std::vector<std::string> CheckAneurysmCases(const std::vector<std::string>& catalogNames);

}  // namespace trephine::models
