// The local service's data file: accounts (passwords as libsodium hashes), the modules on each
// account, and the content it serves (news, banners, interest preferences, modules), seeded when
// the file is new. SQLite with parameterised statements only. Accounts go through one connection
// behind a mutex. The content is served from a copy in memory, so that a list never waits for an
// account's write to reach the disk; a background thread reads it again through a second
// connection whenever the file has changed (content edited in the file shows within a second).
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;

namespace trephine::service {

struct Account {
    long long id = 0;
    std::string email, firstname, lastname, country, position;
    std::vector<std::string> interests;
    std::vector<std::string> modules;  // module codes, in the order they were added
};

struct ContentItem {  // a news item or a banner
    std::string title, text, image, topic, url;
};
struct PreferenceItem {
    std::string code, name;
};
struct ModuleItem {
    std::string code, topic, type, area, name, image, url;
};

class AccountStore {
  public:
    // Opens (or creates and seeds) the file; ":memory:" for a store that lives with the process.
    // Throws std::runtime_error when the file cannot be opened.
    explicit AccountStore(const std::string& path);
    ~AccountStore();
    AccountStore(const AccountStore&) = delete;
    AccountStore& operator=(const AccountStore&) = delete;

    // Accounts. E-mail addresses match whatever their case and Unicode form (AccountNames::Key).
    std::optional<Account> FindAccount(const std::string& email);
    std::optional<std::string> PasswordHash(const std::string& email);
    enum class CreateResult { Created, EmailExists };
    CreateResult CreateAccount(const Account& account, const std::string& passwordHash);
    void UpdateProfile(long long id,
                       const Account& profile);             // names, country, position, interests
    bool AddModule(long long id, const std::string& code);  // false when it was there already

    // Content, in the order it is served.
    std::vector<ContentItem> News();
    std::vector<ContentItem> Banners();
    std::vector<PreferenceItem> Preferences();
    std::vector<ModuleItem> Modules();
    bool HasPreference(const std::string& code);
    bool HasModule(const std::string& code);

  private:
    struct ContentCopy {
        std::vector<ContentItem> news, banners;
        std::vector<PreferenceItem> preferences;
        std::vector<ModuleItem> modules;
    };

    void Exec(const char* sql);
    void CreateSchema();
    void RekeyAccounts();
    void Seed();
    std::vector<std::string> AccountModules(long long id);
    std::vector<ContentItem> ReadContent(const char* query);
    void LoadContent();
    void WatchContent();
    std::shared_ptr<const ContentCopy> CurrentContent();
    void Close();

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::mutex contentMutex_;       // the reading connection and the watcher's state
    sqlite3* contentDb_ = nullptr;  // db_ itself for a store in memory, which nothing else edits
    std::mutex copyMutex_;
    std::shared_ptr<const ContentCopy> content_;
    std::condition_variable watchWake_;
    bool watchStop_ = false;
    std::thread watcher_;
};

std::string EmailKey(const std::string& email);  // the address's AccountNames::Key

}  // namespace trephine::service
