// The question file reader on pugixml: one pass over the root's children (in a shuffled order for
// a fresh pool), every attribute of a question read in one walk of its attribute list.
#include "quiz/quiz.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>

namespace trephine {

namespace {

// ASCII only: the letters the files use, whatever the locale.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

struct HeldBank {
    pugi::xml_document doc;
    std::pmr::monotonic_buffer_resource arena;
};

// Names the file and, where the offsets match the text (UTF-8 input), the line.
class BankSource {
  public:
    BankSource(std::string_view text, std::string_view where) : text_(text), where_(where) {}
    void SetUtf8(bool utf8) { utf8_ = utf8; }

    std::string At(std::ptrdiff_t offset) const {
        std::string out(where_);
        if (!utf8_ || offset < 0 || static_cast<std::size_t>(offset) > text_.size()) return out;
        auto line = 1 + std::count(text_.begin(), text_.begin() + offset, '\n');
        return out + ", line " + std::to_string(line);
    }
    std::string At(pugi::xml_node node) const { return At(node.offset_debug()); }

  private:
    std::string_view text_, where_;
    bool utf8_ = false;
};

QuizBankReading Fail(std::string message) {
    QuizBankReading r;
    r.error = std::move(message);
    return r;
}

// Question and answer texts are shown as they stand: markup in them would restyle the panel, so
// a file carrying any is refused rather than shown half-formatted.
bool HasMarkup(const char* text) {
    return std::strchr(text, '<') != nullptr;
}

// Comma-separated entries, each without its spaces.
void ReadCategories(std::string_view list, std::pmr::vector<Quiz::Category>& out) {
    while (true) {
        std::size_t comma = list.find(',');
        std::string entry;
        for (char c : list.substr(0, comma))
            if (c != ' ') entry.push_back(c);
        out.push_back(Quiz::SetCategory(entry));
        if (comma == std::string_view::npos) return;
        list.remove_prefix(comma + 1);
    }
}

// Fills q from the element's attributes; the first fault is returned.
std::string ReadQuestion(const BankSource& source, pugi::xml_node element, Quiz& q) {
    q._name = element.name();
    bool hasSolution = false;
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        const char* value = a.value();
        // One comparison per attribute: the first letter picks the only name it can be.
        switch (name[0]) {
            case 's':
                if (hasSolution || std::strcmp(name, "solution") != 0) break;
                hasSolution = true;  // the first of a repeated attribute counts
                q.SetSolution(value);
                break;
            case 'q':
                if (std::strcmp(name, "question") != 0) break;
                if (HasMarkup(value))
                    return source.At(element) + ": question \"" + std::string(q._name) +
                           "\": markup in \"question\"";
                q.question = value;
                break;
            case 'c':
                if (std::strcmp(name, "category") == 0) ReadCategories(value, q.category);
                break;
            case 'a': {
                if (std::strncmp(name, "answer", 6) != 0 || name[6] < 'A' || name[6] > 'D' ||
                    name[7] != '\0')
                    break;
                auto& answer = q.possibileAnswers[static_cast<std::size_t>(name[6] - 'A')];
                if (answer) break;
                if (HasMarkup(value))
                    return source.At(element) + ": question \"" + std::string(q._name) +
                           "\": markup in \"" + name + "\"";
                answer = value;
                break;
            }
            default:
                break;
        }
    }
    if (!hasSolution)
        return source.At(element) + ": question \"" + std::string(q._name) +
               "\" has no \"solution\"";
    return {};
}

}  // namespace

void Quiz::SetSolution(std::string_view solutionValue) {
    char c = solutionValue.size() == 1 ? Lower(solutionValue[0]) : '\0';
    solution = c >= 'a' && c <= 'd' ? static_cast<Solution>(c - 'a') : Solution::Null;
}

Quiz::Category Quiz::SetCategory(std::string_view categoryValue) {
    if (categoryValue.size() != 2) return Category::Null;
    char a = Lower(categoryValue[0]), b = Lower(categoryValue[1]);
    return a == 's' && b == 'b'   ? Category::SB
           : a == 'n' && b == 's' ? Category::NS
           : a == 'v' && b == 's' ? Category::VS
                                  : Category::Null;
}

QuizBankReading ReadQuizBank(std::string_view text, std::string_view where, bool shuffled) {
    BankSource source(text, where);
    if (text.size() > kMaxQuizBankBytes)
        return Fail(std::string(where) + ": " + std::to_string(text.size()) +
                    " bytes, more than the " + std::to_string(kMaxQuizBankBytes) +
                    " a question file may hold");
    // The questions' texts are views into the parsed document, and their category lists live in
    // an arena beside it; every question keeps both.
    auto held = std::make_shared<HeldBank>();
    pugi::xml_document& doc = held->doc;
    pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    source.SetUtf8(parsed.encoding == pugi::encoding_utf8);
    if (!parsed)
        return Fail(source.At(parsed.offset) + ": not well-formed XML (" + parsed.description() +
                    ")");
    pugi::xml_node root = doc.document_element();
    if (!root) return Fail(std::string(where) + ": no root element");

    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling())
        if (child.type() != pugi::node_element)
            return Fail(source.At(child) +
                        ": only question elements may stand under the root, found text");

    std::size_t count = 0;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            return Fail(source.At(child) +
                        ": only question elements may stand under the root, found text");
        ++count;
    }
    // The children are read in document order, each into its shuffled place: the pool that
    // reading them in a shuffled order gives, without jumping through the parsed document or
    // moving questions about afterwards.
    std::vector<std::size_t> place(count);
    for (std::size_t i = 0; i < count; ++i) place[i] = i;
    if (shuffled) TimeSeededShuffle(place);
    QuizBankReading reading;
    reading.quizzes.reserve(count);
    for (std::size_t k = 0; k < count; ++k) reading.quizzes.emplace_back(held, &held->arena);
    std::size_t i = 0;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling(), ++i) {
        Quiz& q = reading.quizzes[place[i]];
        std::string fault = ReadQuestion(source, child, q);
        if (!fault.empty()) return Fail(std::move(fault));
    }
    return reading;
}

}  // namespace trephine
