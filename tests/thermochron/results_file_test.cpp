// Results files: loading each of the five layouts, refusing bad files without touching the
// images, saving atomically with a numbered fallback.

#include "core/translate.h"
#include "support/results_file_builder.h"
#include "support/temp_dir.h"
#include "thermochron/harvex_move.h"
#include "thermochron/models.h"
#include "thermochron/results_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

namespace fw {
namespace {

namespace fs = std::filesystem;
using test::ResultsFileBuilder;
using test::TempDir;

// Images that already hold something, so that a load that touches them shows.
std::unique_ptr<ThermochronImages> busyImages() {
    // Starts from a loaded DS1922T image and then overwrites the small-logger fields with marked
    // values. Tests compare against a copy to show that a refused load changes nothing.
    auto images = std::make_unique<ThermochronImages>(
        ResultsFileBuilder::forModel(model::DS1922T).registration("8B00000000AABB41").load());
    images->ds1921.ramPages.fill(0x77);
    images->ds1921.tempLog.fill(0x66);
    images->ds1921.missionCount = 1234;
    images->tempA = 1.5;
    return images;
}

// Each byte is i*7+seed, wrapping at 256; seed 3 gives 3, 10, 17, and so on. Different seeds keep
// the log and the user memory distinguishable.
std::vector<uint8_t> ramp(std::size_t n, int seed) {
    std::vector<uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 7 + seed);
    return v;
}

struct LayoutCase {
    ResultsLayout layout;
    int model;
};

// Runs one load test per entry of INSTANTIATE_TEST_SUITE_P below.
class LoadEachLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(LoadEachLayout, FillsTheImageOfItsFamily) {
    const LayoutCase c = GetParam();
    TempDir dir;
    ResultsFileBuilder b = ResultsFileBuilder::forModel(c.model, c.layout);
    // Keep the model bytes the builder chose, change the rest of the serial number.
    auto reg = b.registrationBytes();
    reg[1] = 0x9C;
    reg[2] = 0x3B;
    b.registration(reg);
    const auto log = ramp(2048, 3);
    const auto user = ramp(512, 5);
    b.log(log).device(0x0000, user);
    const fs::path file = b.writeIn(dir, "mission.sav");

    // The images start busy, so fields the load fails to overwrite show up as mismatches.
    auto images = busyImages();
    const LoadResult r = ResultsFile().load(file, *images);

    ASSERT_EQ(r.outcome, LoadOutcome::Loaded) << r.message;
    EXPECT_EQ(r.layout, c.layout);
    // A loaded file's size is exactly the fixed size of its layout.
    EXPECT_EQ(r.fileSize, layoutSize(c.layout));
    EXPECT_TRUE(r.message.empty());
    EXPECT_EQ(r.registration, b.registrationText());
    EXPECT_EQ(images->thermochronId, b.registrationText());
    // The last two characters of the registration text are the family byte: 41 for large layouts,
    // 21 for small ones.
    EXPECT_EQ(r.registration.substr(14), isLargeLayout(c.layout) ? "41" : "21");
    EXPECT_EQ(r.largeImage(), isLargeLayout(c.layout));
    EXPECT_EQ(images->familyCode, layoutFamily(c.layout));
    EXPECT_EQ(getType(*images), c.model);

    if (isLargeLayout(c.layout)) {
        const auto& big = images->ds1922;
        EXPECT_TRUE(std::equal(log.begin(), log.end(), big.tempLog.begin()));
        EXPECT_TRUE(std::equal(user.begin(), user.end(), big.ramPages.begin()));
        // The register pages are where decoding and model identification look for them.
        EXPECT_TRUE(std::equal(images->registerPage1.begin(), images->registerPage1.end(),
                               big.ramPages.begin() + 0x200));
        EXPECT_TRUE(std::equal(images->registerPage2.begin(), images->registerPage2.end(),
                               big.ramPages.begin() + 0x220));
    } else {
        const auto& small = images->ds1921;
        EXPECT_TRUE(std::equal(log.begin(), log.end(), small.tempLog.begin()));
        // User memory missing from the file is cleared, not left over from the busy image.
        if (c.layout == ResultsLayout::StateOld) {
            // An old-layout file has no user memory: none of the previous logger's stays.
            for (uint8_t v : small.ramPages)
                ASSERT_EQ(v, 0);
        } else {
            EXPECT_TRUE(std::equal(user.begin(), user.end(), small.ramPages.begin()));
        }
    }
}

// gtest parameter names may hold only letters, digits and underscores, so the dashes are removed
// from the layout name.
std::string layoutCaseName(const testing::TestParamInfo<LayoutCase>& info) {
    std::string name(layoutName(info.param.layout));
    std::erase(name, '-');
    return name;
}

INSTANTIATE_TEST_SUITE_P(ResultsFile, LoadEachLayout,
                         testing::Values(LayoutCase{ResultsLayout::State, model::DS1921H},
                                         LayoutCase{ResultsLayout::StateOld, model::DS1921Z},
                                         LayoutCase{ResultsLayout::StateBig, model::DS1923},
                                         LayoutCase{ResultsLayout::Harvex, model::DS1921G},
                                         LayoutCase{ResultsLayout::HarvexBig, model::DS1922E}),
                         layoutCaseName);

TEST(ResultsFile, CollectorMissionOfADs1921IsSpreadOverTheImage) {
    ResultsFileBuilder b(ResultsLayout::Harvex);
    // Device addresses map as follows: registers at 0x200, 96 alarm-stamp bytes at 0x220, user
    // memory at 0, and the log, which the expectations below place from 0x1000.
    b.device(0x0200, ramp(32, 11))    // register page
        .device(0x0220, ramp(96, 13)) // alarm stamps
        .histogram(std::vector<uint16_t>{0x1234, 0x0001, 0xFFFF})
        .log(ramp(2048, 17))
        .device(0x0000, ramp(512, 19));
    b.harvex().downloadDate = 45000.5;

    ThermochronImages images;
    // tempLog has room past its 2048 log bytes. This spare byte and histogram bin 64 must keep
    // their values after the load.
    images.ds1921.tempLog[2048] = 0xEE; // spare bytes are not the collector's
    images.ds1921.histogram[64] = 0xBEEF;
    images.ds1921.missionCount = 99;
    // The decoder is a plain function: what it saw goes through statics.
    static int decoded;
    static uint8_t firstRegister;
    // The statics are reset before the load so the counts reflect only this run.
    decoded = 0;
    firstRegister = 0;
    ResultsFile rf;
    // The decoder is called once, after the family code and register page are already in the
    // image. Its missionCount becomes the mission count the log is tied to.
    rf.setRegisterDecoder([](ThermochronImages& im) {
        ++decoded;
        EXPECT_EQ(im.familyCode, FamilyDS1921);
        firstRegister = im.registerPage1[0];
        im.ds1921.missionCount = 321;
    });
    const auto bytes = b.bytes();
    ASSERT_TRUE(rf.loadBytes(bytes, images).loaded());

    const auto& s = images.ds1921;
    EXPECT_EQ(decoded, 1);
    EXPECT_EQ(firstRegister, b.deviceByte(0x0200));
    EXPECT_EQ(images.registerPage1[31], b.deviceByte(0x021F));
    EXPECT_EQ(s.tempAlarms[0], b.deviceByte(0x0220));
    EXPECT_EQ(s.tempAlarms[95], b.deviceByte(0x027F));
    // Log byte 2047 comes from device address 0x1000 + 2047 = 0x17FF.
    EXPECT_EQ(s.tempLog[2047], b.deviceByte(0x17FF));
    EXPECT_EQ(s.tempLog[2048], 0xEE);
    EXPECT_EQ(s.ramPages[511], b.deviceByte(0x01FF));
    // Bins read as the little-endian counts a live download gives.
    EXPECT_EQ(s.histogram[0], 0x1234);
    EXPECT_EQ(s.histogram[1], 0x0001);
    EXPECT_EQ(s.histogram[2], 0xFFFF);
    EXPECT_EQ(s.histogram[64], 0xBEEF);
    // The image's ROM copy is the file's eight registration bytes.
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(s.rom[i], b.registrationBytes()[i]);
    // The log now belongs to the mission the registers describe.
    EXPECT_EQ(s.lastMissionCount, 321);
}

TEST(ResultsFile, CollectorMissionOfADs1922IsSpreadOverTheImage) {
    ResultsFileBuilder b(ResultsLayout::HarvexBig);
    // For the large family, 0x280 (640) bytes of user memory and registers come from device
    // address 0, and the 8192-byte log comes from 0x1000 to 0x2FFF.
    b.device(0x0000, ramp(0x280, 23)).log(ramp(8192, 29));
    ThermochronImages images;
    images.ds1922.missionCount = 55;
    ASSERT_TRUE(ResultsFile().loadBytes(b.bytes(), images).loaded());

    const auto& s = images.ds1922;
    EXPECT_EQ(s.ramPages[0], b.deviceByte(0));
    EXPECT_EQ(s.ramPages[639], b.deviceByte(0x027F));
    EXPECT_EQ(s.tempLog[0], b.deviceByte(0x1000));
    EXPECT_EQ(s.tempLog[8191], b.deviceByte(0x2FFF));
    EXPECT_EQ(images.registerPage1[0], b.deviceByte(0x0200));
    // Page 2 ends at 0x23F because it is the 32 bytes starting at 0x220.
    EXPECT_EQ(images.registerPage2[31], b.deviceByte(0x023F));
    EXPECT_EQ(s.lastMissionCount, 55); // no register decoding given: the count as it stands
}

TEST(ResultsFile, ExtensionIsComparedCaseBlind) {
    TempDir dir;
    const auto b = ResultsFileBuilder::forModel(model::DS1921G);
    struct Case {
        const char* name;
        LoadOutcome outcome;
    } cases[] = {{"a.sav", LoadOutcome::Loaded},     {"b.SAV", LoadOutcome::Loaded},
                 {"c.Sav", LoadOutcome::Loaded},     {"d.esc", LoadOutcome::EscortFile},
                 {"e.ESC", LoadOutcome::EscortFile}, {"f.dat", LoadOutcome::OtherExtension},
                 {"g", LoadOutcome::OtherExtension}, {"h.sav.bak", LoadOutcome::OtherExtension}};
    for (const auto& c : cases) {
        const fs::path file = b.writeIn(dir, c.name);
        auto images = busyImages();
        const ThermochronImages before = *images;
        const LoadResult r = ResultsFile().load(file, *images);
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        EXPECT_TRUE(r.message.empty()) << c.name;
        // No outcome sets a message, and the images change only when the file actually loads.
        EXPECT_EQ(*images == before, c.outcome != LoadOutcome::Loaded) << c.name;
    }
}

TEST(ResultsFile, BadFilesLeaveTheImagesAsTheyWere) {
    TempDir dir;
    // The sizes match no layout: 19729 is one more than the 19728-byte small record saved further
    // down.
    test::writeFileBytes(dir.file("short.sav"), std::vector<uint8_t>(9001, 0x41));
    test::writeFileBytes(dir.file("empty.sav"), {});
    test::writeFileBytes(dir.file("long.sav"), std::vector<uint8_t>(19729, 0x21));
    // A directory with a .sav name passes the extension check but cannot be opened as a file.
    fs::create_directory(dir.file("folder.sav"));

    struct Case {
        std::string name;
        LoadOutcome outcome;
        std::string message;
        MessageIcon icon;
    } cases[] = {
        {"short.sav", LoadOutcome::WrongSize, "The selected file is the wrong size.:9001",
         MessageIcon::Error},
        {"empty.sav", LoadOutcome::WrongSize, "The selected file is the wrong size.:0",
         MessageIcon::Error},
        {"long.sav", LoadOutcome::WrongSize, "The selected file is the wrong size.:19729",
         MessageIcon::Error},
        {"folder.sav", LoadOutcome::OpenFailed,
         "Failed to open the file. Ensure that the file name is valid: " +
             dir.file("folder.sav").string(),
         MessageIcon::Error},
        {"missing.sav", LoadOutcome::Missing, "", MessageIcon::None},
    };
    for (const auto& c : cases) {
        auto images = busyImages();
        const ThermochronImages before = *images;
        const LoadResult r = ResultsFile().load(dir.file(c.name), *images);
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
        EXPECT_EQ(r.icon, c.icon) << c.name;
        EXPECT_FALSE(r.loaded()) << c.name;
        EXPECT_TRUE(*images == before) << c.name;
    }
}

// A record of the right size loads only with a logger's registration number (its CRC and its
// family code) and mission values a logger's registers can give; any other is refused with
// the reason, and the images stay as they were. The limits themselves load.
TEST(ResultsFile, RecordsNoLoggerWroteAreRefused) {
    const auto ds1921 = [] { return ResultsFileBuilder::forModel(model::DS1921G); };
    const auto ds1923 = [] { return ResultsFileBuilder::forModel(model::DS1923); };
    // Flips the top bit of the last registration byte so the CRC check fails.
    const auto badCrc = [](ResultsFileBuilder b) {
        auto rom = b.registrationBytes();
        rom[7] ^= 0x80;
        return b.registration(rom, true);
    };
    // Gives the registration a family code from the other size class, or one that is not a
    // logger's, with a fixed serial number.
    const auto otherFamily = [](ResultsFileBuilder b, uint8_t family) {
        return b.registration(test::registrationBytes(family, {1, 2, 3, 4, 5, 6}));
    };
    const char* const Damaged = "The file's registration number is damaged.";
    const char* const NotOurs = "The file's registration number is not a Thermochron's.";
    const char* const Range = "A mission value of the file is out of range.:";
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string why; // empty: loads
    };
    // Applies a change to a copy of the builder's record and returns the resulting bytes.
    auto with = [](ResultsFileBuilder b, auto change) {
        change(b);
        return b.bytes();
    };
    // NaN dates are refused, and their messages carry no value after the colon.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"all zero", std::vector<uint8_t>(Ds1921State::Size), NotOurs},
        {"all zero, old layout", std::vector<uint8_t>(Ds1921State::OldLayoutSize), NotOurs},
        {"all zero, large", std::vector<uint8_t>(Ds1922State::Size), NotOurs},
        {"CRC", badCrc(ds1921()).bytes(), Damaged},
        {"CRC, large", badCrc(ds1923()).bytes(), Damaged},
        {"CRC, collector",
         badCrc(ResultsFileBuilder::forModel(model::DS1921G, ResultsLayout::Harvex)).bytes(),
         Damaged},
        {"CRC, large collector",
         badCrc(ResultsFileBuilder::forModel(model::DS1923, ResultsLayout::HarvexBig)).bytes(),
         Damaged},
        {"family", otherFamily(ds1921(), 0x41).bytes(), NotOurs},
        {"family, large", otherFamily(ds1923(), 0x21).bytes(), NotOurs},
        {"family, collector",
         otherFamily(ResultsFileBuilder::forModel(model::DS1921G, ResultsLayout::Harvex), 0x10)
             .bytes(),
         NotOurs},
        {"rom byte", with(ds1921(), [](auto& b) { b.state().rom[3] = 300; }), Damaged},
        {"sample rate", with(ds1921(), [](auto& b) { b.state().sampleRate = 256; }),
         std::string(Range) + "sample rate 256"},
        {"mission delay", with(ds1921(), [](auto& b) { b.state().missionDelay = -1; }),
         std::string(Range) + "mission delay -1"},
        {"samples", with(ds1921(), [](auto& b) { b.state().missionCount = -5; }),
         std::string(Range) + "mission samples -5"},
        {"threshold", with(ds1921(), [](auto& b) { b.state().highThreshold = 256; }),
         std::string(Range) + "high threshold 256"},
        {"start", with(ds1921(), [](auto& b) { b.state().missionStartDate = nan; }),
         std::string(Range) + "mission start"},
        {"sample rate, large", with(ds1923(), [](auto& b) { b.big().sampleRate = -237435160; }),
         std::string(Range) + "sample rate -237435160"},
        {"units, large", with(ds1923(), [](auto& b) { b.big().sampleRateUnits = 1; }),
         std::string(Range) + "sample rate units 1"},
        {"delay, large", with(ds1923(), [](auto& b) { b.big().missionDelay = -2; }),
         std::string(Range) + "mission delay -2"},
        {"device samples, large", with(ds1923(), [](auto& b) { b.big().deviceCount = 0x1000000; }),
         std::string(Range) + "device samples 16777216"},
        {"clock, large", with(ds1923(), [](auto& b) { b.big().currentDate = -nan; }),
         std::string(Range) + "clock"},
        {"limits",
         with(ds1921(),
              [](auto& b) {
                  // The largest values accepted: a small logger's sample rate is at most 255, and
                  // delays and counts of up to 0xFFFF and 0xFFFFFF load.
                  b.state().sampleRate = 255;
                  b.state().missionDelay = 0xFFFF;
                  b.state().deviceCount = 0xFFFFFF;
              }),
         ""},
        {"limits, large",
         with(ds1923(),
              [](auto& b) {
                  // On large loggers, sample rate units 2 and a delay of -1 load, while units 1
                  // and a delay of -2 are refused above; device samples stop at 0x1000000
                  // (16777216).
                  b.big().sampleRate = 0xFFFF;
                  b.big().sampleRateUnits = 2;
                  b.big().missionDelay = -1;
                  b.big().lastTemperature = 2047;
              }),
         ""},
    };
    for (const auto& c : cases) {
        // Each failure is labelled with its case name.
        SCOPED_TRACE(c.name);
        auto images = busyImages();
        const ThermochronImages before = *images;
        const LoadResult r = ResultsFile().loadBytes(c.bytes, *images);
        if (c.why.empty()) {
            EXPECT_TRUE(r.loaded()) << r.message;
            continue;
        }
        EXPECT_EQ(r.outcome, LoadOutcome::NotResults);
        // Every refusal message is the same lead sentence followed by the reason.
        EXPECT_EQ(r.message, "This is not a results file. " + c.why);
        EXPECT_EQ(r.icon, MessageIcon::Error);
        EXPECT_TRUE(*images == before);
    }
}

TEST(ResultsFile, MessagesGoThroughTheLoadedLanguage) {
    TempDir dir;
    test::writeFileBytes(dir.file("x.sav"), std::vector<uint8_t>(100));
    // The key RSWrongSize replaces the English text. The colon and size are still appended after
    // the translated text.
    setLanguage({{"RSWrongSize", "Mauvaise taille."}});
    ThermochronImages images;
    const LoadResult r = ResultsFile().load(dir.file("x.sav"), images);
    // The language is cleared right after the load, so later tests see the default texts.
    clearLanguage();
    EXPECT_EQ(r.message, "Mauvaise taille.:100");
}

TEST(ResultsFile, SavedLargeImageReloadsAsTheSameLogger) {
    TempDir dir;
    ResultsFileBuilder b = ResultsFileBuilder::forModel(model::DS1923);
    // Fills 640 bytes of device memory and the log, and sets the register byte at 0x226 to 0x20,
    // before building the image.
    b.device(0x0000, ramp(0x280, 31)).device(0x0226, {0x20}).log(ramp(8192, 37));
    b.big().missionCount = 4321;
    b.big().conversion12Bit = true;
    ThermochronImages images = b.load();

    const fs::path file = dir.file("saved.sav");
    const SaveResult s = ResultsFile().save(images, file);
    ASSERT_EQ(s.outcome, SaveOutcome::Saved) << s.message;
    EXPECT_EQ(s.writtenTo, file);
    // A large record is 9016 bytes.
    EXPECT_EQ(s.bytesWritten, 9016u);
    EXPECT_EQ(s.registration, b.registrationText());
    // The dialog message breaks the line before the path, while the status line does not.
    EXPECT_EQ(s.message, "Results saved in file:\n" + file.string());
    EXPECT_EQ(s.statusLine, "Results saved in file:" + file.string());
    EXPECT_EQ(s.icon, MessageIcon::Information);

    const auto bytes = test::readFileBytes(file);
    ASSERT_EQ(bytes.size(), 9016u);
    const auto device = b.deviceBytes(0, 640);
    // The device bytes start at offset 96 of the file, and the whole file matches the builder's
    // own serialization.
    EXPECT_TRUE(std::equal(device.begin(), device.end(), bytes.begin() + 96));
    EXPECT_EQ(bytes, b.bytes());

    // A fresh engine (nothing in registerPage2) sees the same model after the reload.
    ThermochronImages reloaded;
    ASSERT_TRUE(ResultsFile().load(file, reloaded).loaded());
    EXPECT_EQ(reloaded.ds1922, images.ds1922);
    EXPECT_EQ(getType(reloaded), model::DS1923);
    // Only the file is left in the folder: no temporary file behind.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"saved.sav"});
}

TEST(ResultsFile, SavedSmallImageReloadsUnchangedAndReplacesAnOldFile) {
    TempDir dir;
    ResultsFileBuilder b = ResultsFileBuilder::forModel(model::DS1921H);
    b.log(ramp(2048, 41)).userPage(0, "Cold room 3");
    b.state().missionStartDate = 46000.25;
    b.state().ongoingMission = true;
    const ThermochronImages images = b.load();

    const fs::path file = dir.file("saved.sav");
    // The existing file, of a different size, is replaced in full.
    test::writeFileText(file, "an older file of another size");
    const SaveResult s = ResultsFile().save(images, file);
    ASSERT_EQ(s.outcome, SaveOutcome::Saved);
    // A small record is 19728 bytes.
    EXPECT_EQ(test::readFileBytes(file).size(), 19728u);

    ThermochronImages reloaded;
    ASSERT_TRUE(ResultsFile().load(file, reloaded).loaded());
    EXPECT_EQ(reloaded.ds1921, images.ds1921);
    EXPECT_EQ(reloaded.thermochronId, b.registrationText());
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"saved.sav"});
}

TEST(ResultsFile, UnwritableNameFallsBackToTheNextNumberInTheCurrentFolder) {
    TempDir dir;
    // The fallback name is resolved in the current folder, so the test moves there for its
    // duration.
    const test::ScopedCurrentPath cwd(dir.path());
    test::writeFileText(dir.file("0042.sav"), "someone else's results");

    // Gives zero-padded numbers from 42 upward, one per call.
    struct Counting : SequenceNumbers {
        int number = 42;
        std::string next() override {
            char text[8];
            std::snprintf(text, sizeof text, "%04d", number++);
            return text;
        }
    } numbers;
    ResultsFile rf;
    // The ResultsFile keeps a pointer, so numbers must outlive every save through rf.
    rf.setSequenceNumbers(&numbers);
    const ThermochronImages images = ResultsFileBuilder::forModel(model::DS1922L).load();
    // The folder does not exist, so writing to the wanted name fails and the fallback is used.
    const fs::path wanted = dir.file("no such folder") / "x.sav";
    const SaveResult s = rf.save(images, wanted);

    ASSERT_EQ(s.outcome, SaveOutcome::SavedToFallback) << s.message;
    // A name already taken is passed over, not overwritten.
    EXPECT_EQ(test::readFileText(dir.file("0042.sav")), "someone else's results");
    // Paths are compared canonically because writtenTo may not be spelled the same way as
    // dir.file.
    EXPECT_EQ(fs::canonical(s.writtenTo), fs::canonical(dir.file("0043.sav")));
    // recordBytes is what a save writes for these images.
    EXPECT_EQ(test::readFileBytes(dir.file("0043.sav")), ResultsFile::recordBytes(images));
    EXPECT_EQ(s.fileName, wanted);
    // The message reports the failed name first, then where the results actually went.
    EXPECT_EQ(s.message, "Results failed to save to file. Please check the location and "
                         "permissions.\n" +
                             wanted.string() + "\n\nResults saved in file:\n" +
                             s.writtenTo.string());
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"0042.sav", "0043.sav"}));
}

TEST(ResultsFile, SaveWithNowhereToWriteSaysSo) {
    TempDir dir;
    const ThermochronImages images = ResultsFileBuilder(ResultsLayout::State).load();
    const fs::path wanted = dir.file("missing") / "x.sav";

    // With no number source set, a failed write has no fallback and produces no status line.
    const SaveResult noSource = ResultsFile().save(images, wanted);
    EXPECT_EQ(noSource.outcome, SaveOutcome::Failed);
    EXPECT_FALSE(noSource.written());
    EXPECT_EQ(noSource.icon, MessageIcon::Error);
    EXPECT_EQ(noSource.message, "Failed to write to file. \n" + wanted.string() +
                                    "\n\nEnsure it is a valid location and you have write "
                                    "access to it.");
    EXPECT_TRUE(noSource.statusLine.empty());

    // A number source that gives something other than digits never names a path.
    ResultsFile rf;
    // A returned name with path separators would reach outside the folder; the save fails instead
    // and writes nothing.
    struct Escaping : SequenceNumbers {
        std::string next() override { return "../../etc/x"; }
    } escaping;
    rf.setSequenceNumbers(&escaping);
    const test::ScopedCurrentPath cwd(dir.path());
    EXPECT_EQ(rf.save(images, wanted).outcome, SaveOutcome::Failed);
    EXPECT_TRUE(dir.entries().empty());

    // An empty path means there is nothing to save, which is not counted as a failure.
    EXPECT_EQ(ResultsFile().save(images, "").outcome, SaveOutcome::NothingToDo);
}

} // namespace
} // namespace fw
