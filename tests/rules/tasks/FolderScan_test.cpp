/*
 * Tests how media files are found. IsMediaExtension matches a name's last extension against a
 * built-in list, and also against an optional list of extra types. MediaFilesInFolder returns the
 * regular, non-hidden files directly inside a folder, in name order. IsRegularFile tells regular
 * files, and links to them, from pipes, folders, dangling links and devices.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "rules/tasks/FolderScan.h"
#include "support/TestMedia.h"

namespace tessaro {
namespace {

// Matching ignores case and accepts a prefix of a listed type, so "x.m" and "x.mp" pass. Only the
// part after the last dot of the last path element is looked at, so "dir.avi/file" and
// "archive.tar.gz" fail.
TEST(FolderScanTest, TheExtensionTestIsASubstringTest)
{
    struct Case {
        const char* name;
        bool media;
    } cases[] = {{"a.avi", true}, {"A.MP4", true}, {"x.m", true}, {"x.mp", true}, {"song.flac", true},
                 {"notes.txt", false}, {"README", false}, {"archive.tar.gz", false}, {"dir.avi/file", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsMediaExtension(c.name), c.media) << c.name;
}

// Beside that list: what cameras and phones write, and the types the
// program's profiles write, each matched whole.
TEST(FolderScanTest, CameraTypesAndTheProfilesTypesAreMatchedWhole)
{
    // The extra types are matched whole and without regard to case, so ".MKA" accepts "x.mka"
    // while "memo.am" fails.
    const std::vector<std::string> written = {".amr", ".MKA", ".wmv"};
    struct Case {
        const char* name;
        bool media;
    } cases[] = {{"clip.m4v", true},  {"CAM0001.MTS", true}, {"cam.m2ts", true}, {"voice.opus", true},
                 {"memo.amr", true},  {"film.webm", true},   {"x.mka", true},    {"phone.m2t", false},
                 {"voice.op", false}, {"memo.am", false},    {"film.web", false}, {"clip.ogv", true}};
    for (const Case& c : cases)
        EXPECT_EQ(IsMediaExtension(c.name, written), c.media) << c.name;
    // Without the extra list, amr is not media, while opus and webm are built in.
    EXPECT_FALSE(IsMediaExtension("memo.amr"));
    EXPECT_TRUE(IsMediaExtension("voice.opus"));
    EXPECT_TRUE(IsMediaExtension("film.webm"));
}

TEST(FolderScanTest, TakesRegularFilesOfTheFolderOnly)
{
    namespace fs = std::filesystem;
    const fs::path dir = test::MakeScratchFolder("folder_scan");
    std::ofstream(dir / "x.m") << "x";
    std::ofstream(dir / "b.mp4") << "b";
    std::ofstream(dir / "notes.txt") << "n";
    // A name starting with a dot is left out even though its extension is a media type.
    std::ofstream(dir / ".hidden.mp4") << "h";
    // A folder named like a media file is not returned, and the scan does not go into it.
    fs::create_directories(dir / "sub.avi");
    std::ofstream(dir / "sub.avi" / "deep.mp4") << "d";
    // A FIFO would block the probe's open for good.
    ASSERT_EQ(::mkfifo((dir / "pipe.mp4").c_str(), 0600), 0);
    std::ofstream(dir / "memo.amr") << "a";
    const auto files = MediaFilesInFolder(dir.string());
    // The expected order is by name, not the order in which the files were created.
    EXPECT_EQ(files, (std::vector<std::string>{(dir / "b.mp4").string(), (dir / "x.m").string()}));
    EXPECT_EQ(MediaFilesInFolder(dir.string(), {".amr"}),
              (std::vector<std::string>{(dir / "b.mp4").string(), (dir / "memo.amr").string(),
                                        (dir / "x.m").string()}));
    // A folder that does not exist yields an empty list, with no throw.
    EXPECT_TRUE(MediaFilesInFolder((dir / "missing").string()).empty());
}

// Links are followed to their target. A dangling link, a missing path and the character device
// /dev/null are all not regular.
TEST(FolderScanTest, OnlyRegularFilesAndLinksToThemAreRegular)
{
    namespace fs = std::filesystem;
    const fs::path dir = test::MakeScratchFolder("regular_files");
    std::ofstream(dir / "file.avi") << "x";
    ASSERT_EQ(::mkfifo((dir / "pipe.avi").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.avi");
    fs::create_symlink(dir / "file.avi", dir / "to_file.avi");
    fs::create_symlink(dir / "pipe.avi", dir / "to_pipe.avi");
    fs::create_symlink(dir / "none.avi", dir / "dangling.avi");
    const struct {
        fs::path path;
        bool regular;
    } cases[] = {{dir / "file.avi", true},     {dir / "to_file.avi", true},  {dir / "pipe.avi", false},
                 {dir / "to_pipe.avi", false}, {dir / "folder.avi", false},  {dir / "dangling.avi", false},
                 {dir / "none.avi", false},    {"/dev/null", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsRegularFile(c.path.string()), c.regular) << c.path;
}

}  // namespace
}  // namespace tessaro
