// TarvessaApi: the client of the maker's web service. Each operation is one HTTP request under
// the base URL, run on the engine's workers; its task completes on the main thread with the
// answer's domain records, or fails with TarvessaException (the service's error code and
// message), ResponseReadError, TransportError or UnsafeRequestError (errors.h), or with
// TaskCancelled when the engine goes away first (the request is then aborted at once).
//
// Operations with an e-mail address and a password send HTTP Basic credentials, unless either is
// empty. Credentials never go over plain HTTP to a host other than this machine.
#pragma once
#include <string>
#include <vector>

#include "engine/routine/task.h"
#include "webclient/errors.h"
#include "webclient/http_client.h"
#include "webclient/records.h"

namespace trephine {

class TarvessaApi {
  public:
    // baseUrl: absolute http(s) address ending in "/"; throws std::invalid_argument otherwise.
    explicit TarvessaApi(const std::string& baseUrl, HttpOptions options = {});

    const std::string& BaseUrl() const { return baseUrl_; }
    const HttpOptions& options() const { return options_; }

    // Service content (no credentials)
    Task<std::vector<Module>> GetModulesAsync() const;          // GET data/modules
    Task<std::vector<News>> GetNewsAsync() const;               // GET data/news
    Task<std::vector<Preference>> GetPreferencesAsync() const;  // GET data/preferences
    Task<std::vector<Banner>> GetBannersAsync() const;          // GET data/banners

    // The user's account
    Task<User> MeAsync(const std::string& email, const std::string& password) const;  // GET me
    Task<User> EditAsync(const Edit& edit, const std::string& email,
                         const std::string& password) const;           // PUT me/edit
    Task<User> RegisterAsync(const Registration& registration) const;  // POST register
    Task<UserModule> AddModuleAsync(const UserModule& module, const std::string& email,
                                    const std::string& password) const;  // POST me/modules

    // The request an operation sends (headers and body), before it is sent.
    HttpRequest CreateRequest(const std::string& method, const std::string& url,
                              const std::string& email, const std::string& password,
                              const std::string* body) const;

  private:
    std::string baseUrl_;
    HttpOptions options_;
};

// Answer handling: an answer outside 200-299 becomes the service's error, read from its body
// (a body that is not a JSON error object is a ResponseReadError instead).
void HandleErrorStatus(const HttpResponse& response);  // throws for a status outside 200-299
TarvessaException CreateException(const std::string& json);

}  // namespace trephine
