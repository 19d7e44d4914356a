#include "foundation/SafeFile.h"
#include "FileText.h"

#include <gtest/gtest.h>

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
