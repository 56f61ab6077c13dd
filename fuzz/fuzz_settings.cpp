// Fuzzes the settings file reader: any bytes as the file must open as nothing or as entries that
// survive a round trip, and any bytes as a plaintext must parse as nothing or round-trip exactly.
#include <sodium.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/platform/settings_store.h"

using namespace trephine;

namespace {

// A fixed key: the seeds are sealed with it, so the fuzzer starts from files that authenticate.
const SettingsFile::Key kKey = [] {
    SettingsFile::Key key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(i);
    return key;
}();

void CheckRoundTrip(const SettingsFile::Entries& entries) {
    if (SettingsFile::Parse(SettingsFile::Serialize(entries)) != entries) std::abort();
    if (SettingsFile::Open(SettingsFile::Seal(entries, kKey), kKey) != entries) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return sodium_init() < 0 ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto opened = SettingsFile::Open(bytes, kKey)) {
        // Whatever opens must also count as sealed, or the store could replace such a file
        // when its key is not at hand.
        if (!SettingsFile::LooksSealed(bytes)) std::abort();
        CheckRoundTrip(*opened);
    }
    if (auto parsed = SettingsFile::Parse(bytes)) CheckRoundTrip(*parsed);
    return 0;
}
