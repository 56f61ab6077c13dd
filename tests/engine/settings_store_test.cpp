// The encrypted settings file: values across a restart, damaged and foreign files, atomic
// rewrites, where its key comes from (keyring, key file, the older configured password), and
// that no secret reaches the disk in the clear or the log at all.
#include "engine/platform/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/core/config.h"
#include "engine/core/log.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/memory_keyring.h"

using namespace trephine;
namespace fs = std::filesystem;

namespace {

// The password and salt are unusual strings on purpose: one test searches the whole log for them,
// so neither may be a word that a normal message contains.
const std::string kPassword = "Pw-for-tests1";
const std::string kSalt = "SaltTest9";

using FakeKeyring = trephine::testing::MemoryKeyring;

// Binary mode keeps every byte as it is, so results can be compared exactly. A file that does not
// exist reads as an empty string, not as an error.
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so it is flushed and closed when the statement ends and the next line
// may read the file. Failures are not reported, and the parent folder must already exist.
void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Each test gets its own fixture object, and with it an empty folder, a keyring and a log capture.
// Stores opened through Open() share that keyring, so a change to it between two opens stands for
// a change between two runs.
class SettingsStoreTest : public ::testing::Test {
  protected:
    SettingsStoreTest() {
        // mkdtemp writes the generated name over the six X characters, so it needs a mutable
        // string, not a literal.
        std::string tmpl = (fs::temp_directory_path() / "trephine-store-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        file = dir / "settings.dat";
    }
    ~SettingsStoreTest() override {
        // Gives the owner rights on the top folder only. A test that locks a subfolder has to
        // unlock it itself, as the read-only case does.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }

    // The sources of an installation whose keyring answers, with the older password and salt.
    SettingsKeySources Sources() { return {&keyring, kPassword, kSalt}; }
    // The result tells whether the store has a usable key, not whether a file was found: a missing
    // or damaged file still gives true, while a sealed file whose secret cannot be had gives
    // false.
    bool Open(SettingsStore& store, const fs::path& path) {
        return store.Initialize(path.string(), Sources());
    }

    // A file holding a number and a text, written by a store that is gone again.
    void WriteSample() {
        SettingsStore store;
        // In a helper, a failed ASSERT leaves only the helper. The calling test goes on, and then
        // fails on the values it misses.
        ASSERT_TRUE(Open(store, file));
        store.SetInt("isLogged", 1);
        store.SetString("Email", "resident@hospital.example");
    }

    // Entries pile up over all stores of a test, so a test that counts messages calls Clear() just
    // before the step it measures.
    LogCapture log;
    FakeKeyring keyring;
    fs::path dir;
    // Only a path at first. Nothing exists here until a store writes or a test puts bytes there.
    fs::path file;
};

TEST_F(SettingsStoreTest, ValuesSurviveARestart) {
    {
        // The block destroys this store before the next one opens, so the values read below can
        // only have come from the disk.
        SettingsStore store;
        ASSERT_TRUE(Open(store, file));
        store.SetInt("Aneurysm_Quiz", 61);
        store.SetInt("negative", -7);
        store.SetString("Username", "Zoë");
        store.SetString("Empty", "");
        // The explicit length of 4 matters: without it the string would end at the NUL and the
        // test would store just "a".
        store.SetString("binary", std::string("a\0b\n", 4));
        // The same key is written as text and then as a number. The later write has to replace the
        // earlier entry together with its kind, so 3 is read back.
        store.SetString("kind changes", "text first");
        store.SetInt("kind changes", 3);
    }
    SettingsStore reopened;
    ASSERT_TRUE(Open(reopened, file));
    EXPECT_EQ(reopened.GetInt("Aneurysm_Quiz"), 61);
    EXPECT_EQ(reopened.GetInt("negative"), -7);
    EXPECT_EQ(reopened.GetString("Username"), "Zoë");
    // GetString gives empty text for an absent key too, so only HasKey can show that the empty
    // value was really stored.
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
    // Both stores live at the same time. The reader loads while there is no file yet, so it holds
    // nothing when the writer saves.
    SettingsStore writer, reader;
    ASSERT_TRUE(Open(writer, file));
    ASSERT_TRUE(Open(reader, file));
    writer.SetString("Email", "first@example.org");
    // Initialising the same object again loads the file afresh. This is how an open store gets to
    // see what another one wrote.
    Open(reader, file);
    EXPECT_EQ(reader.GetString("Email"), "first@example.org");
}

TEST_F(SettingsStoreTest, AMissingFileReadsAsEmptySilentlyAndIsNotCreated) {
    SettingsStore store;
    // None of the folders in this path exist. The check on "not", the outermost one, shows that
    // opening and reading create no part of the path.
    ASSERT_TRUE(Open(store, dir / "not/yet/there.dat"));
    EXPECT_EQ(store.GetInt("isLogged"), 0);
    EXPECT_EQ(store.GetString("Email"), "");
    EXPECT_TRUE(log.entries().empty()) << log.All();
    EXPECT_FALSE(fs::exists(dir / "not"));
}

// Each case writes a good file, damages it and opens it. The store must read as empty, warn once,
// leave the bytes alone, and then start a new file at its first write.
TEST_F(SettingsStoreTest,
       ADamagedOrForeignFileReadsAsEmptyWithOneWarningAndStaysUntilTheNextWrite) {
    struct Case {
        const char* what;
        std::function<std::string(std::string)> damage;  // file bytes -> damaged bytes
        bool otherSecret = false;  // the keyring holds another installation's secret
    };
    // Flipping one bit ensures that the byte differs from before. A position past the end is
    // clamped to the last byte, so npos reaches the end of a file of any length; the input must
    // not be empty, or size() - 1 would wrap around.
    auto flip = [](std::size_t at) {
        return [at](std::string b) {
            b[at < b.size() ? at : b.size() - 1] ^= 0x01;
            return b;
        };
    };
    // Leaves the bytes intact, so in the case that uses it the changed secret is the only reason
    // the file does not open.
    auto same = [](std::string b) { return b; };
    // The offsets follow the file layout: magic in bytes 0 to 3, version in byte 4, a 24-byte
    // nonce in bytes 5 to 28, then the ciphertext with the tag at the end. So 4 + 1 + 24 = 29
    // bytes are the header, and offset 40 lies 11 bytes into what follows it. A change to that
    // layout means new offsets here.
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
        {"another installation's secret", same, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSample();
        // Kept for the comparison after the open, which shows that reading did not touch the file.
        const std::string damaged = c.damage(ReadBytes(file));
        WriteBytes(file, damaged);
        // The swap comes after WriteSample, so the file is sealed under the earlier secret and
        // opened with a valid but different one.
        if (c.otherSecret) keyring.text = InstallationSecrets::ToText(InstallationSecrets::Make());
        log.Clear();

        SettingsStore store;
        // Damage is not a failure to open: the keyring gave a key, so the store is usable and may
        // replace the file.
        EXPECT_TRUE(Open(store, file));
        EXPECT_EQ(store.GetInt("isLogged"), 0);
        EXPECT_EQ(store.GetString("Email"), "");
        // The two counts together mean exactly one entry, and that entry a warning: no error
        // beside it and no second message for the same file.
        EXPECT_EQ(log.Count(Log::Level::Warning), 1) << log.All();
        EXPECT_EQ(log.entries().size(), 1u) << log.All();
        EXPECT_EQ(ReadBytes(file), damaged) << "reading must not repair or replace the file";

        // The next write replaces it with a file that holds only what was written since.
        store.SetInt("DisclaimerRead", 1);
        SettingsStore after;
        log.Clear();
        ASSERT_TRUE(Open(after, file));
        EXPECT_TRUE(log.entries().empty()) << log.All();
        EXPECT_EQ(after.GetInt("DisclaimerRead"), 1);
        // Email was in the sample before the damage. Its absence shows that the new file starts
        // from nothing and takes over no old entries.
        EXPECT_FALSE(after.HasKey("Email"));
        // The next case must start without a file, so that its sample does not build on this one.
        fs::remove(file);
    }
}

TEST_F(SettingsStoreTest, WritesAreAtomicPrivateAndCreateTheirFolder) {
    // Two folder levels are missing, so the first write has to create both.
    const fs::path nested = dir / "data" / "trephine" / "settings.dat";
    SettingsStore store;
    ASSERT_TRUE(Open(store, nested));
    // Several rewrites give a temporary file more than one chance to be left behind, and each
    // write has to report success.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(store.SetInt("Aneurysm_Quiz", i));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(nested.parent_path()))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"settings.dat"}) << "no temporary file may remain";
    // The word struct is needed, because a function of the same name hides the type.
    struct stat st {};
    ASSERT_EQ(stat(nested.c_str(), &st), 0);
    // The mask 0077 picks out the rights of group and others. Mode 0600 gives 0 and passes; 0644
    // would give 044 and fail.
    EXPECT_EQ(st.st_mode & 0077, 0u) << "only the user may read the settings file";
}

TEST_F(SettingsStoreTest, TheFileHoldsNoKeyOrValueInTheClearAndEveryWriteHasAFreshNonce) {
    WriteSample();
    const std::string first = ReadBytes(file);
    // Keys are looked for as well as values, and "hospital" would also reveal an address that is
    // only partly hidden.
    for (const char* clear : {"isLogged", "Email", "resident@hospital.example", "hospital"})
        EXPECT_EQ(first.find(clear), std::string::npos) << clear;
    SettingsStore store;
    ASSERT_TRUE(Open(store, file));
    store.SetInt("isLogged", 1);  // the same entries again
    const std::string second = ReadBytes(file);
    // Equal entries must give files of equal size, so the differences checked next come from the
    // sealing and not from the content.
    ASSERT_EQ(first.size(), second.size());
    // Bytes 5 to 28 are the nonce. It has to change even when the same values are saved again
    // under the same secret.
    EXPECT_NE(first.substr(5, 24), second.substr(5, 24));
    EXPECT_NE(first, second);
}

TEST_F(SettingsStoreTest, AFailedWriteIsReportedKeepsTheValueForThisRunAndLeavesNoTemporaryFile) {
    // A plain file where a folder is needed stops every user, root included, so this half of the
    // test does not depend on who runs it.
    WriteBytes(dir / "blocker", "a file where the folder should be");
    const fs::path blocked = dir / "blocker" / "settings.dat";
    SettingsStore store;
    // Opening still succeeds: a path that cannot exist yet reads like a missing file, and the
    // trouble shows only at the write.
    ASSERT_TRUE(Open(store, blocked));
    // False means that the value did not reach the disk. It stays in memory all the same, as the
    // read two lines further down shows.
    EXPECT_FALSE(store.SetString("Email", "kept@example.org"));
    EXPECT_EQ(log.Count(Log::Level::Error), 1) << log.All();
    EXPECT_EQ(store.GetString("Email"), "kept@example.org");

    // A read-only folder: the temporary file cannot even be made. (Root ignores permissions.)
    const fs::path readOnly = dir / "ro";
    fs::create_directory(readOnly);
    // Read and execute rights let the loop below list the folder, while the missing write right
    // stops new files from being made.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    SettingsStore other;
    ASSERT_TRUE(Open(other, readOnly / "settings.dat"));
    const bool saved = other.SetInt("isLogged", 1);
    // The write succeeds exactly when the test runs as root, and fails for everyone else.
    EXPECT_EQ(saved, geteuid() == 0);
    // For root the folder holds the saved file; for other users the loop should find nothing at
    // all.
    for (const auto& e : fs::directory_iterator(readOnly))
        EXPECT_EQ(e.path().filename(), "settings.dat") << "stray file " << e.path();
    // The fixture's destructor unlocks only the outer folder, so the rights of this one are given
    // back here.
    fs::permissions(readOnly, fs::perms::owner_all);
}

TEST_F(SettingsStoreTest, WithoutTheOlderPasswordOrSaltTheStoreStillWorks) {
    // The password and salt only open files sealed before the installation secret.
    for (auto [password, salt] :
         {std::pair{std::string(), kSalt}, std::pair{kPassword, std::string()}}) {
        // Each round starts without a file. The keyring is not reset, so the second round uses the
        // secret made in the first.
        fs::remove(file);
        log.Clear();
        {
            SettingsStore store;
            ASSERT_TRUE(store.Initialize(file.string(), {&keyring, password, salt}));
            EXPECT_TRUE(store.SetInt("isLogged", 1));
        }
        SettingsStore again;
        ASSERT_TRUE(again.Initialize(file.string(), {&keyring, password, salt}));
        EXPECT_EQ(again.GetInt("isLogged"), 1);
        // Leaving out the password or the salt is a normal setup, so it must not cause even a
        // warning.
        EXPECT_TRUE(log.entries().empty()) << log.All();
    }
}

TEST_F(SettingsStoreTest, TheLogNeverShowsTheSecretPasswordSaltOrValues) {
    const std::string value = "secret-value-42";
    {
        SettingsStore store;
        Open(store, file);
        store.SetString("Password", value);
    }
    // Forty bytes keep the 29-byte header and 11 bytes of sealed data, so the file looks like a
    // settings file but cannot be opened.
    WriteBytes(file, ReadBytes(file).substr(0, 40));  // damaged: the warning path
    SettingsStore damaged;
    Open(damaged, file);
    SettingsStore blocked;  // the error path of a write
    WriteBytes(dir / "blocker", "x");
    Open(blocked, dir / "blocker" / "s.dat");
    blocked.SetString("Password", value);
    // The key file's paths: its warning, a migration into it, a damaged one.
    SettingsStore inFile;
    const fs::path other = dir / "other" / "settings.dat";
    // A null keyring sends the secret to the key file beside the settings file.
    inFile.Initialize(other.string(), {nullptr, kPassword, kSalt});
    inFile.SetString("Password", value);
    // Read only after SetString, because the key file is not made before the first write.
    const std::string keyFileBytes = ReadBytes(SettingsStore::KeyFilePathFor(other.string()));
    // Five bytes are no valid secret, and a sealed file is there that needs one, so the next
    // Initialize takes the error path.
    WriteBytes(SettingsStore::KeyFilePathFor(other.string()), "short");
    SettingsStore brokenKey;
    brokenKey.Initialize(other.string(), {nullptr, kPassword, kSalt});

    const std::string all = log.All();
    // The lower bounds prove that the paths above really logged something. Without them, a store
    // that logs nothing would pass the search below without testing anything.
    EXPECT_GE(log.Count(Log::Level::Warning), 2) << all;
    EXPECT_GE(log.Count(Log::Level::Error), 2) << all;
    // No string in this list may be empty: find("") returns 0, not npos, and the check would fail.
    // So it also notices when the keyring or the key file holds no secret.
    for (const std::string& secret : {kPassword, kSalt, value, keyring.text, keyFileBytes})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret << " in the log:\n" << all;
}

// ---- Where the key comes from ----

// The values in tests/engine/data/settings_sealed_with_configured_password.dat, a file written
// by the store when its key came from the shipped settingsStorePassword and settingsStoreSalt.
void ExpectSealedSample(const SettingsStore& store) {
    EXPECT_EQ(store.GetInt("isLogged"), 1);
    EXPECT_EQ(store.GetString("Email"), "resident@hospital.example");
    EXPECT_EQ(store.GetString("Password"), "Cl1pp1ng-2026");
    EXPECT_EQ(store.GetString("Username"), "Zoë");
    EXPECT_EQ(store.GetInt("DisclaimerRead"), 1);
    EXPECT_EQ(store.GetInt("Aneurysm_Quiz"), 85);
}

// Returns the permission bits with the setuid, setgid and sticky bits, or 0 if the file cannot be
// examined. A missing file therefore fails a comparison with 0600.
mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(SettingsStoreTest, AFileSealedWithTheShippedPasswordIsReadAndSealedAgainUnderTheSecret) {
    // The sample was sealed with the values of the shipped configuration, so they are read from
    // there; the test's own password would not open it.
    Config shipped;
    std::string error;
    ASSERT_TRUE(
        shipped.LoadFile(trephine::testing::SourceDir() + "/config/trephine.json", &error))
        << error;
    const std::string password = shipped.GetString("settingsStorePassword");
    const std::string salt = shipped.GetString("settingsStoreSalt");
    const std::string old =
        ReadBytes(fs::path(trephine::testing::SourceDir()) /
                  "tests/engine/data/settings_sealed_with_configured_password.dat");
    // Reading a missing file gives an empty string, so this catches a wrong path before the old
    // bytes are used.
    ASSERT_FALSE(old.empty());
    const fs::path keyFile = SettingsStore::KeyFilePathFor(file.string());

    for (bool withKeyring : {true, false}) {
        SCOPED_TRACE(withKeyring ? "the keyring keeps the secret"
                                 : "the key file keeps the secret");
        // Each round removes the secret from both places and puts the old file back, so that at
        // first only the password can open it.
        fs::remove(keyFile);
        keyring.text.clear();
        WriteBytes(file, old);
        const SettingsKeySources sources{withKeyring ? &keyring : nullptr, password, salt};
        {
            SettingsStore store;
            ASSERT_TRUE(store.Initialize(file.string(), sources));
            ExpectSealedSample(store);
        }
        // No value has been set since the file was put back, so Initialize itself must have sealed
        // it again.
        EXPECT_NE(ReadBytes(file), old);
        // The secret ends up in exactly one place: with a keyring there is no key file, and
        // without one the keyring stays empty.
        EXPECT_EQ(fs::exists(keyFile), !withKeyring);
        EXPECT_EQ(keyring.text.empty(), !withKeyring);
        if (!withKeyring) {
            EXPECT_EQ(ModeOf(keyFile), 0600u);
        }

        // Sealed again: the next start reads it with the secret alone, and nothing is migrated.
        log.Clear();
        SettingsStore restarted;
        // With an empty password and salt, only the installation secret is left to open the file.
        ASSERT_TRUE(restarted.Initialize(file.string(), {sources.keyring, "", ""}));
        ExpectSealedSample(restarted);
        EXPECT_FALSE(log.Contains("sealed again")) << log.All();

        // Whoever has a copy of the file and the shipped password, but not this installation's
        // secret, reads nothing.
        const fs::path copy = dir / "copy" / "settings.dat";
        fs::create_directories(copy.parent_path());
        // The second round finds the copy from the first, hence the overwrite.
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
        FakeKeyring elsewhere;
        elsewhere.text = InstallationSecrets::ToText(InstallationSecrets::Make());
        SettingsStore thief;
        // A valid but foreign secret still makes a usable store, so Initialize returns true and
        // the values are simply absent.
        ASSERT_TRUE(thief.Initialize(copy.string(), {&elsewhere, password, salt}));
        EXPECT_EQ(thief.GetString("Password"), "");
        EXPECT_EQ(thief.GetString("Email"), "");
    }
}

TEST_F(SettingsStoreTest, TheKeyFileIsPrivateMadeAtTheFirstWriteAndReusedAcrossRestarts) {
    const fs::path keyFile = SettingsStore::KeyFilePathFor(file.string());
    // With a mask of 0 the system removes no rights, so the 0600 checked below must come from the
    // store itself. The mask belongs to the whole process and is put back afterwards.
    const mode_t oldMask = umask(0);  // even so, never readable by anyone else
    {
        SettingsStore store;
        ASSERT_TRUE(store.Initialize(file.string(), {nullptr, kPassword, kSalt}));
        EXPECT_EQ(log.Count(Log::Level::Warning), 1) << log.All();
        EXPECT_TRUE(log.Contains(keyFile.string())) << log.All();
        EXPECT_FALSE(fs::exists(keyFile)) << "nothing is written before the first write";
        ASSERT_TRUE(store.SetString("Email", "resident@hospital.example"));
    }
    umask(oldMask);
    ASSERT_TRUE(fs::exists(keyFile));
    EXPECT_EQ(ModeOf(keyFile), 0600u);
    // The file is the raw secret and nothing else: no header, no text form and no line end.
    EXPECT_EQ(fs::file_size(keyFile), sizeof(InstallationSecret));
    const std::string secret = ReadBytes(keyFile);

    SettingsStore restarted;
    ASSERT_TRUE(restarted.Initialize(file.string(), {nullptr, kPassword, kSalt}));
    EXPECT_EQ(restarted.GetString("Email"), "resident@hospital.example");
    restarted.SetInt("isLogged", 1);
    // The second store has written by now. It must have used the existing secret; a new one would
    // make files sealed under the old one unreadable.
    EXPECT_EQ(ReadBytes(keyFile), secret);
    // The log was not cleared between the two stores, so this count covers both of them.
    EXPECT_EQ(log.Count(Log::Level::Warning), 1) << "one warning per run:\n" << log.All();
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_TRUE(e.path() == file || e.path() == keyFile) << "stray file " << e.path();
}

TEST_F(SettingsStoreTest, AKeyFileThatCannotBeUsedLosesNothing) {
    const fs::path keyFile = SettingsStore::KeyFilePathFor(file.string());
    const SettingsKeySources noKeyring{nullptr, kPassword, kSalt};
    struct Case {
        const char* what;
        // Gets the good secret and puts something unusable at the key file's path. The path must
        // be free when it runs, because create_directory cannot replace a file.
        std::function<void(const std::string& secret)> damage;
    };
    // The size has to match exactly. A single added line end is refused and not trimmed away, and
    // so is a secret cut to 31 bytes.
    const std::vector<Case> cases = {
        {"emptied", [&](const std::string&) { WriteBytes(keyFile, ""); }},
        {"cut short", [&](const std::string& s) { WriteBytes(keyFile, s.substr(0, 31)); }},
        {"a line end added", [&](const std::string& s) { WriteBytes(keyFile, s + "\n"); }},
        {"unreadable (a folder in its place)",
         [&](const std::string&) { fs::create_directory(keyFile); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            SettingsStore store;
            ASSERT_TRUE(store.Initialize(file.string(), noKeyring));
            store.SetString("Email", "resident@hospital.example");
        }
        // The secret and the sealed bytes are saved before the damage: one to restore the key
        // file, the other to show that the settings file was not touched.
        const std::string secret = ReadBytes(keyFile);
        const std::string sealed = ReadBytes(file);
        fs::remove(keyFile);
        c.damage(secret);
        log.Clear();

        SettingsStore store;
        // Unlike a damaged settings file, this is a failure: the file may be intact and only its
        // key unusable, so the store must not treat it as empty and replace it.
        EXPECT_FALSE(store.Initialize(file.string(), noKeyring));
        EXPECT_EQ(log.Count(Log::Level::Error), 1) << log.All();
        EXPECT_TRUE(log.Contains(keyFile.string())) << log.All();
        EXPECT_EQ(store.GetString("Email"), "");
        // The write is refused because it would overwrite values that can still be recovered once
        // the key file is back.
        EXPECT_FALSE(store.SetString("Username", "Zoë"));
        EXPECT_EQ(store.GetString("Username"), "Zoë") << "kept for this run";
        EXPECT_EQ(ReadBytes(file), sealed) << "the settings file is left as it is";

        // With the key file back, everything is there.
        fs::remove_all(keyFile);
        WriteBytes(keyFile, secret);
        SettingsStore repaired;
        ASSERT_TRUE(repaired.Initialize(file.string(), noKeyring));
        EXPECT_EQ(repaired.GetString("Email"), "resident@hospital.example");
        fs::remove(file);
        fs::remove(keyFile);
    }
}

TEST_F(SettingsStoreTest, AFileWhoseSecretIsNotAtHandIsLeftAsItIs) {
    const fs::path keyFile = SettingsStore::KeyFilePathFor(file.string());
    struct Case {
        const char* what;
        bool sealedInKeyring;  // else under the key file, which is then lost
    };
    for (const Case& c : {Case{"the keyring does not answer this time", true},
                          Case{"the key file was removed", false}}) {
        SCOPED_TRACE(c.what);
        // Assigning a fresh keyring empties it and lets it answer again, while its address stays
        // the same for the sources that point to it.
        keyring = FakeKeyring();
        {
            SettingsStore store;
            ASSERT_TRUE(store.Initialize(
                file.string(), {c.sealedInKeyring ? &keyring : nullptr, kPassword, kSalt}));
            store.SetString("Email", "resident@hospital.example");
        }
        const std::string sealed = ReadBytes(file);
        const std::string secret = c.sealedInKeyring ? "" : ReadBytes(keyFile);
        // Does nothing in the keyring round, where no key file was made. In the other round this
        // is the loss being tested.
        fs::remove(keyFile);
        keyring.answers = false;
        log.Clear();

        SettingsStore store;
        // The password and salt are passed too, but they do not open a file sealed under a secret.
        // The store has to tell "key not at hand" from "no file" and give false.
        EXPECT_FALSE(store.Initialize(file.string(), Sources()));
        EXPECT_EQ(log.Count(Log::Level::Error), 1) << log.All();
        EXPECT_EQ(store.GetString("Email"), "");
        EXPECT_FALSE(store.SetString("Email", "other@example.org"));
        EXPECT_EQ(ReadBytes(file), sealed);
        EXPECT_FALSE(fs::exists(keyFile)) << "no new key may replace the lost one";

        // The keyring back (or the key file), the values are there.
        keyring.answers = true;
        if (!c.sealedInKeyring) WriteBytes(keyFile, secret);
        SettingsStore later;
        // The key file round passes no keyring, so the restored file is read directly and not
        // taken over by a keyring that answers again.
        ASSERT_TRUE(later.Initialize(file.string(),
                                     {c.sealedInKeyring ? &keyring : nullptr, kPassword, kSalt}));
        EXPECT_EQ(later.GetString("Email"), "resident@hospital.example");
        fs::remove(file);
        fs::remove(keyFile);
    }

    // A file that no key could ever open (not a sealed file at all) is no one's: it reads as
    // empty with a warning and is replaced at the next write, as when a keyring answers.
    keyring.answers = false;
    // Four bytes are less than the 29-byte header, so no key could make sense of this file and
    // nothing is lost by replacing it.
    WriteBytes(file, "TRST");
    log.Clear();
    SettingsStore store;
    ASSERT_TRUE(Open(store, file));
    EXPECT_TRUE(log.Contains("is damaged")) << log.All();
    EXPECT_EQ(log.Count(Log::Level::Error), 0) << log.All();
    // The write succeeds although no keyring answers, and the store opened next can read the value
    // back.
    EXPECT_TRUE(store.SetInt("isLogged", 1));
    SettingsStore reopened;
    ASSERT_TRUE(Open(reopened, file));
    EXPECT_EQ(reopened.GetInt("isLogged"), 1);
}

TEST_F(SettingsStoreTest, TheKeyringKeepsTheSecretAndTakesOverAnEarlierKeyFile) {
    const fs::path keyFile = SettingsStore::KeyFilePathFor(file.string());
    {
        // A keyring answering for the first time gets a new secret; no key file is ever made.
        SettingsStore store;
        ASSERT_TRUE(Open(store, file));
        // The keyring gets its secret as soon as the store opens, before any value is written. The
        // key file, in contrast, waits for the first write.
        EXPECT_EQ(keyring.stores, 1);
        EXPECT_TRUE(InstallationSecrets::FromText(keyring.text).has_value());
        store.SetInt("isLogged", 1);
        SettingsStore again;
        ASSERT_TRUE(Open(again, file));
        EXPECT_EQ(again.GetInt("isLogged"), 1);
        // Still one: the second store found the secret and did not store another.
        EXPECT_EQ(keyring.stores, 1);
        EXPECT_FALSE(fs::exists(keyFile));
        EXPECT_TRUE(log.entries().empty()) << log.All();
    }
    fs::remove(file);

    // Runs without a keyring left a key file: the keyring takes its secret, the file stays as
    // it is and the key file goes.
    auto writeWithoutKeyring = [&] {
        SettingsStore store;
        // A failed ASSERT leaves only this lambda; the checks after the call would then report the
        // missing key file.
        ASSERT_TRUE(store.Initialize(file.string(), {nullptr, kPassword, kSalt}));
        store.SetString("Email", "resident@hospital.example");
    };
    writeWithoutKeyring();
    // Loaded now because the takeover deletes the key file, and its secret is needed afterwards
    // for the comparison.
    const KeyFile::Loaded earlier = KeyFile::Load(keyFile.string());
    ASSERT_EQ(earlier.state, KeyFile::State::Ok);
    std::string sealed = ReadBytes(file);
    // The keyring still holds the secret from the first part. It has to be empty here, so that it
    // can take the key file's secret.
    keyring = FakeKeyring();
    {
        SettingsStore store;
        ASSERT_TRUE(Open(store, file));
        EXPECT_EQ(store.GetString("Email"), "resident@hospital.example");
    }
    EXPECT_EQ(keyring.text, InstallationSecrets::ToText(earlier.secret));
    EXPECT_FALSE(fs::exists(keyFile));
    // The secret only moved to another place, so the file needs no new sealing and its bytes stay
    // the same.
    EXPECT_EQ(ReadBytes(file), sealed);

    // A keyring that already holds another secret: the file is read with the key file's and
    // sealed again under the keyring's, then the key file goes.
    fs::remove(file);
    writeWithoutKeyring();
    sealed = ReadBytes(file);
    keyring.text = InstallationSecrets::ToText(InstallationSecrets::Make());
    {
        SettingsStore store;
        ASSERT_TRUE(Open(store, file));
        EXPECT_EQ(store.GetString("Email"), "resident@hospital.example");
    }
    EXPECT_NE(ReadBytes(file), sealed);
    EXPECT_FALSE(fs::exists(keyFile));
    SettingsStore restarted;
    // The key file is gone, so this open proves that the file now depends on the keyring's secret
    // alone.
    ASSERT_TRUE(Open(restarted, file));
    EXPECT_EQ(restarted.GetString("Email"), "resident@hospital.example");
}

TEST_F(SettingsStoreTest, AKeyringThatFailsLeavesTheSecretToTheKeyFile) {
    const fs::path keyFile = SettingsStore::KeyFilePathFor(file.string());
    struct Case {
        const char* what;
        // answers tells whether the keyring responds at all, keeps whether it holds on to a secret
        // handed to it. Either failure must lead to the key file.
        bool answers, keeps;
    };
    for (const Case& c : {Case{"no keyring answers", false, false},
                          Case{"the keyring refuses to keep it", true, false}}) {
        SCOPED_TRACE(c.what);
        keyring = FakeKeyring();
        keyring.answers = c.answers;
        keyring.keeps = c.keeps;
        // The case's description doubles as a folder name, which gives each round its own settings
        // file and key file.
        const fs::path path = dir / c.what / "settings.dat";
        {
            SettingsStore store;
            ASSERT_TRUE(Open(store, path));
            ASSERT_TRUE(store.SetInt("DisclaimerRead", 1));
        }
        EXPECT_TRUE(fs::exists(SettingsStore::KeyFilePathFor(path.string())));
        SettingsStore again;
        ASSERT_TRUE(Open(again, path));
        EXPECT_EQ(again.GetInt("DisclaimerRead"), 1);
        // A keyring that refused the secret must not be left with a part of it.
        EXPECT_TRUE(keyring.text.empty());
    }
    EXPECT_FALSE(fs::exists(keyFile));

    // A keyring entry that is not a secret is never replaced by a new one.
    WriteSample();
    const std::string sealed = ReadBytes(file);
    // Also undoes the settings of the loop above, so that the keyring answers and keeps again.
    keyring = FakeKeyring();
    keyring.text = "not a secret";
    log.Clear();
    SettingsStore store;
    EXPECT_FALSE(Open(store, file));
    EXPECT_TRUE(log.Contains("the test keyring")) << log.All();
    // Refused for the same reason as with a broken key file: the sealed file may still be opened
    // once the right entry is back.
    EXPECT_FALSE(store.SetInt("isLogged", 0));
    EXPECT_EQ(ReadBytes(file), sealed);
    EXPECT_EQ(keyring.text, "not a secret");

    // With nothing sealed that it could have opened, a new secret takes its place.
    fs::remove(file);
    SettingsStore fresh;
    ASSERT_TRUE(Open(fresh, file));
    EXPECT_TRUE(InstallationSecrets::FromText(keyring.text).has_value());
    EXPECT_TRUE(fresh.SetInt("isLogged", 1));
}

TEST(InstallationSecretText, RoundTripsAndRefusesAnythingElse) {
    const InstallationSecret secret = InstallationSecrets::Make();
    // Two calls must differ, or separate installations would share a secret.
    EXPECT_NE(secret, InstallationSecrets::Make());
    const std::string text = InstallationSecrets::ToText(secret);
    EXPECT_EQ(InstallationSecrets::FromText(text), secret);
    // The list covers texts that are too short, too long, followed by a space, and of the right
    // length but with wrong characters. A length check alone would let the last one through.
    for (const std::string& bad :
         {std::string(), text.substr(0, text.size() - 4), text + "AAAA", text + " ",
          std::string("not a secret"), std::string(text.size(), '*')})
        EXPECT_FALSE(InstallationSecrets::FromText(bad).has_value()) << bad;
}

TEST(SettingsFileFormat, ParseRefusesEveryMalformedPlaintext) {
    // One entry of each kind, so the round trip covers both a number and a text.
    const SettingsFile::Entries entries = {{"a", 1}, {"b", std::string("text")}};
    const std::string good = SettingsFile::Serialize(entries);
    ASSERT_EQ(SettingsFile::Parse(good), entries);
    std::string badKind = good;
    // The first four bytes hold the number of entries, so byte 4 is the kind of the first entry.
    // The value 7 is neither of the known kinds.
    badKind[4] = 7;
    std::string hugeCount = good;
    // The count is stored with its lowest byte first, so byte 3 is the highest: a count of 2
    // becomes 0x7f000002, over two thousand million entries. Parse must refuse it and not trust
    // the number.
    hugeCount[3] = '\x7f';
    std::string repeated = SettingsFile::Serialize({{"a", 1}});
    // Builds a file that is wrong only in its repeated key: the count goes from 1 to 2, and the
    // bytes after the count, which are the single entry, are added once more.
    repeated[0] = 2;
    repeated += repeated.substr(4);
    // Besides the three prepared above: no bytes, a count cut off after 3 of its 4 bytes, a last
    // entry one byte short, and one byte left over at the end.
    for (const std::string& bad :
         {std::string(), good.substr(0, 3), good.substr(0, good.size() - 1), good + '\0', badKind,
          hugeCount, repeated})
        EXPECT_FALSE(SettingsFile::Parse(bad).has_value());
}

TEST(SettingsDataDir, FollowsXdgDataHomeElseTheHomeFolder) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copied before any setenv, because a later change may invalidate the pointers from getenv.
    // From here on the pointers are only compared with null, to tell an unset variable from an
    // empty one.
    const std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
    setenv("HOME", "/home/resident", 1);
    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ(DefaultDataDir(), "/data/xdg/trephine");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);  // relative paths are not valid there
    EXPECT_EQ(DefaultDataDir(), "/home/resident/.local/share/trephine");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DefaultDataDir(), "/home/resident/.local/share/trephine");
    // The environment belongs to the whole process, so later tests would see these values. A
    // variable that was not set before is unset again, not left empty.
    oldXdg ? setenv("XDG_DATA_HOME", savedXdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
