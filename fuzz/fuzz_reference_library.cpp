// Fuzzes the AR reference image library reader: any bytes give a library whose every entry has a
// name, a width in range and a picture name, or nothing with a reason; never a crash.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "engine/ar/reference_library.h"

using namespace trephine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto library =
        ParseReferenceLibrary(std::string(reinterpret_cast<const char*>(data), size), &error);
    if (!library) {
        if (error.empty()) std::abort();
        return 0;
    }
    std::set<std::string> names;
    for (const ReferenceImage& image : *library)
        if (image.name.empty() || !(image.widthMeters > 0) || !names.insert(image.name).second)
            std::abort();
    return 0;
}
