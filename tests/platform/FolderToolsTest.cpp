#include <gtest/gtest.h>

#include <windows.h>

#include "platform/FolderTools.h"
#include "platform/Registry.h"
#include "support/Scratch.h"

using testing_support::ScratchFolder;

TEST(FolderDeletion, DeletesTreesAndTreatsMissingFoldersAsDone) {
    ScratchFolder scratch;
    scratch.WriteFile("tree\\a.txt", "a");
    scratch.WriteFile("tree\\sub\\deeper\\b.txt", "b");
    EXPECT_TRUE(DeleteFolder(scratch / "tree"));
    EXPECT_FALSE(PathExists(scratch / "tree"));

    EXPECT_TRUE(DeleteFolder(scratch / "never-there"));
    const std::string file = scratch.WriteFile("plain.txt", "x");
    EXPECT_TRUE(DeleteFolder(file));  // a plain file is no folder: nothing is deleted
    EXPECT_TRUE(PathExists(file));
    EXPECT_FALSE(DeleteFolderContents(file));
}

TEST(FolderDeletion, StopsAtReadOnlyFilesAndKeepsDotNames) {
    ScratchFolder scratch;
    const std::string locked = scratch.WriteFile("ro\\locked.txt", "x");
    ::SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(DeleteFolder(scratch / "ro"));
    EXPECT_TRUE(PathExists(locked));
    ::SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);

    scratch.WriteFile("dots\\.hidden", "x");
    scratch.WriteFile("dots\\seen.txt", "x");
    EXPECT_TRUE(DeleteFolderContents(scratch / "dots"));
    EXPECT_TRUE(PathExists(scratch / "dots\\.hidden"));
    EXPECT_FALSE(PathExists(scratch / "dots\\seen.txt"));
    EXPECT_FALSE(DeleteFolder(scratch / "dots"));  // not empty: the dot-name stays
}

TEST(FolderCreationAndCopy, CreatesEveryLevelAndCopiesTrees) {
    ScratchFolder scratch;
    EXPECT_TRUE(CreateFolderPath(scratch / "x\\y\\z\\"));
    EXPECT_TRUE(FolderExists(scratch / "x\\y\\z"));
    EXPECT_TRUE(CreateFolderPath(scratch / "x\\y"));  // existing levels are fine
    const std::string file = scratch.WriteFile("blocker", "x");
    EXPECT_FALSE(CreateFolderPath(file + "\\below"));

    scratch.WriteFile("src\\a.txt", "alpha");
    scratch.WriteFile("src\\sub\\b.txt", "beta");
    scratch.WriteFile("src\\.skip", "x");
    EXPECT_TRUE(CopyFolderTree(scratch / "src", scratch / "copy\\of\\src"));
    EXPECT_EQ(testing_support::ReadFileBytes(scratch / "copy\\of\\src\\a.txt"), "alpha");
    EXPECT_EQ(testing_support::ReadFileBytes(scratch / "copy\\of\\src\\sub\\b.txt"), "beta");
    EXPECT_FALSE(PathExists(scratch / "copy\\of\\src\\.skip"));
    EXPECT_FALSE(CopyFolderTree(scratch / "missing", scratch / "copy2"));
}

namespace {

// The fixture folder that tests/platform/fixture.sh makes beside the tests.
std::string Fixtures() { return platform::GetModuleFolder(false) + "\\platform-fixtures"; }

}  // namespace

// Links inside a found folder are never followed: what they point at stays
// whole (also an empty folder, which removing through the link would take),
// and a link leading back up ends the walk instead of looping. The test
// prefix shows the fixture's Unix links as folder reparse points whose link
// data can't be read; only a link whose data names another place is removed,
// so a deletion that meets one of these leaves it, stops there and reports
// failure.
TEST(FolderDeletion, NeverFollowsLinks) {
    const std::string root = Fixtures();
    const auto isLink = [](const std::string& path) { return IsLinkEntry(::GetFileAttributesA(path.c_str())); };
    ASSERT_TRUE(FolderExists(root + "\\loop\\a")) << "fixture missing: run through ctest";
    ASSERT_TRUE(isLink(root + "\\found\\to-precious"));
    ASSERT_TRUE(isLink(root + "\\found\\to-empty"));
    ASSERT_TRUE(isLink(root + "\\loop\\a\\back"));
    EXPECT_FALSE(isLink(root + "\\precious"));

    // A link named as the found folder itself is removed as a link, or not at all.
    EXPECT_FALSE(RemoveFolderLink(root + "\\found\\to-empty"));
    EXPECT_FALSE(DeleteFolder(root + "\\found\\to-empty"));
    EXPECT_TRUE(isLink(root + "\\found\\to-empty"));
    EXPECT_TRUE(FolderExists(root + "\\precious-empty"));

    EXPECT_FALSE(DeleteFolder(root + "\\found"));
    EXPECT_TRUE(isLink(root + "\\found\\to-precious"));
    EXPECT_EQ(testing_support::ReadFileBytes(root + "\\precious\\keep.txt"), "keep\n");
    EXPECT_EQ(testing_support::ReadFileBytes(root + "\\precious\\inner\\deep.txt"), "keep\n");
    EXPECT_TRUE(FolderExists(root + "\\precious-empty"));
    EXPECT_FALSE(RemoveFolderLink(root + "\\precious"));  // a plain folder is no link
    EXPECT_TRUE(FolderExists(root + "\\precious"));

    // The loop ends (the test would not) and the deletion tells the truth.
    EXPECT_FALSE(DeleteFolder(root + "\\loop"));
    EXPECT_TRUE(isLink(root + "\\loop\\a\\back"));
}
