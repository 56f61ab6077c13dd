// One blocking HTTP exchange on libcurl, with the client's safety rules: TLS certificates and
// host names verified, no redirects, only http/https, credentials never sent in the clear to
// another machine, the answer body capped, a connect timeout and an overall timeout, and a stop
// that aborts it at once. Runs on a worker thread; it touches nothing shared.
#pragma once
#include <chrono>
#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace trephine {

struct HttpOptions {
    std::chrono::milliseconds connectTimeout{10000};
    // Whole exchange, connect included. Past the screens' own 13-second limit, so their message
    // wins, and short enough that a stuck request soon gives its worker back.
    std::chrono::milliseconds timeout{20000};
    std::size_t maxBodyBytes = 16u * 1024u * 1024u;
};

struct HttpRequest {
    std::string method;                // "GET", "POST", "PUT"
    std::string url;                   // absolute
    std::vector<std::string> headers;  // "Name: value"
    std::string body;                  // sent for POST and PUT
    bool carriesCredentials = false;   // an Authorization header is among `headers`
};

struct HttpResponse {
    long status = 0;
    std::string body;
};

// Sends the request and waits for the whole answer. Throws UnsafeRequestError (nothing sent),
// TransportError (no answer) or ResponseReadError (answer body over the cap). A stop request on
// `stop` (from any thread) aborts the transfer at once, whatever it waits for, and throws
// TaskCancelled.
HttpResponse PerformRequest(const HttpRequest& request, const HttpOptions& options,
                            std::stop_token stop = {});

// `relative` resolved against the absolute `base` (standard URI resolution); throws
// std::invalid_argument for an address that is not absolute http or https, or that carries a
// user name or password.
std::string ResolveUrl(const std::string& base, const std::string& relative);
// The address checked and normalised; throws std::invalid_argument as ResolveUrl.
std::string ParseAbsoluteHttpUrl(const std::string& url);
// The address without any user name or password in it, for messages.
std::string UrlForDisplay(const std::string& url);

// 127.0.0.0/8, ::1 and localhost: hosts that never leave this machine.
bool IsLoopbackHost(std::string_view host);

// Standard Base64 with padding.
std::string Base64Encode(std::string_view bytes);

}  // namespace trephine
