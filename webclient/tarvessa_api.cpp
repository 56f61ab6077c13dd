// The web-service operations: request building, sending on a worker, answer handling.
#include "webclient/tarvessa_api.h"

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/routine/worker.h"

namespace trephine {
namespace {

std::string CreateContent(const nlohmann::json& contract) {
    // UTF-8 bytes as they stand; keys come out in ascending order.
    return contract.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

// Sends `request` on a worker and turns the answer with `read` (also on the worker, so a large
// answer never stalls a frame); the task completes in the frame loop. The engine's teardown stops
// the request at once, and the task fails as cancelled.
template <typename Read>
auto Send(HttpRequest request, HttpOptions options, Read read) {
    return RunInBackground(Engine::Current().workers(),
                           [request = std::move(request), options, read](std::stop_token stop) {
                               HttpResponse response = PerformRequest(request, options, stop);
                               HandleErrorStatus(response);
                               return read(response.body);
                           });
}

template <typename Record, typename Contract>
std::vector<Record> ReadList(const std::string& body) {
    auto contracts = ReadJsonArray<Contract>(body);
    std::vector<Record> out;
    out.reserve(contracts.size());
    for (const auto& c : contracts) out.emplace_back(c);
    return out;
}

// Runs the synchronous part of an operation (building the body and the request); a failure there
// still ends the operation's task instead of escaping the call.
template <typename Start>
auto Guard(Start start) -> decltype(start()) {
    try {
        return start();
    } catch (...) {
        using TaskType = decltype(start());
        using Value = std::remove_cvref_t<decltype(std::declval<TaskType&>().Result())>;
        TaskSource<Value> failed;
        failed.SetException(std::current_exception());
        return failed.GetTask();
    }
}

User ReadUser(const std::string& body) {
    return User(ReadJson<UserContract>(body));
}

}  // namespace

TarvessaApi::TarvessaApi(const std::string& baseUrl, HttpOptions options)
    : baseUrl_(ParseAbsoluteHttpUrl(baseUrl)), options_(options) {}

HttpRequest TarvessaApi::CreateRequest(const std::string& method, const std::string& url,
                                       const std::string& email, const std::string& password,
                                       const std::string* body) const {
    HttpRequest request;
    request.method = method;
    request.url = ResolveUrl(baseUrl_, url);
    request.headers.push_back("Accept: application/json");
    if (!email.empty() && !password.empty()) {
        request.headers.push_back("Authorization: Basic " + Base64Encode(email + ":" + password));
        request.carriesCredentials = true;
    }
    if (body) {
        request.headers.push_back("Content-Type: application/json");
        request.body = *body;
    }
    return request;
}

Task<std::vector<Module>> TarvessaApi::GetModulesAsync() const {
    return Guard([&] {
        return Send(CreateRequest("GET", "data/modules", "", "", nullptr), options_,
                    ReadList<Module, ModuleContract>);
    });
}

Task<std::vector<News>> TarvessaApi::GetNewsAsync() const {
    return Guard([&] {
        return Send(CreateRequest("GET", "data/news", "", "", nullptr), options_,
                    ReadList<News, NewsContract>);
    });
}

Task<std::vector<Preference>> TarvessaApi::GetPreferencesAsync() const {
    return Guard([&] {
        return Send(CreateRequest("GET", "data/preferences", "", "", nullptr), options_,
                    ReadList<Preference, PreferenceContract>);
    });
}

Task<std::vector<Banner>> TarvessaApi::GetBannersAsync() const {
    return Guard([&] {
        return Send(CreateRequest("GET", "data/banners", "", "", nullptr), options_,
                    ReadList<Banner, BannerContract>);
    });
}

Task<User> TarvessaApi::MeAsync(const std::string& email, const std::string& password) const {
    return Guard([&] {
        return Send(CreateRequest("GET", "me", email, password, nullptr), options_, ReadUser);
    });
}

Task<User> TarvessaApi::EditAsync(const Edit& edit, const std::string& email,
                                  const std::string& password) const {
    return Guard([&] {
        std::string body = CreateContent(WriteContract(edit.ToContract()));
        return Send(CreateRequest("PUT", "me/edit", email, password, &body), options_, ReadUser);
    });
}

Task<User> TarvessaApi::RegisterAsync(const Registration& registration) const {
    return Guard([&] {
        std::string body = CreateContent(WriteContract(registration.ToContract()));
        return Send(CreateRequest("POST", "register", "", "", &body), options_, ReadUser);
    });
}

Task<UserModule> TarvessaApi::AddModuleAsync(const UserModule& module, const std::string& email,
                                             const std::string& password) const {
    return Guard([&] {
        std::string body = CreateContent(WriteContract(module.ToContract()));
        return Send(CreateRequest("POST", "me/modules", email, password, &body), options_,
                    [](const std::string& answer) {
                        return UserModule(ReadJson<UserModuleContract>(answer));
                    });
    });
}

void HandleErrorStatus(const HttpResponse& response) {
    if (response.status >= 200 && response.status <= 299) return;
    throw CreateException(response.body);
}

TarvessaException CreateException(const std::string& json) {
    // An error page that is not a JSON error object is a reading error, not a service error.
    WpErrorContract error = ReadJson<WpErrorContract>(json);
    return TarvessaException(error.code.value_or(""), error.message.value_or(""));
}

}  // namespace trephine
