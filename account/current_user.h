// The user as the app knows it, online or offline: what the account manager signs in with and
// greets by, rebuilt from the settings store at start.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace trephine {

struct UserModule;  // a module record of the web-service client

struct CurrentUser {
    std::string email;  // the e-mail address used to sign in
    std::string name;   // the first name shown in the welcome line
    // The user's modules as last fetched from the web service; null offline (none fetched),
    // which is not the same as a fetched empty list.
    std::shared_ptr<const std::vector<UserModule>> modules;
    std::string password;  // the password used to sign in, spaces already removed
};

}  // namespace trephine
