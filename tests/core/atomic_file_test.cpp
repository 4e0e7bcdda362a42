// Atomic writes: the temporary file beside the target fits any valid target name, is created
// exclusively, and what a killed writer left is cleared by the next write into the folder.
#include "core/atomic_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace fw;
using fw::test::TempDir;

namespace {

// The id of a process that has ended (and been reaped).
pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

} // namespace

TEST(AtomicFile, TargetsUpToTheLongestValidNameAreWritten) {
    std::string twoByte;
    for (int i = 0; i < 127; ++i)
        twoByte += "\xc3\xa9"; // 254 bytes of e-acute
    const std::string names[] = {
        "a",           std::string(247, 'n'), std::string(248, 'n'), std::string(NAME_MAX, 'n'),
        twoByte,
        "x" + twoByte, // 255 bytes: shortening the temporary name must not split a character
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        TempDir dir;
        const auto target = dir.file(name);
        EXPECT_LE(temporaryNamePrefix(target).size() + 6, std::size_t(NAME_MAX));
        std::string error;
        ASSERT_TRUE(writeFileAtomically(target, std::string_view("data"), &error)) << error;
        EXPECT_EQ(test::readFileText(target), "data");
        EXPECT_EQ(dir.entries(), std::vector<std::string>{name});
    }
}

TEST(AtomicFile, TemporaryFileIsMadeBesideTheTargetAndGoesAwayUnlessKept) {
    TempDir dir;
    const auto target = dir.file("out.xlsx");
    {
        TemporaryFile temporary(target);
        ASSERT_TRUE(temporary.created()) << temporary.error();
        struct stat st {};
        ASSERT_EQ(::lstat(temporary.path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(temporary.path().parent_path(), dir.path());
        EXPECT_EQ(temporary.path().filename().string().rfind(temporaryNamePrefix(target), 0), 0u);
        // What a signal handler runs: the file goes at once.
        removeTemporaryFilesNow();
        EXPECT_TRUE(dir.entries().empty());
    }
    {
        TemporaryFile temporary(target);
        ASSERT_TRUE(temporary.created());
        ASSERT_EQ(::write(temporary.fd(), "xy", 2), 2);
        ASSERT_TRUE(temporary.commit());
        removeTemporaryFilesNow(); // no longer a temporary file: the target stays
    }
    EXPECT_EQ(test::readFileText(target), "xy");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.xlsx"});
}

// A killed writer's temporary files are cleared by the next write into the folder; files of
// running writers, of other programs, and links are left alone.
TEST(AtomicFile, LeftoversOfEndedWritersAreCleared) {
    TempDir dir;
    const std::string ended = std::to_string(endedProcess());
    const std::string running = std::to_string(::getppid());
    const struct {
        std::string name;
        bool link;
        bool cleared;
    } cases[] = {
        {".T.xlsx.part" + ended + "-a1B2c3", false, true},
        {".other.csv.part" + ended + "-ZZZZZZ", false, true},
        {".T.xlsx.part" + running + "-a1B2c3", false, false},
        {".T.xlsx.part" + ended + "-a1B2c3-not-ours", false, false},
        {".T.xlsx.a1B2c3", false, false},
        {"T.xlsx.part" + ended + "-a1B2c3", false, false},
        {".link.part" + ended + "-a1B2c3", true, false},
    };
    test::writeFileText(dir.file("victim"), "keep");
    for (const auto& c : cases) {
        if (c.link)
            std::filesystem::create_symlink(dir.file("victim"), dir.file(c.name));
        else
            test::writeFileText(dir.file(c.name), "left");
    }
    ASSERT_TRUE(writeFileAtomically(dir.file("T.xlsx"), std::string_view("new")));
    for (const auto& c : cases)
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(dir.file(c.name))),
                  !c.cleared)
            << c.name;
    EXPECT_EQ(test::readFileText(dir.file("victim")), "keep");
    EXPECT_EQ(test::readFileText(dir.file("T.xlsx")), "new");
}
