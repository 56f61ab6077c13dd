// The encrypted settings file: values across a restart, damaged and foreign files, atomic
// rewrites, and that no secret reaches the disk in the clear or the log at all.
#include "engine/platform/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/core/log.h"

using namespace trephine;
namespace fs = std::filesystem;

namespace {

const std::string kPassword = "Pw-for-tests1";
const std::string kSalt = "SaltTest9";

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

class SettingsStoreTest : public ::testing::Test {
  protected:
    SettingsStoreTest() {
        std::string tmpl = (fs::temp_directory_path() / "trephine-store-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        file = dir / "settings.dat";
    }
    ~SettingsStoreTest() override { fs::remove_all(dir); }

    // A file holding a number and a text, written by a store that is gone again.
    void WriteSample() {
        SettingsStore store;
        ASSERT_TRUE(store.Initialize(kPassword, kSalt, file.string()));
        store.SetInt("isLogged", 1);
        store.SetString("Email", "resident@hospital.example");
    }

    LogCapture log;
    fs::path dir;
    fs::path file;
};

TEST_F(SettingsStoreTest, ValuesSurviveARestart) {
    {
        SettingsStore store;
        ASSERT_TRUE(store.Initialize(kPassword, kSalt, file.string()));
        store.SetInt("Aneurysm_Quiz", 61);
        store.SetInt("negative", -7);
        store.SetString("Username", "Zoë");
        store.SetString("Empty", "");
        store.SetString("binary", std::string("a\0b\n", 4));
        store.SetString("kind changes", "text first");
        store.SetInt("kind changes", 3);
    }
    SettingsStore reopened;
    ASSERT_TRUE(reopened.Initialize(kPassword, kSalt, file.string()));
    EXPECT_EQ(reopened.GetInt("Aneurysm_Quiz"), 61);
    EXPECT_EQ(reopened.GetInt("negative"), -7);
    EXPECT_EQ(reopened.GetString("Username"), "Zoë");
    EXPECT_TRUE(reopened.HasKey("Empty"));
    EXPECT_EQ(reopened.GetString("binary"), std::string("a\0b\n", 4));
    EXPECT_EQ(reopened.GetInt("kind changes"), 3);
    // Absent keys, and keys of the other kind, read as 0 and empty text.
    EXPECT_EQ(reopened.GetInt("never written"), 0);
    EXPECT_EQ(reopened.GetString("never written"), "");
    EXPECT_EQ(reopened.GetInt("Username"), 0);
    EXPECT_EQ(reopened.GetString("Aneurysm_Quiz"), "");
    EXPECT_EQ(log.entries().size(), 0u) << log.All();
}

TEST_F(SettingsStoreTest, ASecondStoreSeesWritesWhenInitialisedAgain) {
    SettingsStore writer, reader;
    ASSERT_TRUE(writer.Initialize(kPassword, kSalt, file.string()));
    ASSERT_TRUE(reader.Initialize(kPassword, kSalt, file.string()));
    writer.SetString("Email", "first@example.org");
    reader.Initialize(kPassword, kSalt, file.string());
    EXPECT_EQ(reader.GetString("Email"), "first@example.org");
}

TEST_F(SettingsStoreTest, AMissingFileReadsAsEmptySilentlyAndIsNotCreated) {
    SettingsStore store;
    ASSERT_TRUE(store.Initialize(kPassword, kSalt, (dir / "not/yet/there.dat").string()));
    EXPECT_EQ(store.GetInt("isLogged"), 0);
    EXPECT_EQ(store.GetString("Email"), "");
    EXPECT_TRUE(log.entries().empty()) << log.All();
    EXPECT_FALSE(fs::exists(dir / "not"));
}

TEST_F(SettingsStoreTest,
       ADamagedOrForeignFileReadsAsEmptyWithOneWarningAndStaysUntilTheNextWrite) {
    struct Case {
        const char* what;
        std::function<std::string(std::string)> damage;  // file bytes -> damaged bytes
        std::string password = kPassword;
        std::string salt = kSalt;
    };
    auto flip = [](std::size_t at) {
        return [at](std::string b) {
            b[at < b.size() ? at : b.size() - 1] ^= 0x01;
            return b;
        };
    };
    auto same = [](std::string b) { return b; };
    const std::vector<Case> cases = {
        {"magic byte flipped", flip(0)},
        {"version byte flipped", flip(4)},
        {"nonce byte flipped", flip(10)},
        {"ciphertext byte flipped", flip(40)},
        {"tag byte flipped", flip(std::string::npos)},
        {"truncated to nothing", [](std::string) { return std::string(); }},
        {"truncated inside the header", [](std::string b) { return b.substr(0, 3); }},
        {"truncated after the nonce", [](std::string b) { return b.substr(0, 29); }},
        {"last byte cut", [](std::string b) { return b.substr(0, b.size() - 1); }},
        {"byte appended", [](std::string b) { return b + "x"; }},
        {"not a settings file", [](std::string) { return std::string("{\"isLogged\": 1}\n"); }},
        {"wrong password", same, "Another-pass1"},
        {"wrong salt", same, kPassword, "OtherSalt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSample();
        const std::string damaged = c.damage(ReadBytes(file));
        WriteBytes(file, damaged);
        log.Clear();

        SettingsStore store;
        EXPECT_TRUE(store.Initialize(c.password, c.salt, file.string()));
        EXPECT_EQ(store.GetInt("isLogged"), 0);
        EXPECT_EQ(store.GetString("Email"), "");
        EXPECT_EQ(log.Count(Log::Level::Warning), 1) << log.All();
        EXPECT_EQ(log.entries().size(), 1u) << log.All();
        EXPECT_EQ(ReadBytes(file), damaged) << "reading must not repair or replace the file";

        // The next write replaces it with a file that holds only what was written since.
        store.SetInt("DisclaimerRead", 1);
        SettingsStore after;
        log.Clear();
        ASSERT_TRUE(after.Initialize(c.password, c.salt, file.string()));
        EXPECT_TRUE(log.entries().empty()) << log.All();
        EXPECT_EQ(after.GetInt("DisclaimerRead"), 1);
        EXPECT_FALSE(after.HasKey("Email"));
        fs::remove(file);
    }
}

TEST_F(SettingsStoreTest, WritesAreAtomicPrivateAndCreateTheirFolder) {
    const fs::path nested = dir / "data" / "trephine" / "settings.dat";
    SettingsStore store;
    ASSERT_TRUE(store.Initialize(kPassword, kSalt, nested.string()));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(store.SetInt("Aneurysm_Quiz", i));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(nested.parent_path()))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"settings.dat"}) << "no temporary file may remain";
    struct stat st {};
    ASSERT_EQ(stat(nested.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u) << "only the user may read the settings file";
}

TEST_F(SettingsStoreTest, TheFileHoldsNoKeyOrValueInTheClearAndEveryWriteHasAFreshNonce) {
    WriteSample();
    const std::string first = ReadBytes(file);
    for (const char* clear : {"isLogged", "Email", "resident@hospital.example", "hospital"})
        EXPECT_EQ(first.find(clear), std::string::npos) << clear;
    SettingsStore store;
    ASSERT_TRUE(store.Initialize(kPassword, kSalt, file.string()));
    store.SetInt("isLogged", 1);  // the same entries again
    const std::string second = ReadBytes(file);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_NE(first.substr(5, 24), second.substr(5, 24));
    EXPECT_NE(first, second);
}

TEST_F(SettingsStoreTest, AFailedWriteIsReportedKeepsTheValueForThisRunAndLeavesNoTemporaryFile) {
    WriteBytes(dir / "blocker", "a file where the folder should be");
    const fs::path blocked = dir / "blocker" / "settings.dat";
    SettingsStore store;
    ASSERT_TRUE(store.Initialize(kPassword, kSalt, blocked.string()));
    EXPECT_FALSE(store.SetString("Email", "kept@example.org"));
    EXPECT_EQ(log.Count(Log::Level::Error), 1) << log.All();
    EXPECT_EQ(store.GetString("Email"), "kept@example.org");

    // A read-only folder: the temporary file cannot even be made. (Root ignores permissions.)
    const fs::path readOnly = dir / "ro";
    fs::create_directory(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    SettingsStore other;
    ASSERT_TRUE(other.Initialize(kPassword, kSalt, (readOnly / "settings.dat").string()));
    const bool saved = other.SetInt("isLogged", 1);
    EXPECT_EQ(saved, geteuid() == 0);
    for (const auto& e : fs::directory_iterator(readOnly))
        EXPECT_EQ(e.path().filename(), "settings.dat") << "stray file " << e.path();
    fs::permissions(readOnly, fs::perms::owner_all);
}

TEST_F(SettingsStoreTest, WithoutAPasswordOrSaltNothingIsReadOrWritten) {
    WriteSample();
    const std::string before = ReadBytes(file);
    for (auto [password, salt] :
         {std::pair{std::string(), kSalt}, std::pair{kPassword, std::string()}}) {
        log.Clear();
        SettingsStore store;
        EXPECT_FALSE(store.Initialize(password, salt, file.string()));
        EXPECT_FALSE(store.initialized());
        EXPECT_EQ(log.Count(Log::Level::Error), 1) << log.All();
        EXPECT_EQ(store.GetInt("isLogged"), 0);
        EXPECT_FALSE(store.SetInt("isLogged", 0));
        EXPECT_EQ(ReadBytes(file), before);
    }
}

TEST_F(SettingsStoreTest, TheLogNeverShowsThePasswordSaltOrValues) {
    const std::string value = "secret-value-42";
    {
        SettingsStore store;
        store.Initialize(kPassword, kSalt, file.string());
        store.SetString("Password", value);
    }
    WriteBytes(file, ReadBytes(file).substr(0, 40));  // damaged: the warning path
    SettingsStore damaged;
    damaged.Initialize(kPassword, kSalt, file.string());
    SettingsStore blocked;  // the error path of a write
    WriteBytes(dir / "blocker", "x");
    blocked.Initialize(kPassword, kSalt, (dir / "blocker" / "s.dat").string());
    blocked.SetString("Password", value);
    SettingsStore noSalt;  // the error path of a missing setting
    noSalt.Initialize(kPassword, "", file.string());

    const std::string all = log.All();
    EXPECT_FALSE(all.empty());
    for (const std::string& secret : {kPassword, kSalt, value})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret << " in the log:\n" << all;
}

TEST(SettingsFileFormat, ParseRefusesEveryMalformedPlaintext) {
    const SettingsFile::Entries entries = {{"a", 1}, {"b", std::string("text")}};
    const std::string good = SettingsFile::Serialize(entries);
    ASSERT_EQ(SettingsFile::Parse(good), entries);
    std::string badKind = good;
    badKind[4] = 7;
    std::string hugeCount = good;
    hugeCount[3] = '\x7f';
    std::string repeated = SettingsFile::Serialize({{"a", 1}});
    repeated[0] = 2;
    repeated += repeated.substr(4);
    for (const std::string& bad :
         {std::string(), good.substr(0, 3), good.substr(0, good.size() - 1), good + '\0', badKind,
          hugeCount, repeated})
        EXPECT_FALSE(SettingsFile::Parse(bad).has_value());
}

TEST(SettingsDataDir, FollowsXdgDataHomeElseTheHomeFolder) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
    setenv("HOME", "/home/resident", 1);
    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ(DefaultDataDir(), "/data/xdg/trephine");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);  // relative paths are not valid there
    EXPECT_EQ(DefaultDataDir(), "/home/resident/.local/share/trephine");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DefaultDataDir(), "/home/resident/.local/share/trephine");
    oldXdg ? setenv("XDG_DATA_HOME", savedXdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
