// SQLite storage of the local web service.
#include "service/account_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <unordered_map>

#include "service/seed_content.h"
#include "webclient/account_names.h"

namespace trephine::service {
namespace {

// One prepared statement; values are always bound, never pasted into the SQL text.
class Statement {
  public:
    // On a failed prepare SQLite leaves stmt_ null, so throwing here leaks nothing even though the
    // destructor of a half-built object never runs.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("SQL error: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    // Each object owns its sqlite3_stmt; a copy would finalize the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Indexes count from 1. SQLITE_TRANSIENT makes SQLite take its own copy at once, so a
    // temporary such as EmailKey(email) may be gone before Step() runs.
    Statement& Bind(int index, const std::string& text) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int index, long long value) {
        sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    // True while there is a row; throws on an error.
    bool Step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("SQL error: ") + sqlite3_errmsg(db_));
    }
    // Hands back the raw result code instead of throwing, for CreateAccount, which must tell a
    // constraint violation from other errors.
    int StepResult() { return sqlite3_step(stmt_); }
    // Columns count from 0, unlike Bind's indexes. SQL NULL reads as an empty string. The text is
    // fetched before its byte count because fetching may convert the value, and the count must be
    // that of the converted text.
    std::string Text(int column) const {
        const unsigned char* t = sqlite3_column_text(stmt_, column);
        return t ? std::string(reinterpret_cast<const char*>(t),
                               sqlite3_column_bytes(stmt_, column))
                 : std::string();
    }
    long long Int(int column) const { return sqlite3_column_int64(stmt_, column); }

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// With exceptions switched off, malformed JSON parses to a discarded value that is not an array.
// Damaged interests therefore read as an empty list instead of failing the whole account lookup,
// and elements that are not strings are skipped.
std::vector<std::string> ParseTexts(const std::string& json) {
    auto j = nlohmann::json::parse(json, nullptr, false);
    std::vector<std::string> out;
    if (!j.is_array()) return out;
    for (const auto& v : j)
        if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}

// An empty list gives "[]", the same as the column's default. dump() throws on text that is not
// valid UTF-8, which happens while the values are being bound, before anything is written.
std::string TextsToJson(const std::vector<std::string>& texts) {
    return nlohmann::json(texts).dump();
}

// The account an address names: the one stored under exactly that address, else the one whose
// key it shares. The exact match first keeps an account reachable when an older file held two
// addresses that now fold to one key (see RekeyAccounts).
constexpr const char* kAccountByEmail =
    " WHERE email_key = ?1 OR email = ?2 ORDER BY email = ?2 DESC, id LIMIT 1";

// Keys that no address folds to (every registered address holds an '@'): for an account whose
// key is being replaced, or whose address folds to an older account's key.
std::string ParkedKey(const char* why, long long id) {
    // The id makes the key unique: ParkedKey("shared", 7) is "#shared:7". The word before it keeps
    // the temporary "rekey" keys apart from the lasting "shared" ones.
    return std::string("#") + why + ":" + std::to_string(id);
}

}  // namespace

// Stored keys and lookups must both come from this function, or accounts stop being found. When
// the folding changes, RekeyAccounts brings the stored keys up to date at the next open.
std::string EmailKey(const std::string& email) {
    return AccountNames::Key(email);
}

namespace {
// The data file holds every account's password hash: it is made readable and writable by its
// owner only (SQLite gives its journal the same mode), and an existing file is narrowed to that.
void RestrictToOwner(const std::string& path) {
    // Neither an empty path nor ":memory:" names a lasting file; going on would create a stray
    // file called ":memory:".
    if (path.empty() || path == ":memory:" || path.rfind("file:", 0) == 0) return;
    // Creating the file here, before SQLite does, means it never exists with a wider mode. SQLite
    // takes the empty file for a new database.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;  // the open below reports why
    struct stat info {};
    // The mask 077 picks out the group and other bits: 0644 leaves 044 and is narrowed, 0600
    // leaves 0 and is not touched. Working on the descriptor ensures that the file checked is the
    // file changed.
    if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 077) != 0)
        ::fchmod(fd, 0600);
    ::close(fd);
}
}  // namespace

AccountStore::AccountStore(const std::string& path) {
    // Must come before SQLite opens the file: closing any descriptor of a file drops the POSIX
    // locks the process holds on it, and SQLite's locking depends on those.
    RestrictToOwner(path);
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the message and has to be
        // closed; it is null only when there was no memory for it.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("cannot open the data file \"" + path + "\": " + message);
    }
    // Waits up to five seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(db_, 5000);
    // Until a second connection is opened, both pointers name the same one, and Close() relies on
    // this to close it once. A store in memory stays this way, since a second ":memory:"
    // connection would see a separate, empty database.
    contentDb_ = db_;
    try {
        // SQLite sets this per connection and ignores it inside a transaction, so it runs first.
        // Without it the REFERENCES and ON DELETE CASCADE clauses of account_modules would have no
        // effect.
        Exec("PRAGMA foreign_keys = ON");
        bool inMemory = path == ":memory:" || path.empty();
        // With a write-ahead log the content connection can read while db_ is writing.
        if (!inMemory) Exec("PRAGMA journal_mode = WAL");
        CreateSchema();
        RekeyAccounts();
        Seed();
        if (!inMemory) {
            if (sqlite3_open_v2(path.c_str(), &contentDb_,
                                SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK)
                throw std::runtime_error("cannot open the data file \"" + path +
                                         "\" for reading: " + sqlite3_errmsg(contentDb_));
            sqlite3_busy_timeout(contentDb_, 5000);
        }
        // Fills content_ before the constructor returns, so the content getters never meet a null
        // pointer.
        LoadContent();
        // Started last, once everything the thread uses is in place.
        if (!inMemory) watcher_ = std::thread([this] { WatchContent(); });
    } catch (...) {
        // The destructor does not run when a constructor throws, so the connections are closed
        // here.
        Close();
        throw;
    }
}

AccountStore::~AccountStore() {
    Close();
}

void AccountStore::Close() {
    if (watcher_.joinable()) {
        {
            // Setting the flag under the mutex the watcher waits with prevents a lost wake-up
            // between its test of the flag and its sleep.
            std::lock_guard lock(contentMutex_);
            watchStop_ = true;
        }
        watchWake_.notify_all();
        // The watcher uses contentDb_, so it must have ended before the connections are closed.
        watcher_.join();
    }
    if (contentDb_ != db_) sqlite3_close(contentDb_);
    sqlite3_close(db_);
    contentDb_ = db_ = nullptr;
}

void AccountStore::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message belongs to SQLite: it is copied, then freed, before the throw.
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("SQL error: " + message);
    }
}

void AccountStore::CreateSchema() {
    // Runs at every open and leaves existing tables as they are, so a column added here does not
    // reach a file that already has the table. An INTEGER PRIMARY KEY left out of an insert is
    // numbered by SQLite, which is how the content tables get their positions.
    Exec(R"sql(
        CREATE TABLE IF NOT EXISTS accounts (
            id INTEGER PRIMARY KEY,
            email TEXT NOT NULL,
            email_key TEXT NOT NULL UNIQUE,
            password_hash TEXT NOT NULL,
            firstname TEXT NOT NULL DEFAULT '',
            lastname TEXT NOT NULL DEFAULT '',
            country TEXT NOT NULL DEFAULT '',
            position TEXT NOT NULL DEFAULT '',
            interests TEXT NOT NULL DEFAULT '[]',
            created_at TEXT NOT NULL DEFAULT (datetime('now')));
        CREATE INDEX IF NOT EXISTS accounts_by_email ON accounts(email);
        CREATE TABLE IF NOT EXISTS account_modules (
            account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
            module_code TEXT NOT NULL,
            added_at TEXT NOT NULL DEFAULT (datetime('now')),
            PRIMARY KEY (account_id, module_code));
        CREATE TABLE IF NOT EXISTS news (
            position INTEGER PRIMARY KEY, title TEXT, text TEXT, image TEXT, topic TEXT, url TEXT);
        CREATE TABLE IF NOT EXISTS banners (
            position INTEGER PRIMARY KEY, title TEXT, text TEXT, image TEXT, topic TEXT, url TEXT);
        CREATE TABLE IF NOT EXISTS preferences (
            position INTEGER PRIMARY KEY, code TEXT NOT NULL UNIQUE, name TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS modules (
            position INTEGER PRIMARY KEY, code TEXT NOT NULL UNIQUE, topic TEXT, type TEXT,
            area TEXT, name TEXT, image TEXT, url TEXT);
    )sql");
}

void AccountStore::RekeyAccounts() {
    // Keys follow the current folding of addresses (files written before it folded ASCII only,
    // and a newer Unicode may fold more). Where two accounts now fold to one key, the older one
    // takes it and the other keeps a key of its own, reachable by its exact address.
    struct Row {
        long long id;
        std::string key, target;
    };
    std::vector<Row> rows;
    std::unordered_map<std::string, long long> owner;  // key -> the oldest account folding to it
    {
        // Reading in id order lets the oldest account claim a key first.
        Statement s(db_, "SELECT id, email, email_key FROM accounts ORDER BY id");
        while (s.Step()) {
            Row row{s.Int(0), s.Text(2), EmailKey(s.Text(1))};
            // If accounts 3 and 7 fold to one key, emplace succeeds for 3 and fails for 7, whose
            // target becomes "#shared:7". The next open works out the same targets, so the result
            // is stable.
            if (!owner.emplace(row.target, row.id).second) row.target = ParkedKey("shared", row.id);
            rows.push_back(std::move(row));
        }
    }
    // Only accounts whose key changes are kept; when there are none, nothing is written.
    std::erase_if(rows, [](const Row& r) { return r.key == r.target; });
    if (rows.empty()) return;
    // Every changing key is parked first, so that no update meets a key another is giving up.
    Exec("BEGIN");
    try {
        // Suppose account 3 moves from key a to b while account 5 moves from b to c. Setting 3
        // first would break the UNIQUE rule, so both first become "#rekey:3" and "#rekey:5", which
        // frees a and b. Targets are distinct, so the second pass cannot collide either.
        for (const char* pass : {"park", "set"}) {
            for (const Row& r : rows) {
                Statement update(db_, "UPDATE accounts SET email_key = ? WHERE id = ?");
                bool park = std::string_view(pass) == "park";
                update.Bind(1, park ? ParkedKey("rekey", r.id) : r.target).Bind(2, r.id).Step();
            }
        }
        Exec("COMMIT");
    } catch (...) {
        Exec("ROLLBACK");
        throw;
    }
}

void AccountStore::Seed() {
    // Seeded once, when the file is new: content edited in the file later is kept.
    Statement count(db_,
                    "SELECT (SELECT COUNT(*) FROM news) + (SELECT COUNT(*) FROM banners) + "
                    "(SELECT COUNT(*) FROM preferences) + (SELECT COUNT(*) FROM modules)");
    count.Step();
    // One row left in any of the four tables is enough to prevent seeding; a file with all four
    // emptied is seeded again.
    if (count.Int(0) > 0) return;
    // A single transaction makes seeding all or nothing. A partial seed would count as content and
    // never be completed.
    Exec("BEGIN");
    try {
        for (const auto& n : SeedNews()) {
            // The position is left to SQLite, so the order of the seed list becomes the order
            // served.
            Statement s(db_,
                        "INSERT INTO news (title, text, image, topic, url) VALUES (?, ?, ?, ?, ?)");
            s.Bind(1, n.title)
                .Bind(2, n.text)
                .Bind(3, n.image)
                .Bind(4, n.topic)
                .Bind(5, n.url)
                .Step();
        }
        for (const auto& b : SeedBanners()) {
            Statement s(
                db_, "INSERT INTO banners (title, text, image, topic, url) VALUES (?, ?, ?, ?, ?)");
            s.Bind(1, b.title)
                .Bind(2, b.text)
                .Bind(3, b.image)
                .Bind(4, b.topic)
                .Bind(5, b.url)
                .Step();
        }
        for (const auto& p : SeedPreferences()) {
            Statement s(db_, "INSERT INTO preferences (code, name) VALUES (?, ?)");
            s.Bind(1, p.code).Bind(2, p.name).Step();
        }
        for (const auto& m : SeedModules()) {
            Statement s(db_,
                        "INSERT INTO modules (code, topic, type, area, name, image, url) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?)");
            s.Bind(1, m.code).Bind(2, m.topic).Bind(3, m.type).Bind(4, m.area).Bind(5, m.name);
            s.Bind(6, m.image).Bind(7, m.url).Step();
        }
        Exec("COMMIT");
    } catch (...) {
        Exec("ROLLBACK");
        throw;
    }
}

std::optional<Account> AccountStore::FindAccount(const std::string& email) {
    std::lock_guard lock(mutex_);
    Statement s(db_, (std::string("SELECT id, email, firstname, lastname, country, position, "
                                  "interests FROM accounts") +
                      kAccountByEmail)
                         .c_str());
    // Say account 3 holds a shared key and account 7 is parked under "#shared:7". The exact
    // address of 7 matches both rows, but email = ?2 is 1 for row 7 and 0 for row 3, so 7 comes
    // first. Any other spelling finds 3 through the key.
    s.Bind(1, EmailKey(email)).Bind(2, email);
    if (!s.Step()) return std::nullopt;
    Account a;
    a.id = s.Int(0);
    a.email = s.Text(1);
    a.firstname = s.Text(2);
    a.lastname = s.Text(3);
    a.country = s.Text(4);
    a.position = s.Text(5);
    a.interests = ParseTexts(s.Text(6));
    // Runs under the lock taken above; AccountModules takes none itself, as mutex_ cannot be
    // locked twice by one thread.
    a.modules = AccountModules(a.id);
    return a;
}

std::vector<std::string> AccountStore::AccountModules(long long id) {
    // The table's composite primary key leaves it a separate rowid, which grows with each insert
    // and so gives the order of adding.
    Statement s(db_, "SELECT module_code FROM account_modules WHERE account_id = ? ORDER BY rowid");
    s.Bind(1, id);
    std::vector<std::string> out;
    while (s.Step()) out.push_back(s.Text(0));
    return out;
}

std::optional<std::string> AccountStore::PasswordHash(const std::string& email) {
    std::lock_guard lock(mutex_);
    // Uses the same clause as FindAccount, so the hash belongs to the account that FindAccount
    // returns for this address.
    Statement s(db_, (std::string("SELECT password_hash FROM accounts") + kAccountByEmail).c_str());
    s.Bind(1, EmailKey(email)).Bind(2, email);
    if (!s.Step()) return std::nullopt;
    return s.Text(0);
}

AccountStore::CreateResult AccountStore::CreateAccount(const Account& a,
                                                       const std::string& passwordHash) {
    std::lock_guard lock(mutex_);
    Statement s(db_,
                "INSERT INTO accounts (email, email_key, password_hash, firstname, lastname, "
                "country, position, interests) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    s.Bind(1, a.email).Bind(2, EmailKey(a.email)).Bind(3, passwordHash).Bind(4, a.firstname);
    s.Bind(5, a.lastname).Bind(6, a.country).Bind(7, a.position).Bind(8, TextsToJson(a.interests));
    // There is no lookup beforehand: the UNIQUE email_key decides, so two registrations racing for
    // one address cannot both succeed.
    int rc = s.StepResult();
    if (rc == SQLITE_DONE) return CreateResult::Created;
    if (rc == SQLITE_CONSTRAINT) return CreateResult::EmailExists;
    throw std::runtime_error(std::string("SQL error: ") + sqlite3_errmsg(db_));
}

void AccountStore::UpdateProfile(long long id, const Account& p) {
    std::lock_guard lock(mutex_);
    // Leaves the address, its key, the password hash and the modules alone. An id that matches no
    // account changes nothing and raises no error.
    Statement s(db_,
                "UPDATE accounts SET firstname = ?, lastname = ?, country = ?, position = ?, "
                "interests = ? WHERE id = ?");
    s.Bind(1, p.firstname).Bind(2, p.lastname).Bind(3, p.country).Bind(4, p.position);
    s.Bind(5, TextsToJson(p.interests)).Bind(6, id).Step();
}

bool AccountStore::AddModule(long long id, const std::string& code) {
    std::lock_guard lock(mutex_);
    // OR IGNORE passes over a module the account already has, but not a broken foreign key: an
    // unknown account id makes Step() throw.
    Statement s(db_,
                "INSERT OR IGNORE INTO account_modules (account_id, module_code) VALUES (?, ?)");
    s.Bind(1, id).Bind(2, code).Step();
    // The count belongs to the connection's latest write, so it must be read under the same lock:
    // 1 for a new row, 0 for an ignored one.
    return sqlite3_changes(db_) > 0;
}

// The caller must hold contentMutex_, and the query must select five columns in the order of
// ContentItem's fields.
std::vector<ContentItem> AccountStore::ReadContent(const char* sql) {
    Statement s(contentDb_, sql);
    std::vector<ContentItem> out;
    while (s.Step()) out.push_back({s.Text(0), s.Text(1), s.Text(2), s.Text(3), s.Text(4)});
    return out;
}

void AccountStore::LoadContent() {
    // The new copy is built aside; if a query throws, content_ still holds the previous one.
    auto copy = std::make_shared<ContentCopy>();
    {
        std::lock_guard lock(contentMutex_);
        copy->news =
            ReadContent("SELECT title, text, image, topic, url FROM news ORDER BY position");
        copy->banners =
            ReadContent("SELECT title, text, image, topic, url FROM banners ORDER BY position");
        Statement p(contentDb_, "SELECT code, name FROM preferences ORDER BY position");
        while (p.Step()) copy->preferences.push_back({p.Text(0), p.Text(1)});
        Statement m(
            contentDb_,
            "SELECT code, topic, type, area, name, image, url FROM modules ORDER BY position");
        while (m.Step())
            copy->modules.push_back(
                {m.Text(0), m.Text(1), m.Text(2), m.Text(3), m.Text(4), m.Text(5), m.Text(6)});
    }
    // copyMutex_ is held just for the pointer swap, so readers never wait for the queries above.
    std::lock_guard lock(copyMutex_);
    content_ = std::move(copy);
}

void AccountStore::WatchContent() {
    // data_version changes whenever another connection (this store's own writes included, or a
    // tool editing the file) has committed a change.
    long long seen = -1;
    std::unique_lock lock(contentMutex_);
    while (!watchStop_) {
        // Starting from the last version seen makes a failed query look like no change.
        long long version = seen;
        try {
            Statement v(contentDb_, "PRAGMA data_version");
            if (v.Step()) version = v.Int(0);
        } catch (const std::exception&) {
            // a busy file is tried again at the next round
        }
        // Version numbers mean something only when compared on one connection, so the first round,
        // with seen at -1, just records a baseline.
        if (seen >= 0 && version != seen) {
            // LoadContent locks contentMutex_ itself and would deadlock if it were still held
            // here.
            lock.unlock();
            try {
                LoadContent();
            } catch (const std::exception&) {
                version = seen;  // read again next round
            }
            lock.lock();
        }
        seen = version;
        // Releases the mutex while waiting, and Close() can cut the second short.
        watchWake_.wait_for(lock, std::chrono::seconds(1), [this] { return watchStop_; });
    }
}

// A caller's pointer keeps its copy alive after a reload replaces it, and a published copy is
// never modified, so it can be read without a lock.
std::shared_ptr<const AccountStore::ContentCopy> AccountStore::CurrentContent() {
    std::lock_guard lock(copyMutex_);
    return content_;
}

std::vector<ContentItem> AccountStore::News() {
    return CurrentContent()->news;
}

std::vector<ContentItem> AccountStore::Banners() {
    return CurrentContent()->banners;
}

std::vector<PreferenceItem> AccountStore::Preferences() {
    return CurrentContent()->preferences;
}

std::vector<ModuleItem> AccountStore::Modules() {
    return CurrentContent()->modules;
}

bool AccountStore::HasPreference(const std::string& code) {
    // Holding one pointer makes begin() and end() refer to the same copy even if a reload happens
    // in between.
    auto content = CurrentContent();
    return std::any_of(content->preferences.begin(), content->preferences.end(),
                       [&code](const PreferenceItem& p) { return p.code == code; });
}

// The schema does not tie account_modules.module_code to the modules table, so AddModule stores
// whatever code it is given; this tells a caller whether the code is among the modules served.
bool AccountStore::HasModule(const std::string& code) {
    auto content = CurrentContent();
    return std::any_of(content->modules.begin(), content->modules.end(),
                       [&code](const ModuleItem& m) { return m.code == code; });
}

}  // namespace trephine::service
