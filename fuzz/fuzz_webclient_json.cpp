// Fuzzes the web-service client's answer readers: any bytes as every answer the client reads (one
// contract, a list of them, an error body), then the domain records made from what was read and
// the request bodies written back. A reading error is the only allowed way to refuse the bytes;
// any other exception, crash or leak is a fault.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "webclient/contracts.h"
#include "webclient/errors.h"
#include "webclient/records.h"

using namespace trephine;

namespace {

template <typename F>
void Refusable(F&& read) {
    try {
        read();
    } catch (const ResponseReadError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);

    Refusable([&] {
        User user(ReadJson<UserContract>(body));
        // What the profile edit would send back from it.
        Edit edit(user.Firstname(), user.Lastname(), user.Country(), user.Position(),
                  user.Interests());
        WriteContract(edit.ToContract())
            .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        for (const UserModule& m : user.Modules()) WriteContract(m.ToContract());
    });
    Refusable([&] { UserModule(ReadJson<UserModuleContract>(body)); });
    Refusable([&] {
        RegistrationContract r = ReadJson<RegistrationContract>(body);
        WriteContract(r).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    });
    Refusable([&] { WriteContract(ReadJson<EditContract>(body)); });
    Refusable([&] { ReadJson<WpErrorContract>(body); });
    Refusable([&] {
        for (const auto& c : ReadJsonArray<NewsContract>(body)) News n(c);
    });
    Refusable([&] {
        for (const auto& c : ReadJsonArray<BannerContract>(body)) Banner b(c);
    });
    Refusable([&] {
        for (const auto& c : ReadJsonArray<ModuleContract>(body)) Module m(c);
    });
    Refusable([&] {
        for (const auto& c : ReadJsonArray<PreferenceContract>(body)) Preference p(c);
    });
    return 0;
}
