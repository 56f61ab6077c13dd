// The question file reader on pugixml: one pass over the root's children (in a shuffled order for
// a fresh pool), every attribute of a question read in one walk of its attribute list.
#include "quiz/quiz.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <numeric>

namespace trephine {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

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

// Fills q from the element's attributes; the first fault is returned.
std::string ReadQuestion(const BankSource& source, pugi::xml_node element, Quiz& q) {
    static constexpr const char* kAnswers[4] = {"answerA", "answerB", "answerC", "answerD"};
    q._name = element.name();
    bool hasSolution = false;
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        const char* value = a.value();
        if (std::strcmp(name, "solution") == 0) {
            if (hasSolution) continue;  // the first of a repeated attribute counts
            hasSolution = true;
            q.SetSolution(value);
        } else if (std::strcmp(name, "question") == 0) {
            if (HasMarkup(value))
                return source.At(element) + ": question \"" + q._name +
                       "\": markup in \"question\"";
            q.question = value;
        } else if (std::strcmp(name, "category") == 0) {
            std::string_view list(value);
            while (true) {
                std::size_t comma = list.find(',');
                std::string entry;
                for (char c : list.substr(0, comma))
                    if (c != ' ') entry.push_back(c);
                q.category.push_back(Quiz::SetCategory(entry));
                if (comma == std::string_view::npos) break;
                list.remove_prefix(comma + 1);
            }
        } else {
            for (int i = 0; i < 4; ++i) {
                if (std::strcmp(name, kAnswers[i]) != 0 || q.possibileAnswers[i]) continue;
                if (HasMarkup(value))
                    return source.At(element) + ": question \"" + q._name + "\": markup in \"" +
                           kAnswers[i] + "\"";
                q.possibileAnswers[i] = value;
            }
        }
    }
    if (!hasSolution)
        return source.At(element) + ": question \"" + q._name + "\" has no \"solution\"";
    return {};
}

}  // namespace

void Quiz::SetSolution(std::string_view solutionValue) {
    std::string v = Lower(solutionValue);
    solution = v == "a"   ? Solution::A
               : v == "b" ? Solution::B
               : v == "c" ? Solution::C
               : v == "d" ? Solution::D
                          : Solution::Null;
}

Quiz::Category Quiz::SetCategory(std::string_view categoryValue) {
    std::string v = Lower(categoryValue);
    return v == "sb"   ? Category::SB
           : v == "ns" ? Category::NS
           : v == "vs" ? Category::VS
                       : Category::Null;
}

QuizBankReading ReadQuizBank(std::string_view text, std::string_view where, bool shuffled) {
    BankSource source(text, where);
    if (text.size() > kMaxQuizBankBytes)
        return Fail(std::string(where) + ": " + std::to_string(text.size()) +
                    " bytes, more than the " + std::to_string(kMaxQuizBankBytes) +
                    " a question file may hold");
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    source.SetUtf8(parsed.encoding == pugi::encoding_utf8);
    if (!parsed)
        return Fail(source.At(parsed.offset) + ": not well-formed XML (" + parsed.description() +
                    ")");
    pugi::xml_node root = doc.document_element();
    if (!root) return Fail(std::string(where) + ": no root element");

    std::vector<pugi::xml_node> children;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            return Fail(source.At(child) +
                        ": only question elements may stand under the root, found text");
        children.push_back(child);
    }
    std::vector<std::size_t> order(children.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (shuffled) TimeSeededShuffle(order);

    QuizBankReading reading;
    reading.quizzes.resize(children.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        std::string fault = ReadQuestion(source, children[order[i]], reading.quizzes[i]);
        if (!fault.empty()) return Fail(std::move(fault));
    }
    return reading;
}

}  // namespace trephine
