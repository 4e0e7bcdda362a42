// frostwick-cli info: the identification of results files, run as the built program.

#include "support/results_file_builder.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "thermochron/models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace fw {
namespace {

using test::ResultsFileBuilder;
using test::runProcess;
using test::TempDir;

// Runs the built CLI's info command against results files of every layout, and against bad files
// and bad command lines, checking the exit code, stdout and stderr. cli puts the program path
// before the given arguments; it takes them by value, so the caller's vector is left as it was.
// Cases pairs each layout with a model and with the family, part number and model name that info
// must report. Exit status 2 marks a file that cannot be read and 1 a bad command line, with
// nothing on stdout in either case.
test::ProcessResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), FW_CLI_PATH);
    return runProcess(args);
}

// Each row gives the builder's layout and model as input, and the layout name, family, part number
// and model name expected in the output.
struct Case {
    ResultsLayout layout;
    int model;
    const char* layoutName;
    int family;
    const char* partNumber;
    const char* modelName;
};

const Case Cases[] = {
    {ResultsLayout::State, model::DS1921H, "state", 0x21, "DS1921H-F5",
     "Thermochron: Body Temperature"},
    {ResultsLayout::StateOld, model::DS1921G, "state-old", 0x21, "DS1921G-F50",
     "Thermochron: General Full Range"},
    {ResultsLayout::StateBig, model::DS1923, "state-big", 0x41, "DS1923",
     "Hygrocron: Humidity+Temperature"},
    {ResultsLayout::Harvex, model::DS1921Z, "harvex", 0x21, "DS1921Z-F5", "Thermochron: Fridge"},
    {ResultsLayout::HarvexBig, model::DS1922T, "harvex-big", 0x41, "DS1922T-F50",
     "Thermochron: High Range"},
};

TEST(CliInfo, IdentifiesEachLayout) {
    TempDir dir;
    for (const Case& c : Cases) {
        // The layout name tags any failure inside the loop, so the failing layout is shown.
        SCOPED_TRACE(c.layoutName);
        const auto b = ResultsFileBuilder::forModel(c.model, c.layout);
        const auto file = b.writeIn(dir, std::string(c.layoutName) + ".sav").string();

        const auto js = cli({"info", file, "--json"});
        ASSERT_EQ(js.exitCode, 0) << js.err;
        EXPECT_EQ(js.err, "");
        const auto j = nlohmann::json::parse(js.out);
        EXPECT_EQ(j["layout"], c.layoutName);
        EXPECT_EQ(j["family"], c.family);
        EXPECT_EQ(j["registration"], b.registrationText());
        EXPECT_EQ(j["model_code"], c.model);
        EXPECT_EQ(j["part_number"], c.partNumber);
        EXPECT_EQ(j["model_name"], c.modelName);
        EXPECT_EQ(j["file"], file);
        // The JSON form must end in a newline, like the text form.
        EXPECT_EQ(js.out.back(), '\n');

        const auto text = cli({"info", file});
        ASSERT_EQ(text.exitCode, 0) << text.err;
        EXPECT_NE(text.out.find("Registration:  " + b.registrationText() + "\n"), std::string::npos)
            << text.out;
        EXPECT_NE(text.out.find(std::string("Model name:    ") + c.modelName + "\n"),
                  std::string::npos);
        // Only the text up to " (" after the layout name is matched; what follows it is not
        // checked here.
        EXPECT_NE(text.out.find(std::string("Layout:        ") + c.layoutName + " ("),
                  std::string::npos);
    }
}

TEST(CliInfo, FileNameIsEscapedInJson) {
    TempDir dir;
    // The name holds a quote, a backslash and a tab, each of which must be escaped for the output
    // to parse. Parsing it back must give the raw path again.
    const auto file =
        ResultsFileBuilder(ResultsLayout::StateBig).writeIn(dir, "quote\" back\\ tab\t.sav");
    // --json comes before the file here, so the option is accepted in either position.
    const auto r = cli({"info", "--json", file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["file"], file.string());
}

TEST(CliInfo, BadFilesExitWithTwoAndTheProgramsMessage) {
    TempDir dir;
    // 9001 bytes is expected to fail as the wrong size. The 9016 zero bytes of data.txt are
    // expected to fail as not a results file instead.
    test::writeFileBytes(dir.file("odd.sav"), std::vector<uint8_t>(9001, 0));
    test::writeFileBytes(dir.file("data.txt"), std::vector<uint8_t>(9016, 0));
    std::filesystem::create_directory(dir.file("folder.sav"));
    // Each message is matched whole, after the "frostwick-cli: " prefix and with one closing
    // newline. Every case is run with and without --json.
    const std::pair<std::string, std::string> cases[] = {
        {"odd.sav", "The selected file is the wrong size.:9001"},
        {"folder.sav", "Failed to open the file. Ensure that the file name is valid: " +
                           dir.file("folder.sav").string()},
        {"missing.sav", "Failed to open the file. Ensure that the file name is valid: " +
                            dir.file("missing.sav").string()},
        {"data.txt", "Not a results file (.sav):" + dir.file("data.txt").string()},
    };
    for (const auto& [name, message] : cases) {
        for (bool json : {false, true}) {
            std::vector<std::string> args{"info", dir.file(name).string()};
            if (json) args.push_back("--json");
            const auto r = cli(args);
            EXPECT_EQ(r.exitCode, 2) << name;
            EXPECT_EQ(r.out, "") << name;
            EXPECT_EQ(r.err, "frostwick-cli: " + message + "\n") << name;
        }
    }
}

// One line says what was wrong, the next where the right command line is told.
TEST(CliInfo, BadCommandLinesExitWithOneAndAPointerToTheHelp) {
    // The cases are no command, no file, two files, an unknown option and an unknown command. The
    // pointer names the command's own help only when the command was recognised.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "see frostwick-cli --help"},
        {{"info"}, "see frostwick-cli info --help"},
        {{"info", "a.sav", "b.sav"}, "see frostwick-cli info --help"},
        {{"info", "--jason", "a.sav"}, "see frostwick-cli info --help"},
        {{"frobnicate"}, "see frostwick-cli --help"}};
    for (const auto& [args, pointer] : cases) {
        const auto r = cli(args);
        EXPECT_EQ(r.exitCode, 1) << testing::PrintToString(args);
        EXPECT_EQ(r.out, "");
        ASSERT_TRUE(r.err.ends_with("\n" + pointer + "\n")) << r.err;
        // Exactly two newlines: one for the error line and one for the pointer line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    }
}

} // namespace
} // namespace fw
