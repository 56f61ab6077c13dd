// The texts the aneurysm screens share: the current lesson's hint entry for a case, the lesson
// description rebuilt from it, and text setters that build into a kept buffer and leave an
// unchanged text alone (switching views then allocates nothing).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace trephine {

class OverviewLesson;
class Text;
struct TextStructure;

namespace aneurysm_texts {

// The current lesson's first hint description whose name is `caseName` (case ignored); null
// without a current lesson or without such an entry.
const TextStructure* HintEntryFor(std::string_view caseName);
// The current lesson files descriptions by case (a lesson without any describes no case).
bool LessonHasDescriptions();
// The lesson's description becomes a line break before each text of the entry named `caseName`;
// without such an entry it is left as it was. True when it was rebuilt.
bool RebuildDescription(OverviewLesson& lesson, std::string_view caseName);

// `text` shows prefix + body (skipped for no text, or when it shows that already).
void SetText(Text* text, std::string_view prefix, std::string_view body, std::string& buffer);
// "Case <position> - <name>".
void SetCaseTitle(Text* text, std::size_t position, std::string_view name, std::string& buffer);

}  // namespace aneurysm_texts
}  // namespace trephine
