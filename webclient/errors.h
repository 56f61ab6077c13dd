// The ways a web-service operation fails. A service that answered with an error is a
// TarvessaException; every other failure has its own type, so a caller that handles only the
// service's error codes lets these pass on.
#pragma once
#include <stdexcept>
#include <string>

namespace trephine {

// The service answered outside 200-299 with an error body: its `code` and `message`.
class TarvessaException : public std::runtime_error {
  public:
    TarvessaException(std::string code, const std::string& message)
        : std::runtime_error(message), code_(std::move(code)) {}
    const std::string& Code() const { return code_; }

  private:
    std::string code_;
};

// An answer body that does not read as what the operation expects: empty, not JSON, the wrong
// shape, a user without modules, or larger than the client accepts.
class ResponseReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The request never got an answer: refused connection, name resolution, TLS, timeout.
class TransportError : public std::runtime_error {
  public:
    TransportError(const std::string& message, int curlCode, bool timedOut)
        : std::runtime_error(message), curlCode_(curlCode), timedOut_(timedOut) {}
    int curlCode() const { return curlCode_; }
    bool timedOut() const { return timedOut_; }

  private:
    int curlCode_;
    bool timedOut_;
};

// A request the client refuses to send, e.g. credentials over plain HTTP to another machine.
class UnsafeRequestError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace trephine
