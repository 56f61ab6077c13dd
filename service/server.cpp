// Routes, authentication and answers of the local web service.
#include "service/server.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "service/account_store.h"
#include "service/password_hasher.h"
#include "webclient/account_names.h"

namespace trephine::service {
namespace {

using nlohmann::json;

constexpr const char* kHost = "127.0.0.1";
constexpr std::size_t kMinPasswordLength = 8;    // code points
constexpr std::size_t kMaxPasswordLength = 128;  // bounds the hashing work one request can ask for
constexpr std::size_t kMaxTextLength = 100;      // names, country, position (code points)
constexpr std::size_t kMaxEmailLength = 254;     // bytes, as mail transport allows
constexpr std::size_t kMaxInterests = 64;

HttpResponse Json(int status, const json& body) {
    HttpResponse res;
    res.status = status;
    res.contentType = "application/json; charset=UTF-8";
    res.body = body.dump();
    return res;
}

// `params`, when given, tells per parameter what is wrong with it, as the WordPress REST API
// does for invalid parameters.
HttpResponse Error(int status, const std::string& code, const std::string& message,
                   const json& params = nullptr) {
    json data = {{"status", status}};
    if (!params.is_null()) data["params"] = params;
    return Json(status, json{{"code", code}, {"message", message}, {"data", data}});
}

HttpResponse InvalidParam(const std::string& key, const std::string& why) {
    return Error(400, "rest_invalid_param", "Invalid parameter(s): " + key, json{{key, why}});
}

HttpResponse NoRoute() {
    return Error(404, "rest_no_route", "No route was found matching the URL and request method.");
}

// The answers the HTTP layer gives on its own.
HttpResponse HttpError(int status) {
    switch (status) {
        case 413:
            return Error(413, "rest_request_too_large", "The request body is too large.");
        case 431:
            return Error(431, "rest_request_too_large", "The request has too many headers.");
        case 503:
            return Error(503, "rest_unavailable", "The service is stopping; try again later.");
        default:
            return Error(500, "internal_server_error",
                         "There has been a critical error on this website.");
    }
}

std::size_t CodePoints(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// An address of the form local@domain.tld: one at-sign, no spaces or control characters, a dot
// inside the domain. Non-ASCII letters are allowed (internationalised addresses).
bool IsPlausibleEmail(const std::string& email) {
    if (email.size() > kMaxEmailLength) return false;
    for (unsigned char c : email)
        if (c <= ' ' || c == 0x7F || c == '<' || c == '>' || c == ',' || c == ';' || c == '"')
            return false;
    auto at = email.find('@');
    if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos)
        return false;
    std::string domain = email.substr(at + 1);
    auto dot = domain.find('.');
    return dot != std::string::npos && dot > 0 && domain.back() != '.' &&
           domain.find("..") == std::string::npos;
}

// "http://127.0.0.1:PORT", the address this service is reached at.
std::string Origin(int port) {
    return std::string("http://") + kHost + ":" + std::to_string(port);
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

struct Credentials {
    std::string user, password;
    ~Credentials() { sodium_memzero(password.data(), password.size()); }
};

std::optional<Credentials> BasicCredentials(const HttpRequest& req) {
    const std::string& header = req.Header("authorization");
    const std::string scheme = "Basic ";
    if (header.size() <= scheme.size() || header.compare(0, scheme.size(), scheme) != 0)
        return std::nullopt;
    std::string encoded = header.substr(scheme.size());
    std::string decoded(encoded.size(), '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(),
                          encoded.data(), encoded.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    decoded.resize(length);
    auto colon = decoded.find(':');
    if (colon == std::string::npos) {
        sodium_memzero(decoded.data(), decoded.size());
        return std::nullopt;
    }
    Credentials c{decoded.substr(0, colon), decoded.substr(colon + 1)};
    sodium_memzero(decoded.data(), decoded.size());
    if (c.user.empty() || c.password.empty()) return std::nullopt;
    return c;
}

// A hash of a random password made with the parameters of every new account: checking a
// password against it costs what checking a real account's costs, so that an address without an
// account answers no faster than one with an account.
const std::string& DummyHash(PasswordHasher& hasher) {
    static std::once_flag once;
    static std::string hash;
    std::call_once(once, [&hasher] {
        unsigned char secret[32];
        randombytes_buf(secret, sizeof secret);
        char text[sodium_base64_ENCODED_LEN(sizeof secret, sodium_base64_VARIANT_ORIGINAL)];
        sodium_bin2base64(text, sizeof text, secret, sizeof secret, sodium_base64_VARIANT_ORIGINAL);
        hash = hasher.Hash(text);
    });
    return hash;
}

json UserJson(const Account& a) {
    json modules = json::array();
    for (const auto& code : a.modules) modules.push_back({{"id", code}});
    return json{{"firstname", a.firstname}, {"lastname", a.lastname}, {"country", a.country},
                {"email", a.email},         {"position", a.position}, {"interests", a.interests},
                {"modules", modules}};
}

// The body of a write operation as a JSON object, or the error answer.
std::optional<json> BodyObject(const HttpRequest& req, std::optional<HttpResponse>& error) {
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        error = Error(400, "rest_invalid_json", "Invalid JSON body passed.");
        return std::nullopt;
    }
    return body;
}

// A text field of a body into `out`: an absent key leaves `out` as it is, null empties it; any
// other kind than a text, or a text longer than `maxLength` code points, is an invalid
// parameter (the error answer set, false).
bool ReadText(const json& body, const char* key, std::string& out,
              std::optional<HttpResponse>& error, std::size_t maxLength = kMaxTextLength) {
    auto it = body.find(key);
    if (it == body.end()) return true;
    if (it->is_null()) {
        out.clear();
        return true;
    }
    if (!it->is_string()) {
        error = InvalidParam(key, std::string(key) + " is not of type string.");
        return false;
    }
    const auto& text = it->get_ref<const std::string&>();
    if (CodePoints(text) > maxLength) {
        error = InvalidParam(key, std::string(key) + " must be at most " +
                                      std::to_string(maxLength) + " characters long.");
        return false;
    }
    out = text;
    return true;
}

// The media type of a Content-Type value, in lower case, without its parameters.
std::string MediaType(const std::string& contentType) {
    std::string type = Lower(contentType.substr(0, contentType.find(';')));
    auto first = type.find_first_not_of(" \t");
    auto last = type.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : type.substr(first, last - first + 1);
}

// The first and last byte of a single "bytes=a-b", "bytes=a-" or "bytes=-n" range within a file
// of `size` bytes; nothing for any other form or a range outside the file.
std::optional<std::pair<unsigned long long, unsigned long long>> ByteRange(
    const std::string& header, unsigned long long size) {
    const std::string prefix = "bytes=";
    if (header.compare(0, prefix.size(), prefix) != 0 || size == 0) return std::nullopt;
    const std::string spec = header.substr(prefix.size());
    const auto dash = spec.find('-');
    if (dash == std::string::npos || spec.find(',') != std::string::npos) return std::nullopt;
    auto number = [](const std::string& text, unsigned long long& out) {
        if (text.empty() || text.size() > 19 ||
            text.find_first_not_of("0123456789") != std::string::npos)
            return false;
        out = std::stoull(text);
        return true;
    };
    unsigned long long first = 0, last = size - 1;
    const std::string a = spec.substr(0, dash), b = spec.substr(dash + 1);
    if (a.empty()) {
        unsigned long long suffix = 0;
        if (!number(b, suffix) || suffix == 0) return std::nullopt;
        first = suffix >= size ? 0 : size - suffix;
    } else {
        if (!number(a, first) || (!b.empty() && !number(b, last))) return std::nullopt;
        last = std::min(last, size - 1);
        if (first > last) return std::nullopt;
    }
    return std::make_pair(first, last);
}

const char* MediaContentType(const std::string& path) {
    static const std::map<std::string, const char*> kTypes = {
        {"png", "image/png"},  {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},  {"webp", "image/webp"},       {"svg", "image/svg+xml"},
        {"txt", "text/plain"}, {"json", "application/json"}, {"mp4", "video/mp4"},
        {"webm", "video/webm"}};
    auto dot = path.rfind('.');
    if (dot != std::string::npos && path.find('/', dot) == std::string::npos) {
        auto it = kTypes.find(Lower(path.substr(dot + 1)));
        if (it != kTypes.end()) return it->second;
    }
    return "application/octet-stream";
}

}  // namespace

// The operations of the service over its store. Reading operations answer on the connection
// threads; every operation that checks or makes a password hash runs on the workers, a bounded
// number at once (each takes 64 MiB for a fraction of a second).
class TarvessaService::Routes {
  public:
    using Route = std::function<HttpResponse(const HttpRequest&)>;

    Routes(TarvessaService& service, AccountStore& store, PasswordHasher& hasher)
        : service_(service),
          store_(store),
          hasher_(hasher),
          accounts_(service.options_.accountThrottle, service.options_.clock),
          addresses_(service.options_.addressThrottle, service.options_.clock) {
        const std::string api = kApiPath;
        quick_[{"GET", api + "data/news"}] = [this](const HttpRequest&) {
            return ContentList(store_.News());
        };
        quick_[{"GET", api + "data/banners"}] = [this](const HttpRequest&) {
            return ContentList(store_.Banners());
        };
        quick_[{"GET", api + "data/preferences"}] = [this](const HttpRequest&) {
            json out = json::array();
            for (const auto& p : store_.Preferences())
                out.push_back({{"code", p.code}, {"name", p.name}});
            return Json(200, out);
        };
        quick_[{"GET", api + "data/modules"}] = [this](const HttpRequest&) {
            json out = json::array();
            for (const auto& m : store_.Modules())
                out.push_back({{"code", m.code},
                               {"topic", m.topic},
                               {"type", m.type},
                               {"area", m.area},
                               {"name", m.name},
                               {"image", Picture(m.image)},
                               {"url", m.url}});
            return Json(200, out);
        };
        slow_[{"GET", api + "me"}] = [this](const HttpRequest& req) { return Me(req); };
        slow_[{"PUT", api + "me/edit"}] = [this](const HttpRequest& req) { return Edit(req); };
        slow_[{"POST", api + "me/modules"}] = [this](const HttpRequest& req) {
            return AddModule(req);
        };
        slow_[{"POST", api + "register"}] = [this](const HttpRequest& req) {
            return Register(req);
        };
    }

    // Refusals of requests from outside this machine's own use, then the reading operations;
    // nothing for an operation of the workers.
    std::optional<HttpResponse> Quick(const HttpRequest& req) {
        if (!ForThisService(req.Header("host")))
            return Error(421, "rest_misdirected_request",
                         "The request is addressed to another host than this service.");
        bool hasBody =
            !req.body.empty() ||
            (!req.Header("content-length").empty() && req.Header("content-length") != "0") ||
            !req.Header("transfer-encoding").empty();
        if (hasBody && MediaType(req.Header("content-type")) != "application/json")
            return Error(415, "rest_unsupported_media_type",
                         "The request body must be JSON, sent as application/json.");
        if (auto route = Find(quick_, req)) return (*route)(req);
        if (Find(slow_, req)) return std::nullopt;
        if ((req.method == "GET" || req.method == "HEAD") && req.path.rfind("/media/", 0) == 0)
            return Media(req.path.substr(7), req.Header("range"));
        return NoRoute();
    }

    // The port is known once the server listens, when requests may already arrive.
    void SetPort(int port) { port_ = port; }

    HttpResponse Slow(const HttpRequest& req) {
        auto route = Find(slow_, req);
        return route ? (*route)(req) : NoRoute();
    }

  private:
    static const Route* Find(const std::map<std::pair<std::string, std::string>, Route>& routes,
                             const HttpRequest& req) {
        // HEAD is GET without the body, which the HTTP layer leaves out.
        auto it = routes.find({req.method == "HEAD" ? "GET" : req.method, req.path});
        return it == routes.end() ? nullptr : &it->second;
    }

    // The Host header names this service: the loopback address or localhost, with its port.
    bool ForThisService(const std::string& host) const {
        std::string port = ":" + std::to_string(port_.load());
        std::string h = Lower(host);
        return h == kHost + port || h == "localhost" + port;
    }

    // Pictures are stored as paths on this service and served as absolute addresses.
    std::string Picture(const std::string& path) const {
        return !path.empty() && path.front() == '/' ? Origin(port_.load()) + path : path;
    }

    HttpResponse ContentList(const std::vector<ContentItem>& items) const {
        json out = json::array();
        for (const auto& n : items)
            out.push_back({{"title", n.title},
                           {"text", n.text},
                           {"image", Picture(n.image)},
                           {"topic", n.topic},
                           {"url", n.url}});
        return Json(200, out);
    }

    // The real path of a file in one media folder: only one whose real path, links resolved,
    // lies inside the folder's real path.
    static std::optional<std::string> MediaPath(const std::string& dir,
                                                const std::string& relative) {
        if (dir.empty()) return std::nullopt;
        char root[PATH_MAX], file[PATH_MAX];
        if (!::realpath(dir.c_str(), root) || !::realpath((dir + "/" + relative).c_str(), file))
            return std::nullopt;
        std::string rootPath = root, filePath = file;
        if (filePath.size() <= rootPath.size() + 1 ||
            filePath.compare(0, rootPath.size(), rootPath) || filePath[rootPath.size()] != '/')
            return std::nullopt;
        return filePath;
    }

    // A regular file of the media folders (the first that has it); with a Range header, the one
    // range of bytes it names (the video player streams a long clip so, starting before it is
    // all down).
    HttpResponse Media(const std::string& relative, const std::string& range) const {
        if (relative.empty() || relative.find('\0') != std::string::npos) return NoRoute();
        std::optional<std::string> found = MediaPath(service_.options_.mediaDir, relative);
        for (const std::string& dir : service_.options_.moreMediaDirs)
            if (!found) found = MediaPath(dir, relative);
        if (!found) return NoRoute();
        const std::string& filePath = *found;
        const char* file = filePath.c_str();
        // Without O_NONBLOCK, opening a FIFO left in the folder would wait for a writer and
        // hold the connection thread; only a regular file is served in any case.
        int fd = ::open(file, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        struct stat info {};
        if (fd < 0) return NoRoute();
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            return NoRoute();
        }
        HttpResponse res;
        res.contentType = MediaContentType(filePath);
        res.fileFd = fd;
        res.fileSize = static_cast<unsigned long long>(info.st_size);
        res.headers.emplace_back("Accept-Ranges", "bytes");
        if (range.empty()) return res;
        const unsigned long long size = res.fileSize;
        auto bytes = ByteRange(range, size);
        if (!bytes) {
            ::close(fd);
            HttpResponse refused =
                Error(416, "range_not_satisfiable", "The range asked for is not in the file.");
            refused.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
            return refused;
        }
        res.status = 206;
        res.fileOffset = bytes->first;
        res.fileSize = bytes->second - bytes->first + 1;
        res.headers.emplace_back("Content-Range", "bytes " + std::to_string(bytes->first) + "-" +
                                                      std::to_string(bytes->second) + "/" +
                                                      std::to_string(size));
        return res;
    }

    // The signed-in account of a request, or the error answer. Sign-ins are throttled per
    // account address and per client address; an unknown address, a user name and a wrong
    // password all cost one password check and count as a failure alike.
    std::optional<Account> Authenticate(const HttpRequest& req,
                                        std::optional<HttpResponse>& error) {
        auto credentials = BasicCredentials(req);
        if (!credentials) {
            error = Error(401, "rest_forbidden", "Sorry, you are not allowed to do that.");
            return std::nullopt;
        }
        const std::string accountKey = "account:" + EmailKey(credentials->user);
        const std::string addressKey = "address:" + req.clientAddress;
        auto wait = std::max(accounts_.Wait(accountKey), addresses_.Wait(addressKey));
        if (wait > LoginThrottle::Duration::zero()) {
            long long seconds = (wait.count() + 999) / 1000;
            // The client shows its invalid-sign-in feedback for this code; the message says why.
            error = Error(429, "incorrect_password",
                          "Too many failed sign-ins. Try again in " + std::to_string(seconds) +
                              (seconds == 1 ? " second." : " seconds."));
            error->headers.emplace_back("Retry-After", std::to_string(seconds));
            return std::nullopt;
        }
        bool named = credentials->user.find('@') != std::string::npos;
        std::optional<std::string> hash;
        if (named) hash = store_.PasswordHash(credentials->user);
        bool ok = hasher_.Verify(hash ? *hash : DummyHash(hasher_), credentials->password) &&
                  hash.has_value();
        std::optional<Account> account;
        if (ok) account = store_.FindAccount(credentials->user);
        if (!account) {
            accounts_.Failed(accountKey);
            addresses_.Failed(addressKey);
            if (!named)
                error = Error(403, "invalid_username",
                              "Unknown username. Check again or try your email address.");
            else if (!hash || ok)
                error = Error(403, "invalid_email",
                              "Unknown email address. Check again or try your username.");
            else
                error = Error(403, "incorrect_password",
                              "The password you entered for the email address " +
                                  credentials->user + " is incorrect.");
            return std::nullopt;
        }
        accounts_.Succeeded(accountKey);
        return account;
    }

    // Names, country, position and interests of a register or edit body into `profile` (keys
    // the body lacks keep their value).
    bool ReadProfile(const json& body, Account& profile, std::optional<HttpResponse>& error) {
        if (!ReadText(body, "firstname", profile.firstname, error) ||
            !ReadText(body, "lastname", profile.lastname, error) ||
            !ReadText(body, "country", profile.country, error) ||
            !ReadText(body, "position", profile.position, error))
            return false;
        auto it = body.find("interests");
        if (it == body.end()) return true;
        profile.interests.clear();
        if (it->is_null()) return true;  // none chosen
        if (!it->is_array() || it->size() > kMaxInterests) {
            error =
                InvalidParam("interests", "interests must be a list of at most " +
                                              std::to_string(kMaxInterests) + " preference codes.");
            return false;
        }
        for (const auto& code : *it) {
            if (!code.is_string() || !store_.HasPreference(code.get<std::string>())) {
                error = InvalidParam("interests", "interests holds an unknown preference code.");
                return false;
            }
            std::string c = code.get<std::string>();
            if (std::find(profile.interests.begin(), profile.interests.end(), c) ==
                profile.interests.end())
                profile.interests.push_back(c);
        }
        return true;
    }

    HttpResponse Me(const HttpRequest& req) {
        std::optional<HttpResponse> error;
        auto account = Authenticate(req, error);
        return account ? Json(200, UserJson(*account)) : *error;
    }

    HttpResponse Edit(const HttpRequest& req) {
        std::optional<HttpResponse> error;
        auto account = Authenticate(req, error);
        if (!account) return *error;
        auto body = BodyObject(req, error);
        if (!body) return *error;
        Account profile = *account;
        if (!ReadProfile(*body, profile, error)) return *error;
        store_.UpdateProfile(account->id, profile);
        return Json(200, UserJson(*store_.FindAccount(account->email)));
    }

    HttpResponse AddModule(const HttpRequest& req) {
        std::optional<HttpResponse> error;
        auto account = Authenticate(req, error);
        if (!account) return *error;
        auto body = BodyObject(req, error);
        if (!body) return *error;
        auto it = body->find("id");
        if (it == body->end() || it->is_null())
            return Error(400, "rest_missing_callback_param", "Missing parameter(s): id");
        if (!it->is_string() || !store_.HasModule(it->get<std::string>()))
            return InvalidParam("id", "id is not a module of this service.");
        std::string id = it->get<std::string>();
        bool added = store_.AddModule(account->id, id);
        return Json(added ? 201 : 200, json{{"id", id}});
    }

    HttpResponse Register(const HttpRequest& req) {
        std::optional<HttpResponse> error;
        auto body = BodyObject(req, error);
        if (!body) return *error;
        Account account;
        std::string password;
        struct Wipe {
            std::string& s;
            ~Wipe() { sodium_memzero(s.data(), s.size()); }
        } wipe{password};
        // An address too long for mail is refused as any other unusable address is, below.
        if (!ReadText(*body, "email", account.email, error, SIZE_MAX) ||
            !ReadText(*body, "password", password, error, kMaxPasswordLength) ||
            !ReadProfile(*body, account, error))
            return *error;
        if (account.email.empty() || password.empty())
            return Error(400, "rest_missing_callback_param",
                         std::string("Missing parameter(s): ") +
                             (account.email.empty() ? "email" : "password"));
        if (!IsPlausibleEmail(account.email))
            return Error(400, "invalid_email", "The email address isn't correct.");
        // Basic credentials end the user name at the first ':': such an account could never
        // sign in.
        if (!AccountNames::UsableForSignIn(account.email))
            return Error(400, "invalid_email",
                         "An email address with a colon (:) cannot be used to sign in.");
        if (CodePoints(password) < kMinPasswordLength)
            return InvalidParam("password", "password must be at least " +
                                                std::to_string(kMinPasswordLength) +
                                                " characters long.");
        if (store_.FindAccount(account.email))
            return Error(400, "email_exists", "Sorry, that email address is already used!");
        if (store_.CreateAccount(account, hasher_.Hash(password)) ==
            AccountStore::CreateResult::EmailExists)
            return Error(400, "email_exists", "Sorry, that email address is already used!");
        return Json(201, UserJson(*store_.FindAccount(account.email)));
    }

    TarvessaService& service_;
    AccountStore& store_;
    PasswordHasher& hasher_;
    std::atomic<int> port_{0};
    LoginThrottle accounts_, addresses_;
    std::map<std::pair<std::string, std::string>, Route> quick_, slow_;
};

TarvessaService::TarvessaService(Options options) : options_(std::move(options)) {}

TarvessaService::~TarvessaService() {
    Stop();
}

std::string TarvessaService::origin() const {
    return Origin(port_);
}

std::string TarvessaService::baseUrl() const {
    return origin() + kApiPath;
}

void TarvessaService::Start() {
    if (http_) throw std::logic_error("the service is already running");
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
    // The hashing processes are made first, before this service has threads or files open.
    hasher_ = std::make_unique<PasswordHasher>(options_.limits.workers);
    try {
        DummyHash(*hasher_);
        store_ = std::make_unique<AccountStore>(options_.dataFile);
    } catch (...) {
        hasher_.reset();
        throw;
    }
    routes_ = std::make_unique<Routes>(*this, *store_, *hasher_);
    http_ = std::make_unique<HttpServer>(
        options_.limits, [this](const HttpRequest& req) { return routes_->Quick(req); },
        [this](const HttpRequest& req) { return routes_->Slow(req); }, &HttpError);
    try {
        port_ = http_->Start(kHost, options_.port);
        routes_->SetPort(port_);
    } catch (...) {
        http_.reset();
        routes_.reset();
        store_.reset();
        hasher_.reset();
        throw;
    }
}

void TarvessaService::Stop() {
    if (!http_) return;
    http_->Stop();
    http_.reset();
    routes_.reset();
    store_.reset();
    hasher_.reset();
}

}  // namespace trephine::service
