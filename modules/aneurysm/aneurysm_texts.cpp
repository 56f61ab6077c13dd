// The aneurysm screens' shared texts.
#include "modules/aneurysm/aneurysm_texts.h"

#include <cctype>
#include <cstdio>

#include "catalog/data_service.h"
#include "engine/ui/graphic.h"
#include "lessons/training_records.h"

namespace trephine::aneurysm_texts {

namespace {

// Without a temporary: a case is looked up on every view switch.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    // Sizes are compared first, so the loop may index both views; two empty names count as equal.
    if (a.size() != b.size()) return false;
    // The comparison is byte by byte. The cast is needed because std::tolower is undefined for a
    // negative char other than EOF.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

const TextStructure* EntryIn(const OverviewLesson& lesson, std::string_view caseName) {
    // The result points into the lesson's own list, so it holds only while that list is left
    // unchanged.
    for (const TextStructure& entry : lesson.hint.possibleDescriptions)
        if (SameIgnoringCase(entry.name, caseName)) return &entry;
    return nullptr;
}

void Show(Text* text, const std::string& buffer) {
    if (text->text() != buffer) text->SetText(buffer);
}

}  // namespace

const TextStructure* HintEntryFor(std::string_view caseName) {
    const OverviewLesson* lesson = DataService::Instance().currentSession.bookmark.currentLesson;
    return lesson ? EntryIn(*lesson, caseName) : nullptr;
}

bool LessonHasDescriptions() {
    const OverviewLesson* lesson = DataService::Instance().currentSession.bookmark.currentLesson;
    return lesson && !lesson->hint.possibleDescriptions.empty();
}

bool RebuildDescription(OverviewLesson& lesson, std::string_view caseName) {
    const TextStructure* entry = EntryIn(lesson, caseName);
    // The lookup comes before the clear, so an unknown case keeps the old description.
    if (!entry) return false;
    lesson.chapterDescription.clear();
    // Texts "A" and "B" give "\nA\nB"; an entry without texts gives an empty description and still
    // returns true.
    for (const std::string& text : entry->descriptions) {
        lesson.chapterDescription += '\n';
        lesson.chapterDescription += text;
    }
    return true;
}

void SetText(Text* text, std::string_view prefix, std::string_view body, std::string& buffer) {
    if (!text) return;
    // The buffer is overwritten here, so neither prefix nor body may be a view into it.
    buffer.assign(prefix);
    buffer.append(body);
    Show(text, buffer);
}

void SetCaseTitle(Text* text, std::size_t position, std::string_view name, std::string& buffer) {
    if (!text) return;
    buffer.assign("Case ");
    // A 64-bit position has at most 20 digits, which with the terminator takes 21 of the 24 bytes,
    // so n is the full length.
    char digits[24];
    int n = std::snprintf(digits, sizeof digits, "%zu", position);
    buffer.append(digits, static_cast<std::size_t>(n));
    buffer.append(" - ");
    buffer.append(name);
    Show(text, buffer);
}

}  // namespace trephine::aneurysm_texts
