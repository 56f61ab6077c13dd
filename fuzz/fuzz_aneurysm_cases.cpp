// Fuzzes the aneurysm case texts' reader: any bytes either read into cases that each have a
// name without an underscore, a full name, a title, a paragraph and a craniotomy, or fail with an
// error that names the file, a line within the text and a field.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scenes/models/aneurysm_cases.h"

using namespace trephine::models;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        for (const auto& c : ReadAneurysmCases(text, "fuzz"))
            if (c.name.empty() || c.name.find('_') != std::string::npos || c.fullName.empty() ||
                c.title.empty() || c.paragraphs.empty() || c.craniotomies.empty())
                std::abort();
    } catch (const AneurysmCaseError& e) {
        const long lines = 1 + static_cast<long>(std::count(text.begin(), text.end(), '\n'));
        if (e.file != "fuzz" || e.line < 1 || e.line > lines || e.field.empty()) std::abort();
    }
    return 0;
}
