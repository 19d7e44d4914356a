#include "foundation/SafeFile.h"
#include "FileText.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Names of the first attempts: ".tmp" itself, then "<n>.tmp"; the rest random.
std::string PlantedNames(const std::string& path, int attempt)
{
    return attempt < 3 ? path + "." + std::to_string(attempt) + ".tmp" : path + ".free.tmp";
}

class SafeFileTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("kdx-save-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        SetTemporaryNamer(nullptr);
        fs::remove_all(folder_);
    }
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
};

auto Text(const char* text)
{
    return [text](std::ostream& out) { return static_cast<bool>(out << text); };
}
} // namespace

// Links planted at the names a save will try are passed over, never followed:
// their targets stay as they were, the old file's mode is kept, no temporary
// file is left behind.
TEST_F(SafeFileTest, PlantedLinksAreNotFollowedAndTheModeIsKept)
{
    const fs::path path = folder_ / "battle.btl";
    const fs::path target = folder_ / "precious";
    std::ofstream(target) << "precious\n";
    std::ofstream(path) << "old\n";
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    SetTemporaryNamer(&PlantedNames);
    for (int attempt = 0; attempt < 3; ++attempt)
        fs::create_symlink(target, PlantedNames(path.string(), attempt));

    std::string why;
    ASSERT_TRUE(SaveFileSafely(path.string(), Text("new\n"), &why)) << why;
    EXPECT_EQ(ReadAll(path), "new\n");
    EXPECT_EQ(ReadAll(target), "precious\n");
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"battle.btl", "battle.btl.0.tmp", "battle.btl.1.tmp",
                                                   "battle.btl.2.tmp", "precious"}));
}

// A writer that fails, or a folder that cannot take the file, leaves the old file
// and no temporary one.
TEST_F(SafeFileTest, AFailedSaveKeepsTheOldFileAndLeavesNoTemporaryOne)
{
    const fs::path path = folder_ / "map.map";
    std::ofstream(path) << "last good\n";
    std::string why;
    EXPECT_FALSE(SaveFileSafely(path.string(), [](std::ostream& out) { out << "half"; return false; }, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(ReadAll(path), "last good\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"map.map"}));

    EXPECT_FALSE(SaveFileSafely((folder_ / "missing" / "map.map").string(), Text("x")));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"map.map"}));

    // Two saves in turn each land whole; a new file gets the usual permissions.
    ASSERT_TRUE(SaveFileSafely((folder_ / "new.map").string(), Text("one\n")));
    ASSERT_TRUE(SaveFileSafely((folder_ / "new.map").string(), Text("two\n")));
    EXPECT_EQ(ReadAll(folder_ / "new.map"), "two\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"map.map", "new.map"}));
}

namespace
{
// A temporary left by a save that was killed: written, then never renamed.
void LeaveTemporary(const fs::path& path, const std::string& text = "half a battle")
{
    std::ofstream(path) << text;
}

// Temporaries that killed saves left go with the next save into the folder:
// only those of this exact name pattern, and never one that a save in
// progress holds, nor a link planted at such a name.
TEST_F(SafeFileTest, ASaveRemovesTheStaleTemporariesOfKilledSaves)
{
    const fs::path target = folder_ / "kept.txt";
    std::ofstream(target) << "not ours\n";
    LeaveTemporary(folder_ / "old.btl.a1b2c3d4e5f6.tmp");
    LeaveTemporary(folder_ / "game.btl.zzzzzzzzzzzz.tmp");
    const std::vector<std::string> others = {
        "game.btl.A1B2C3D4E5F6.tmp", // capitals: not a random name of ours
        "game.btl.a1b2c3d4e5f.tmp",  // one short
        "game.map.a1b2c3d4e5f6.tmp", // a save of another kind of file
        "game.btl.tmp",
        "notes.btl",
        "kept.txt",
    };
    for (const std::string& name : others)
        if (name != "kept.txt")
            LeaveTemporary(folder_ / name);
    fs::create_symlink(target, folder_ / "link.btl.000000000000.tmp");

    // A save of the same folder that is still writing holds its temporary.
    const fs::path busy = folder_ / "busy.btl.0123456789ab.tmp";
    LeaveTemporary(busy);
    const int held = ::open(busy.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ASSERT_TRUE(
        SaveFileSafely((folder_ / "new.btl").string(), [](std::ostream& out) { return bool(out << "x"); }));
    ::close(held);
    std::vector<std::string> expected = others;
    expected.push_back("busy.btl.0123456789ab.tmp");
    expected.push_back("link.btl.000000000000.tmp");
    expected.push_back("new.btl");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(), expected);
    EXPECT_EQ(ReadAll(target.string()), "not ours\n");
}

TEST_F(SafeFileTest, TemporaryNamesOfOurOwnPattern)
{
    EXPECT_TRUE(IsSaveTemporary("a.btl.0123456789az.tmp", "btl"));
    EXPECT_TRUE(IsSaveTemporary("a b.c.btl.zzzzzzzzzzzz.tmp", "btl"));
    EXPECT_FALSE(IsSaveTemporary(".btl.0123456789az.tmp", "btl"));
    EXPECT_FALSE(IsSaveTemporary("a.btl.0123456789az.tmp", "map"));
    EXPECT_FALSE(IsSaveTemporary("a.btl.0123456789a-.tmp", "btl"));
    EXPECT_FALSE(IsSaveTemporary("a.btl.0123456789az.tmp~", "btl"));
    EXPECT_FALSE(IsSaveTemporary("a.btl.0123456789az.tmp", ""));
}
} // namespace
