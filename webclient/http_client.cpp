// The libcurl exchange behind every web-service operation.
#include "webclient/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "engine/routine/task.h"
#include "webclient/errors.h"

namespace trephine {
namespace {

// Sends one HTTP request through libcurl and returns the status and body, along with the address
// and Base64 helpers around it. PerformRequest checks the address and the credentials rule first,
// then sets up an easy handle, and Transfer drives it to its end while Write collects the answer
// into a Sink. Failures come out as the types of errors.h, or as TaskCancelled when the stop token
// fires. Every request has its own handles; the one thing requests share is libcurl's global
// setup, which call_once runs a single time while other threads wait for it.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Owns one libcurl URL handle. Copying is deleted because two owners would clean up the same
// handle twice.
struct UrlHandle {
    UrlHandle() : h(curl_url()) {
        if (!h) throw std::bad_alloc();
    }
    ~UrlHandle() { curl_url_cleanup(h); }
    UrlHandle(const UrlHandle&) = delete;
    UrlHandle& operator=(const UrlHandle&) = delete;

    // Copies the part out and frees libcurl's own string. A part that is absent and one that
    // cannot be read both give "", which is why SetAbsolute tests with empty().
    std::string Get(CURLUPart part, unsigned flags = 0) const {
        char* out = nullptr;
        if (curl_url_get(h, part, &out, flags) != CURLUE_OK || !out) return {};
        std::string s(out);
        curl_free(out);
        return s;
    }
    CURLU* h;
};

// Expects a fresh handle: with no earlier address to resolve against, a relative one is refused,
// and so is one without a scheme.
void SetAbsolute(UrlHandle& u, const std::string& url) {
    if (curl_url_set(u.h, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        throw std::invalid_argument("not an absolute address: \"" + url + "\"");
    std::string scheme = u.Get(CURLUPART_SCHEME);
    if (scheme != "http" && scheme != "https")
        throw std::invalid_argument("the web service address must be http or https, not \"" +
                                    scheme + "\"");
    // Credentials in the address would be sent on every request, whatever the operation, and
    // outside the plain-HTTP rule: they are not accepted there.
    if (!u.Get(CURLUPART_USER).empty() || !u.Get(CURLUPART_PASSWORD).empty())
        throw std::invalid_argument(
            "the web service address must not contain a user name or password");
    if (u.Get(CURLUPART_HOST).empty())
        throw std::invalid_argument("the address has no host: \"" + url + "\"");
}

// The limit of three digits also keeps std::stoi in IsIpv4Loopback within range, so it cannot
// throw there.
bool IsAllDigits(std::string_view s) {
    return !s.empty() && s.size() <= 3 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsIpv4Loopback(std::string_view host) {
    // Four dotted decimal parts, the first 127.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = host.find('.', start);
        // The last part has no dot after it and takes the rest of the text. A trailing dot yields
        // an empty last part, which IsAllDigits refuses, and the short form "127.1" gives two
        // parts and fails the count.
        parts.push_back(host.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (parts.size() != 4) return false;
    for (auto p : parts) {
        if (!IsAllDigits(p) || std::stoi(std::string(p)) > 255) return false;
    }
    return parts[0] == "127";
}

// What Write needs between calls. The overflow flag is kept because libcurl reports a refused
// write merely as a write error, from which the size limit could not be told.
struct Sink {
    std::string body;
    std::size_t cap;
    bool overflow = false;
};

size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t n = size * count;
    // Checked before appending, so the body never grows past the cap. With a cap of 100 and 90
    // bytes held, a chunk of 10 still fits and one of 11 aborts.
    if (sink->body.size() + n > sink->cap) {
        sink->overflow = true;
        return 0;  // aborts the transfer
    }
    sink->body.append(data, n);
    return n;
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

// Multi-handle codes are a different enumeration from the CURLcode that TransportError carries, so
// the real reason goes into the text and a fixed code fills the number.
[[noreturn]] void ThrowMultiError(const std::string& where, CURLMcode code) {
    throw TransportError(where + ": " + curl_multi_strerror(code), CURLE_FAILED_INIT, false);
}

// Runs the transfer of `easy` to its end. It waits through a multi handle rather than
// curl_easy_perform so that a stop wakes the wait at once (curl_multi_wakeup may be called from
// any thread) instead of at libcurl's next progress call, up to a second later.
CURLcode Transfer(CURL* easy, const std::stop_token& stop, const std::string& where) {
    std::unique_ptr<CURLM, MultiDeleter> owned(curl_multi_init());
    if (!owned)
        throw TransportError(where + ": cannot create an HTTP client", CURLE_FAILED_INIT, false);
    CURLM* multi = owned.get();
    CURLMcode mc = curl_multi_add_handle(multi, easy);
    if (mc != CURLM_OK) ThrowMultiError(where, mc);
    // Detaches the easy handle on every way out, exceptions included. Locals are destroyed in
    // reverse order: first the stop callback, then this, then the multi handle, so the easy handle
    // is removed before the multi handle is cleaned up.
    struct Detach {
        CURLM* multi;
        CURL* easy;
        ~Detach() { curl_multi_remove_handle(multi, easy); }
    } detach{multi, easy};
    // Declared after the multi handle, so it is gone before the handle is cleaned up.
    std::stop_callback wake(stop, [multi] { curl_multi_wakeup(multi); });
    while (true) {
        // Tested on every round, because a wake-up merely ends the poll below. A stop requested
        // before the call throws here before anything is sent.
        if (stop.stop_requested()) throw TaskCancelled("the request " + where + " was stopped");
        int running = 0;
        if ((mc = curl_multi_perform(multi, &running)) != CURLM_OK) ThrowMultiError(where, mc);
        int queued = 0;
        // The multi handle holds a single transfer, so the first finished message is this one's.
        // Its result is copied out before Detach runs, which would invalidate the message.
        while (CURLMsg* message = curl_multi_info_read(multi, &queued))
            if (message->msg == CURLMSG_DONE) return message->data.result;
        // libcurl's own timers (connect and overall timeouts) bound this wait as well.
        if ((mc = curl_multi_poll(multi, nullptr, 0, 1000, nullptr)) != CURLM_OK)
            ThrowMultiError(where, mc);
    }
}
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

std::string ParseAbsoluteHttpUrl(const std::string& url) {
    UrlHandle u;
    SetAbsolute(u, url);
    return u.Get(CURLUPART_URL);
}

// The second set on the same handle resolves against the base already in it. The base's last path
// segment is replaced unless it ends in a slash: "/api/" with "users" gives "/api/users", but
// "/api" gives "/users".
std::string ResolveUrl(const std::string& base, const std::string& relative) {
    UrlHandle u;
    SetAbsolute(u, base);
    if (curl_url_set(u.h, CURLUPART_URL, relative.c_str(), 0) != CURLUE_OK)
        throw std::invalid_argument("cannot resolve \"" + relative +
                                    "\" against the service address");
    return u.Get(CURLUPART_URL);
}

// Used for error messages, so user name and password are removed, and an address that cannot be
// parsed is not echoed.
std::string UrlForDisplay(const std::string& url) {
    UrlHandle u;
    if (curl_url_set(u.h, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return "(unreadable address)";
    curl_url_set(u.h, CURLUPART_USER, nullptr, 0);
    curl_url_set(u.h, CURLUPART_PASSWORD, nullptr, 0);
    return u.Get(CURLUPART_URL);
}

// Brackets go first, then one trailing dot, then case: "[::1]" is compared as "::1" and
// "LOCALHOST." as "localhost". Names are compared as text, with no lookup.
bool IsLoopbackHost(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);
    std::string lower(host);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower == "localhost" || lower == "::1" || lower == "0:0:0:0:0:0:0:1" ||
           IsIpv4Loopback(lower);
}

std::string Base64Encode(std::string_view bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs of zero or one byte.
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                     (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One or two bytes are left over. "Ma" gives the sextets 19, 22 and 4, so "TWE="; "M" alone
    // gives 19 and 16, so "TQ==".
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        bool two = i + 1 < bytes.size();
        if (two) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += two ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Returns normally for any HTTP status, 404 and 500 included; judging it is left to the caller.
// Throws UnsafeRequestError before sending, TransportError when the exchange fails and
// ResponseReadError when the body is too large.
HttpResponse PerformRequest(const HttpRequest& request, const HttpOptions& options,
                            std::stop_token stop) {
    InitCurlOnce();
    const std::string where = request.method + " " + UrlForDisplay(request.url);

    UrlHandle target;
    try {
        SetAbsolute(target, request.url);
    } catch (const std::invalid_argument& e) {
        throw UnsafeRequestError(where + ": " + e.what());
    }
    // Basic credentials are only encoded, not encrypted: over plain HTTP they may only travel
    // inside this machine.
    if (request.carriesCredentials && target.Get(CURLUPART_SCHEME) == "http" &&
        !IsLoopbackHost(target.Get(CURLUPART_HOST)))
        throw UnsafeRequestError(where +
                                 ": refusing to send credentials over plain HTTP to a host "
                                 "other than this machine; use https");

    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        throw TransportError(where + ": cannot create an HTTP client", CURLE_FAILED_INIT, false);
    CURL* c = curl.get();

    std::unique_ptr<curl_slist, ListDeleter> headers;
    auto append = [&headers](const char* line) {
        curl_slist* head = curl_slist_append(headers.get(), line);
        if (!head) throw std::bad_alloc();  // the old list is untouched and still owned
        // libcurl returns the same head for a list that already has entries, so reset without
        // release would free the list just extended.
        headers.release();
        headers.reset(head);
    };
    for (const auto& h : request.headers) append(h.c_str());
    append("Expect:");  // no "100-continue" round trip before a body

    Sink sink{{}, options.maxBodyBytes};
    char error[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect comes back as an ordinary 3xx answer, so credentials do not travel on to a host
    // that the check above has not seen.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options.connectTimeout.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
    // Refuses early when the size is known beforehand; Write enforces the same limit while the
    // data arrives.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    if (request.method == "POST" || request.method == "PUT") {
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
        // libcurl keeps this pointer without copying, so the request must stay unchanged until
        // Transfer returns. Setting it also makes the request a POST, and for PUT the next line
        // changes just the verb.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.c_str());
        if (request.method == "PUT") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "PUT");
    } else if (request.method != "GET") {
        // Other methods, such as DELETE, go out without request.body.
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    CURLcode rc = Transfer(c, stop, where);
    // Must come before the general check: a write that Write refused also sets rc, and would
    // otherwise be reported as a TransportError.
    if (sink.overflow || rc == CURLE_FILESIZE_EXCEEDED)
        throw ResponseReadError(where + ": the answer body is larger than " +
                                std::to_string(options.maxBodyBytes) + " bytes");
    if (rc != CURLE_OK) {
        // The buffer stays empty when libcurl has no details, so the generic text for the code
        // stands in.
        std::string detail = error[0] ? error : curl_easy_strerror(rc);
        throw TransportError(where + ": " + detail, rc, rc == CURLE_OPERATION_TIMEDOUT);
    }
    HttpResponse response;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(sink.body);
    return response;
}

}  // namespace trephine
