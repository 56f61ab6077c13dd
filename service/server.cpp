// Routes, authentication and answers of the local web service.
#include "service/server.h"

#include <httplib.h>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "service/account_store.h"
#include "webclient/account_names.h"

namespace trephine::service {
namespace {

using nlohmann::json;

constexpr const char* kHost = "127.0.0.1";
constexpr std::size_t kMaxRequestBody = 1u << 20;
constexpr std::size_t kMinPasswordLength = 8;    // code points
constexpr std::size_t kMaxPasswordLength = 128;  // bounds the hashing work one request can ask for

void SendJson(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json; charset=UTF-8");
}

void SendError(httplib::Response& res, int status, const std::string& code,
               const std::string& message) {
    SendJson(res, status,
             json{{"code", code}, {"message", message}, {"data", {{"status", status}}}});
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
    if (email.size() > 254) return false;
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

struct Credentials {
    std::string user, password;
};

std::optional<Credentials> BasicCredentials(const httplib::Request& req) {
    std::string header = req.get_header_value("Authorization");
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
    if (colon == std::string::npos) return std::nullopt;
    Credentials c{decoded.substr(0, colon), decoded.substr(colon + 1)};
    sodium_memzero(decoded.data(), decoded.size());
    if (c.user.empty() || c.password.empty()) return std::nullopt;
    return c;
}

json UserJson(const Account& a) {
    json modules = json::array();
    for (const auto& code : a.modules) modules.push_back({{"id", code}});
    return json{{"firstname", a.firstname}, {"lastname", a.lastname}, {"country", a.country},
                {"email", a.email},         {"position", a.position}, {"interests", a.interests},
                {"modules", modules}};
}

// The body of a write operation: a JSON object, or an error answer already sent.
std::optional<json> BodyObject(const httplib::Request& req, httplib::Response& res) {
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        SendError(res, 400, "rest_invalid_json", "Invalid JSON body passed.");
        return std::nullopt;
    }
    return body;
}

// A text field of a body into `out`: an absent key leaves `out` as it is, null empties it; any
// other kind than a text is an invalid parameter (answered, false).
bool ReadText(const json& body, const char* key, std::string& out, httplib::Response& res) {
    auto it = body.find(key);
    if (it == body.end()) return true;
    if (it->is_null()) {
        out.clear();
        return true;
    }
    if (!it->is_string()) {
        SendError(res, 400, "rest_invalid_param", std::string("Invalid parameter(s): ") + key);
        return false;
    }
    out = it->get<std::string>();
    return true;
}

}  // namespace

TarvessaService::TarvessaService(Options options) : options_(std::move(options)) {}

TarvessaService::~TarvessaService() {
    Stop();
}

std::string TarvessaService::origin() const {
    return std::string("http://") + kHost + ":" + std::to_string(port_);
}

std::string TarvessaService::baseUrl() const {
    return origin() + kApiPath;
}

void TarvessaService::Start() {
    if (http_) throw std::logic_error("the service is already running");
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
    store_ = std::make_unique<AccountStore>(options_.dataFile);
    http_ = std::make_unique<httplib::Server>();
    Route();
    if (options_.port == 0) {
        port_ = http_->bind_to_any_port(kHost);
    } else {
        port_ = http_->bind_to_port(kHost, options_.port) ? options_.port : -1;
    }
    if (port_ <= 0) {
        http_.reset();
        store_.reset();
        throw std::runtime_error("cannot listen on " + std::string(kHost) + ":" +
                                 std::to_string(options_.port));
    }
    thread_ = std::thread([server = http_.get()] { server->listen_after_bind(); });
    // stop() only reaches a server whose accept loop has begun.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!http_->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TarvessaService::Stop() {
    if (!http_) return;
    http_->stop();
    if (thread_.joinable()) thread_.join();
    http_.reset();
    store_.reset();
}

void TarvessaService::Route() {
    auto& s = *http_;
    AccountStore& store = *store_;
    const std::string api = kApiPath;

    // The library's default shares the port (SO_REUSEPORT): another program could then bind the
    // same port and receive some of the connections, credentials included. Only the restart
    // convenience of SO_REUSEADDR is kept.
    s.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    s.set_payload_max_length(kMaxRequestBody);
    s.set_read_timeout(std::chrono::seconds(10));
    s.set_write_timeout(std::chrono::seconds(10));
    s.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            if (res.status == 404 || res.status == 405)
                SendError(res, 404, "rest_no_route",
                          "No route was found matching the URL and request method.");
            else if (res.status == 413)
                SendError(res, 413, "rest_request_too_large", "The request body is too large.");
            else
                SendError(res, res.status, "rest_error", "The request could not be handled.");
            return httplib::Server::HandlerResponse::Handled;
        }));
    s.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            SendError(res, 500, "internal_server_error",
                      "There has been a critical error on this website.");
        });
    if (!options_.mediaDir.empty()) s.set_mount_point("/media", options_.mediaDir);

    // Pictures are stored as paths on this service and served as absolute addresses.
    auto picture = [this](const std::string& path) {
        return !path.empty() && path.front() == '/' ? origin() + path : path;
    };

    s.Get(api + "data/news", [&store, picture](const httplib::Request&, httplib::Response& res) {
        json out = json::array();
        for (const auto& n : store.News())
            out.push_back({{"title", n.title},
                           {"text", n.text},
                           {"image", picture(n.image)},
                           {"topic", n.topic},
                           {"url", n.url}});
        SendJson(res, 200, out);
    });
    s.Get(api + "data/banners", [&store, picture](const httplib::Request&, httplib::Response& res) {
        json out = json::array();
        for (const auto& b : store.Banners())
            out.push_back({{"title", b.title},
                           {"text", b.text},
                           {"image", picture(b.image)},
                           {"topic", b.topic},
                           {"url", b.url}});
        SendJson(res, 200, out);
    });
    s.Get(api + "data/preferences", [&store](const httplib::Request&, httplib::Response& res) {
        json out = json::array();
        for (const auto& p : store.Preferences())
            out.push_back({{"code", p.code}, {"name", p.name}});
        SendJson(res, 200, out);
    });
    s.Get(api + "data/modules", [&store, picture](const httplib::Request&, httplib::Response& res) {
        json out = json::array();
        for (const auto& m : store.Modules())
            out.push_back({{"code", m.code},
                           {"topic", m.topic},
                           {"type", m.type},
                           {"area", m.area},
                           {"name", m.name},
                           {"image", picture(m.image)},
                           {"url", m.url}});
        SendJson(res, 200, out);
    });

    // The signed-in account of a request, or an error answer already sent. A login that is not
    // an e-mail address is an unknown user name: accounts are known by e-mail address only.
    auto authenticate = [&store](const httplib::Request& req,
                                 httplib::Response& res) -> std::optional<Account> {
        auto credentials = BasicCredentials(req);
        if (!credentials) {
            SendError(res, 401, "rest_forbidden", "Sorry, you are not allowed to do that.");
            return std::nullopt;
        }
        if (credentials->user.find('@') == std::string::npos) {
            SendError(res, 403, "invalid_username",
                      "Unknown username. Check again or try your email address.");
            return std::nullopt;
        }
        auto hash = store.PasswordHash(credentials->user);
        if (!hash) {
            SendError(res, 403, "invalid_email",
                      "Unknown email address. Check again or try your username.");
            return std::nullopt;
        }
        bool ok = crypto_pwhash_str_verify(hash->c_str(), credentials->password.data(),
                                           credentials->password.size()) == 0;
        sodium_memzero(credentials->password.data(), credentials->password.size());
        if (!ok) {
            SendError(res, 403, "incorrect_password",
                      "The password you entered for the email address " + credentials->user +
                          " is incorrect.");
            return std::nullopt;
        }
        auto account = store.FindAccount(credentials->user);
        if (!account)
            SendError(res, 403, "invalid_email",
                      "Unknown email address. Check again or try your username.");
        return account;
    };

    // Names, country, position and interests of a register or edit body into `profile` (keys the
    // body lacks keep their value).
    auto readProfile = [&store](const json& body, Account& profile, httplib::Response& res) {
        if (!ReadText(body, "firstname", profile.firstname, res) ||
            !ReadText(body, "lastname", profile.lastname, res) ||
            !ReadText(body, "country", profile.country, res) ||
            !ReadText(body, "position", profile.position, res))
            return false;
        auto it = body.find("interests");
        if (it == body.end()) return true;
        profile.interests.clear();
        if (it->is_null()) return true;  // none chosen
        bool valid = it->is_array();
        if (valid) {
            for (const auto& code : *it) {
                if (!code.is_string() || !store.HasPreference(code.get<std::string>())) {
                    valid = false;
                    break;
                }
                std::string c = code.get<std::string>();
                if (std::find(profile.interests.begin(), profile.interests.end(), c) ==
                    profile.interests.end())
                    profile.interests.push_back(c);
            }
        }
        if (!valid) SendError(res, 400, "rest_invalid_param", "Invalid parameter(s): interests");
        return valid;
    };

    s.Get(api + "me", [authenticate](const httplib::Request& req, httplib::Response& res) {
        if (auto account = authenticate(req, res)) SendJson(res, 200, UserJson(*account));
    });

    s.Put(api + "me/edit",
          [&store, authenticate, readProfile](const httplib::Request& req, httplib::Response& res) {
              auto account = authenticate(req, res);
              if (!account) return;
              auto body = BodyObject(req, res);
              if (!body) return;
              Account profile = *account;
              if (!readProfile(*body, profile, res)) return;
              store.UpdateProfile(account->id, profile);
              SendJson(res, 200, UserJson(*store.FindAccount(account->email)));
          });

    s.Post(api + "me/modules",
           [&store, authenticate](const httplib::Request& req, httplib::Response& res) {
               auto account = authenticate(req, res);
               if (!account) return;
               auto body = BodyObject(req, res);
               if (!body) return;
               auto it = body->find("id");
               if (it == body->end() || it->is_null()) {
                   SendError(res, 400, "rest_missing_callback_param", "Missing parameter(s): id");
                   return;
               }
               if (!it->is_string() || !store.HasModule(it->get<std::string>())) {
                   SendError(res, 400, "rest_invalid_param", "Invalid parameter(s): id");
                   return;
               }
               std::string id = it->get<std::string>();
               bool added = store.AddModule(account->id, id);
               SendJson(res, added ? 201 : 200, json{{"id", id}});
           });

    s.Post(api + "register", [&store, readProfile](const httplib::Request& req,
                                                   httplib::Response& res) {
        auto body = BodyObject(req, res);
        if (!body) return;
        Account account;
        std::string password;
        if (!ReadText(*body, "email", account.email, res) ||
            !ReadText(*body, "password", password, res) || !readProfile(*body, account, res))
            return;
        if (account.email.empty() || password.empty()) {
            SendError(res, 400, "rest_missing_callback_param",
                      std::string("Missing parameter(s): ") +
                          (account.email.empty() ? "email" : "password"));
            return;
        }
        if (!IsPlausibleEmail(account.email)) {
            SendError(res, 400, "invalid_email", "The email address isn't correct.");
            return;
        }
        // Basic credentials end the user name at the first ':': such an account could never
        // sign in.
        if (!AccountNames::UsableForSignIn(account.email)) {
            SendError(res, 400, "invalid_email",
                      "An email address with a colon (:) cannot be used to sign in.");
            return;
        }
        std::size_t length = CodePoints(password);
        if (length < kMinPasswordLength || length > kMaxPasswordLength) {
            SendError(res, 400, "rest_invalid_param", "Invalid parameter(s): password");
            return;
        }
        if (store.FindAccount(account.email)) {
            SendError(res, 400, "email_exists", "Sorry, that email address is already used!");
            return;
        }
        char hash[crypto_pwhash_STRBYTES];
        if (crypto_pwhash_str(hash, password.data(), password.size(),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
            throw std::runtime_error("password hashing ran out of memory");
        sodium_memzero(password.data(), password.size());
        if (store.CreateAccount(account, hash) == AccountStore::CreateResult::EmailExists) {
            SendError(res, 400, "email_exists", "Sorry, that email address is already used!");
            return;
        }
        SendJson(res, 201, UserJson(*store.FindAccount(account.email)));
    });
}

}  // namespace trephine::service
