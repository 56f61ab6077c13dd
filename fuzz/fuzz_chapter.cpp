// Fuzzes the training chapter reader: any bytes either read into a chapter whose lessons are
// numbered in their series, or fail with an error that names the file, a line within the text
// and a field.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lessons/chapter_reader.h"

using namespace trephine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        auto chapter = ReadChapter(text, "fuzz");
        for (const ApproachData::Series* s :
             {&chapter->mentalTraining, &chapter->hybridTraning, &chapter->manualTraining})
            for (std::size_t i = 0; i < s->size(); ++i)
                if ((*s)[i]->ID != static_cast<int>(i)) std::abort();
        PendingScenes(*chapter);
    } catch (const ChapterError& e) {
        const long lines = 1 + static_cast<long>(std::count(text.begin(), text.end(), '\n'));
        if (e.file != "fuzz" || e.line < 1 || e.line > lines || e.field.empty()) std::abort();
    }
    return 0;
}
