// Seals and the audit trail: every way a file or the trail can be tampered with is told
// from the original.
#include "evidence/audit_trail.h"
#include "evidence/seal.h"
#include "evidence/sha256.h"
#include "evidence/workstation_key.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace fw::evidence {
namespace {

namespace fs = std::filesystem;

using test::TempDir;

// Thin wrappers, so the tests read and write whole files as text through the shared test support.
std::string read(const fs::path& file) {
    return test::readFileText(file);
}
void write(const fs::path& file, const std::string& text) {
    test::writeFileText(file, text);
}

// The digests of the empty string and of "abc" pin the hex encoding. The file form must agree with
// the string form, and a missing file gives no value plus an error message.
TEST(Sha256, KnownDigests) {
    EXPECT_EQ(sha256Hex(std::string_view("")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex(std::string_view("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    TempDir dir;
    write(dir.path() / "f", "abc");
    EXPECT_EQ(sha256OfFile(dir.path() / "f", nullptr), sha256Hex(std::string_view("abc")));
    std::string error;
    EXPECT_FALSE(sha256OfFile(dir.path() / "missing", &error));
    EXPECT_FALSE(error.empty());
}

TEST(WorkstationKey, MadeOnceKeptPrivateAndSigns) {
    TempDir dir;
    std::string error;
    const auto key = WorkstationKey::loadOrCreate(dir.path() / "keys", &error);
    ASSERT_TRUE(key) << error;
    struct stat st {};
    // The private half lands as workstation.key under the given directory, with owner-only
    // permissions.
    ASSERT_EQ(::stat((dir.path() / "keys" / "workstation.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A second call loads the existing key rather than making a new one, as the equal public key
    // shows.
    const auto again = WorkstationKey::loadOrCreate(dir.path() / "keys", &error);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->publicKeyHex(), key->publicKeyHex());

    const std::string signature = key->sign("message");
    EXPECT_TRUE(verifySignature(key->publicKeyHex(), "message", signature));
    // Verification must fail for a message that differs in one letter, for a signature whose
    // leading byte is replaced, and for a public key that is not valid hex.
    EXPECT_FALSE(verifySignature(key->publicKeyHex(), "messagE", signature));
    EXPECT_FALSE(verifySignature(key->publicKeyHex(), "message", "00" + signature.substr(2)));
    EXPECT_FALSE(verifySignature("zz", "message", signature));

    // A private half others can read is refused, not used.
    ::chmod((dir.path() / "keys" / "workstation.key").c_str(), 0644);
    // Loading refuses the key once group and others can read it, and the error tells how to
    // restore the permissions.
    EXPECT_FALSE(WorkstationKey::loadOrCreate(dir.path() / "keys", &error));
    EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
}

// A downloaded file, its seal, and this and another workstation's keys.
struct Sealed {
    // Each Sealed has its own temporary directory, so no two cases share files or keys.
    TempDir dir;
    fs::path file = dir.path() / "Fridge.sav";
    std::optional<WorkstationKey> here, elsewhere;
    Sealed() {
        // 9016 bytes where byte i is i*7 modulo 256, giving a fixed, varied content to tamper
        // with.
        std::string bytes(9016, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 7);
        write(file, bytes);
        // The keys go in separate directories, which gives two distinct workstations within one
        // test.
        here = WorkstationKey::loadOrCreate(dir.path() / "here", nullptr);
        elsewhere = WorkstationKey::loadOrCreate(dir.path() / "elsewhere", nullptr);
    }
    void seal(const WorkstationKey& key) {
        std::string error;
        SealPlace place;
        place.registration = "5C000000123ABC41";
        place.adapter = "DS2480B";
        place.port = "serial 1";
        place.loggerClock = "2026-12-10T13:00:07";
        // The logger clock is 7207 seconds ahead, which the seal keeps as a 120-minute zone offset
        // plus 7 seconds of drift.
        place.clockAheadSeconds = 2 * 3600 + 7;
        const auto s = sealFile(file, place, key, &error);
        ASSERT_TRUE(s) << error;
        // The seal is written beside the file, at sealPath(file).
        ASSERT_TRUE(writeSeal(file, *s, &error)) << error;
    }
    SealStatus status(const std::vector<std::string>& keys) {
        const auto v = verifyFile(file, keys, nullptr);
        // A verification that yields no value counts as Unsealed here.
        return v ? v->status : SealStatus::Unsealed;
    }
};

TEST(Seal, TamperingOfTheFileOrTheSealIsToldFromTheOriginal) {
    const auto flipByte = [](const fs::path& file, std::size_t at) {
        std::string bytes = read(file);
        // XOR with 0x01 flips the lowest bit, so the byte always changes.
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        write(file, bytes);
    };
    const auto editSeal = [](const fs::path& file, const std::string& from, const std::string& to) {
        std::string text = read(sealPath(file));
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        write(sealPath(file), text);
    };
    struct Case {
        const char* what;
        std::function<void(Sealed&)> tamper;
        bool trustElsewhere;
        SealStatus expected;
    } cases[] = {
        {"untouched", [](Sealed&) {}, false, SealStatus::Original},
        {"a byte of the log", [&](Sealed& s) { flipByte(s.file, 5000); }, false,
         SealStatus::Altered},
        {"a byte of the registers", [&](Sealed& s) { flipByte(s.file, 96 + 0x213); }, false,
         SealStatus::Altered},
        {"one byte longer", [](Sealed& s) { write(s.file, read(s.file) + "x"); }, false,
         SealStatus::Altered},
        {"the seal's registration",
         [&](Sealed& s) { editSeal(s.file, "5C000000123ABC41", "5C17506263F8DFCC"); }, false,
         SealStatus::BadSignature},
        {"the seal's hash made the altered file's",
         [&](Sealed& s) {
             // The seal's hash is rewritten to match the altered file. The hash check then passes,
             // and only the signature, which covered the old hash, exposes the change.
             const std::string old = sha256OfFile(s.file, nullptr).value();
             flipByte(s.file, 5000);
             editSeal(s.file, old, sha256OfFile(s.file, nullptr).value());
         },
         false, SealStatus::BadSignature},
        {"the seal's clock offset",
         [&](Sealed& s) {
             // The edit works on the text exactly as the seal file holds it; editSeal fails the
             // test if that text is absent.
             editSeal(s.file, "\"clock_offset_minutes\": 120", "\"clock_offset_minutes\": 60");
         },
         false, SealStatus::BadSignature},
        {"the seal removed", [](Sealed& s) { fs::remove(sealPath(s.file)); }, false,
         SealStatus::Unsealed},
        {"not a seal", [](Sealed& s) { write(sealPath(s.file), "{\"sha256\":"); }, false,
         SealStatus::Unsealed},
        {"sealed elsewhere, key untrusted", [](Sealed& s) { s.seal(*s.elsewhere); }, false,
         SealStatus::BadSignature},
        {"sealed elsewhere, key trusted", [](Sealed& s) { s.seal(*s.elsewhere); }, true,
         SealStatus::Original},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh file, keys and seal, sealed with this workstation's key before
        // the case's tampering runs.
        Sealed s;
        s.seal(*s.here);
        c.tamper(s);
        // Only this workstation's key is trusted unless the case also trusts the other one, so a
        // seal made elsewhere verifies only when its key is on the list.
        std::vector<std::string> keys{s.here->publicKeyHex()};
        if (c.trustElsewhere) keys.push_back(s.elsewhere->publicKeyHex());
        // Statuses are compared by name, so a failure prints readable values.
        EXPECT_EQ(statusName(s.status(keys)), std::string(statusName(c.expected)));
    }
}

TEST(Seal, TheLoggerClocksDifferenceIsItsZonesOffsetAndADrift) {
    struct Case {
        long long aheadSeconds;
        int offsetMinutes, driftSeconds;
    } cases[] = {
        {2 * 3600 + 7, 120, 7}, {3600 - 20, 60, -20},
        {-3599, -60, 1},        {0, 0, 0},
        {449, 0, 449},          {450, 15, -450},
        {-450, -15, 450},       {5 * 3600 + 30 * 60, 330, 0}, // a half-hour zone
    };
    // The table requires the zone offset to be the nearest multiple of 15 minutes, with exactly
    // 450 seconds rounding away from zero, and the drift to be the rest. So 7207 s is 120 min plus
    // 7 s, 3580 s is 60 min minus 20 s, 449 s stays drift, and 450 s becomes 15 min minus 450 s.
    for (const auto& c : cases) {
        const ClockOffset split = splitClockDifference(c.aheadSeconds);
        EXPECT_EQ(split.offsetMinutes, c.offsetMinutes) << c.aheadSeconds;
        EXPECT_EQ(split.driftSeconds, c.driftSeconds) << c.aheadSeconds;
    }
    // The seal keeps them, and its logger clock, through its file.
    Sealed s;
    s.seal(*s.here);
    const auto kept = readSeal(s.file);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->clockOffsetMinutes, 120);
    EXPECT_EQ(kept->clockDriftSeconds, 7);
    EXPECT_EQ(kept->loggerClock, "2026-12-10T13:00:07");
}

TEST(Seal, ACopyKeepsItsSealAndAnotherWorkstationVerifiesItOnceItTrustsTheKey) {
    Sealed s;
    s.seal(*s.here);
    const fs::path copy = s.dir.path() / "copy" / "Fridge.sav";
    fs::create_directories(copy.parent_path());
    fs::copy_file(s.file, copy);
    // The copy's seal file has not been copied yet, so the copy on its own is Unsealed.
    EXPECT_EQ(verifyFile(copy, {s.elsewhere->publicKeyHex()}, nullptr)->status,
              SealStatus::Unsealed)
        << "copied without its seal";
    fs::copy_file(sealPath(s.file), sealPath(copy));

    // The other workstation trusts this one's exported public key.
    const fs::path exported = s.dir.path() / "here.pub";
    // The exported line carries the public key together with a name for the workstation.
    write(exported, publicKeyLine(s.here->publicKeyHex(), "bench-pc"));
    std::string error;
    ASSERT_TRUE(trustPublicKey(s.dir.path() / "elsewhere", exported, &error)) << error;
    std::vector<std::string> keys = trustedKeys(s.dir.path() / "elsewhere");
    // The other workstation's trust list holds only the imported key, not its own; its own key is
    // added to the list by hand below.
    ASSERT_EQ(keys, std::vector<std::string>{s.here->publicKeyHex()});
    keys.push_back(s.elsewhere->publicKeyHex());
    const auto v = verifyFile(copy, keys, nullptr);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->status, SealStatus::Original);
    EXPECT_EQ(v->seal->registration, "5C000000123ABC41");
    EXPECT_EQ(v->seal->adapter, "DS2480B");
    // The download time is kept as 20 characters ending in 'Z'.
    EXPECT_EQ(v->seal->downloadedAt.size(), 20u);
    EXPECT_EQ(v->seal->downloadedAt.back(), 'Z');

    // A line that does not carry a usable key must be refused.
    write(s.dir.path() / "junk.pub", "ssh-ed25519 AAAA");
    EXPECT_FALSE(trustPublicKey(s.dir.path() / "elsewhere", s.dir.path() / "junk.pub", &error));
}

TEST(AuditTrail, AChangedRemovedOrInsertedEntryBreaksTheChainThere) {
    TempDir dir;
    AuditLog log(dir.path() / "audit.log");
    // Five download entries, F0.sav to F4.sav, each with a 64-character field, build a trail whose
    // chain must be intact.
    for (int i = 0; i < 5; ++i) {
        std::string file = "F";
        file += std::to_string(i);
        file += ".sav";
        ASSERT_TRUE(log.append(
            {"download", "5C000000123ABC41", file, std::string(64, 'a'), "{}", ""}, nullptr));
    }
    ASSERT_FALSE(findChainBreak(log.entries()));
    const std::string good = read(log.file());

    // Splits the good trail into lines, each keeping its newline, so joining them restores the
    // file byte for byte.
    const auto lines = [&] {
        std::vector<std::string> all;
        std::istringstream in(good);
        for (std::string line; std::getline(in, line);)
            all.push_back(line + "\n");
        return all;
    }();
    const auto join = [](const std::vector<std::string>& all) {
        std::string text;
        for (const auto& l : all)
            text += l;
        return text;
    };
    struct Case {
        const char* what;
        std::function<std::string()> tampered;
        // Line numbers count from 1; a value of 0 means no break is expected.
        long long breaksAtLine;
    } cases[] = {
        {"an entry's file name changed",
         [&] {
             auto all = lines;
             all[2].replace(all[2].find("F2.sav"), 6, "F9.sav");
             return join(all);
         },
         3},
        {"an entry removed",
         [&] {
             auto all = lines;
             all.erase(all.begin() + 1);
             return join(all);
         },
         2},
        {"the last entry cut off: a chain alone cannot show a cut tail",
         [&] {
             auto all = lines;
             all.pop_back();
             return join(all);
         },
         0},
        {"a line that is not an entry",
         [&] {
             auto all = lines;
             all.insert(all.begin() + 3, "hello\n");
             return join(all);
         },
         4},
        {"two entries swapped",
         [&] {
             auto all = lines;
             std::swap(all[0], all[1]);
             return join(all);
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case rewrites the file from the good text, so no case builds on another's damage;
        // the test relies on entries() reflecting the file as rewritten.
        write(log.file(), c.tampered());
        const auto broken = findChainBreak(log.entries());
        if (c.breaksAtLine == 0) {
            EXPECT_FALSE(broken);
            continue;
        }
        ASSERT_TRUE(broken);
        EXPECT_EQ(broken->line, c.breaksAtLine);
        EXPECT_FALSE(broken->why.empty());
    }

    // Appending after a damaged trail goes on from the last good entry, and the damage stays
    // visible.
    write(log.file(), good + "garbage\n");
    ASSERT_TRUE(log.append({"save", "", "G.sav", "", "{}", ""}, nullptr));
    const auto all = log.entries();
    EXPECT_EQ(all.back().seq, 6);
    ASSERT_TRUE(findChainBreak(all));
    EXPECT_EQ(findChainBreak(all)->line, 6);
}

} // namespace
} // namespace fw::evidence
