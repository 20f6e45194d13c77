/*
 * Exercises the path, file, folder-search and environment helpers on a POSIX file system.
 * TempFolder gives each test a fresh folder from mkdtemp and removes it afterwards; Write creates
 * files inside it. The path cases show that only '/' separates folders, so a colon is an ordinary
 * name character. The search tests call WideFindFirst, WideFindNext and WideFindClose in that
 * order over one TWideSearchRec.
 */
#include "engine/core/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

#include "engine/core/WideFind.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/tessaro-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = std::string(pattern) + "/";
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Write(const std::string& name, const std::string& content)
    {
        std::ofstream(dir_ + name, std::ios::binary) << content;
        return dir_ + name;
    }
    std::string dir_;
};

TEST(PathHelpers, SplitAtLastSlashOnly)
{
    const struct {
        const char* name;
        const char* path;
        const char* file;
    } cases[] = {
        {"/home/u/clip.mp4", "/home/u/", "clip.mp4"},
        {"/home/u/12:30 take.mp4", "/home/u/", "12:30 take.mp4"},
        {"C:video.avi", "", "C:video.avi"},
        {"a:b/c:d", "a:b/", "c:d"},
        {"/home/u/", "/home/u/", ""},
        {"clip.mp4", "", "clip.mp4"},
        {"/", "/", ""},
        {"", "", ""},
    };
    // Drive-letter style names such as "C:video.avi" have no folder part, and an empty name gives
    // two empty parts.
    for (const auto& c : cases) {
        EXPECT_EQ(WideExtractFilePath(c.name), c.path) << c.name;
        EXPECT_EQ(WideExtractFileName(c.name), c.file) << c.name;
        EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
    }
}

TEST(PathHelpers, TrailingSlashAddedOnce)
{
    EXPECT_EQ(WideIncludeTrailingBackslash("/"), "/");
    EXPECT_EQ(WideIncludeTrailingBackslash("/x"), "/x/");
    EXPECT_EQ(WideIncludeTrailingBackslash("/x/"), "/x/");
    EXPECT_EQ(WideIncludeTrailingBackslash("/x:"), "/x:/");
    EXPECT_EQ(WideIncludeTrailingBackslash(""), "/");
}

TEST(PathHelpers, ExpandResolvesAgainstCurrentFolder)
{
    const std::string cwd = WideGetCurrentDir();
    ASSERT_FALSE(cwd.empty());
    // Dots and doubled slashes are folded away, ".." at the root stays at the root, and a relative
    // name is joined to the current folder.
    EXPECT_EQ(WideExpandFileName("/a/./b/../c:d"), "/a/c:d");
    EXPECT_EQ(WideExpandFileName("/a//b/"), "/a/b/");
    EXPECT_EQ(WideExpandFileName("/.."), "/");
    EXPECT_EQ(WideExpandFileName("x:y.mp4"), WideIncludeTrailingBackslash(cwd) + "x:y.mp4");
}

TEST_F(TempFolder, CurrentFolderOfAnyLength)
{
    // Deeper than the old 260-character limit.
    std::string deep = dir_;
    // Each step adds a 37-character folder name; the loop stops once the path reaches 600
    // characters.
    while (deep.size() < 600)
        deep += "a-rather-long-folder-name-with:colon/";
    fs::create_directories(deep);
    const std::string saved = WideGetCurrentDir();
    ASSERT_TRUE(WideSetCurrentDir(deep));
    const std::string now = WideGetCurrentDir();
    // The old folder is restored before the comparison, so a failed check does not leave the
    // process inside the temporary tree.
    ASSERT_TRUE(WideSetCurrentDir(saved));
    EXPECT_EQ(WideIncludeTrailingBackslash(now), deep);
    EXPECT_FALSE(WideSetCurrentDir(dir_ + "missing"));
}

TEST_F(TempFolder, ExistsAndSize)
{
    const std::string empty = Write("empty", "");
    const std::string small = Write("ti:me.txt", "12345");
    fs::create_directory(dir_ + "sub");
    // A FIFO is neither a regular file nor a folder, which separates WideFileExists, true for the
    // pipe and false for folders, from WideRegularFileExists.
    ASSERT_EQ(mkfifo((dir_ + "pipe").c_str(), 0600), 0);

    EXPECT_TRUE(WideFileExists(small));
    EXPECT_TRUE(FileExists(small));
    EXPECT_FALSE(WideFileExists(dir_ + "sub"));
    EXPECT_FALSE(WideFileExists(dir_ + "missing"));
    EXPECT_TRUE(WideFileExists(dir_ + "pipe"));
    EXPECT_FALSE(WideRegularFileExists(dir_ + "pipe"));
    EXPECT_TRUE(WideRegularFileExists(small));
    EXPECT_FALSE(WideRegularFileExists(dir_ + "sub"));

    EXPECT_EQ(WideFileSize(empty), 0);
    EXPECT_EQ(WideFileSize(small), 5);
    // WideFileSize answers -1 for a folder as well as for a missing file.
    EXPECT_EQ(WideFileSize(dir_ + "sub"), -1);
    EXPECT_EQ(WideFileSize(dir_ + "missing"), -1);
}

TEST_F(TempFolder, SizeAboveFourGigabytes)
{
    const std::string name = dir_ + "sparse";
    int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // 4 GiB plus 7 bytes needs more than 32 bits; ftruncate extends the file without writing data.
    const int64_t size = (int64_t{4} << 30) + 7;
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    EXPECT_EQ(WideFileSize(name), size);

    fd = ::open(name.c_str(), O_WRONLY);
    // Exactly 4 GiB has zero in its low 32 bits, so a size cut to 32 bits would read as 0.
    ASSERT_EQ(::ftruncate(fd, int64_t{4} << 30), 0);
    ::close(fd);
    EXPECT_EQ(WideFileSize(name), int64_t{4} << 30);
}

TEST_F(TempFolder, SizeOfUnreadableFolderEntryIsMinusOne)
{
    // Root ignores folder permissions, so the unreadable case cannot be built.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    fs::create_directory(dir_ + "locked");
    const std::string inner = Write("locked/f", "abc");
    ::chmod((dir_ + "locked").c_str(), 0);
    EXPECT_EQ(WideFileSize(inner), -1);
    ::chmod((dir_ + "locked").c_str(), 0700);
}

TEST(Environment, SetAndUnsetVariables)
{
    setenv("TESSARO_TEST_VAR", "v:a/l=ue", 1);
    EXPECT_EQ(WideGetEnvironmentVariable("TESSARO_TEST_VAR"), "v:a/l=ue");
    unsetenv("TESSARO_TEST_VAR");
    EXPECT_EQ(WideGetEnvironmentVariable("TESSARO_TEST_VAR"), "");
    const std::string longValue(5000, 'x');
    setenv("TESSARO_TEST_VAR", longValue.c_str(), 1);
    EXPECT_EQ(WideGetEnvironmentVariable("TESSARO_TEST_VAR"), longValue);
    unsetenv("TESSARO_TEST_VAR");
}

TEST_F(TempFolder, FindListsMatchingEntries)
{
    Write("a.mp4", "1234");
    Write("b:1.mp4", "");
    Write("c.avi", "");
    Write(".hidden.mp4", "");
    fs::create_directory(dir_ + "d.mp4");

    // Collects the names from one search, looping while the find calls answer 0; WideFindClose
    // must leave FindHandle null.
    auto collect = [&](const std::string& pattern, int attributes) {
        std::set<std::string> names;
        TWideSearchRec rec;
        for (int r = WideFindFirst(pattern, attributes, rec); r == 0; r = WideFindNext(rec))
            names.insert(rec.Name);
        WideFindClose(rec);
        EXPECT_EQ(rec.FindHandle, nullptr);
        return names;
    };
    // With attributes 0 the search skips the folder and the dot-file, faDirectory adds the folder,
    // and faAnyFile adds the hidden file too.
    EXPECT_EQ(collect(dir_ + "*.mp4", 0), (std::set<std::string>{"a.mp4", "b:1.mp4"}));
    EXPECT_EQ(collect(dir_ + "*.mp4", faDirectory), (std::set<std::string>{"a.mp4", "b:1.mp4", "d.mp4"}));
    EXPECT_EQ(collect(dir_ + "*.mp4", faAnyFile),
              (std::set<std::string>{"a.mp4", "b:1.mp4", "d.mp4", ".hidden.mp4"}));
    EXPECT_EQ(collect(dir_ + "*.*", 0), (std::set<std::string>{"a.mp4", "b:1.mp4", "c.avi"}));

    TWideSearchRec rec;
    ASSERT_EQ(WideFindFirst(dir_ + "a.mp4", 0, rec), 0);
    EXPECT_EQ(rec.Size, 4);
    EXPECT_EQ(rec.Attr & faDirectory, 0);
    EXPECT_NE(rec.Time, 0);
    WideFindClose(rec);
}

TEST_F(TempFolder, FindFailureLeavesHandleClosed)
{
    TWideSearchRec rec;
    // An empty match answers ENOENT and a missing folder some other nonzero code; in both cases
    // the handle stays null, so the closing call has nothing to release.
    EXPECT_EQ(WideFindFirst(dir_ + "*.mkv", 0, rec), ENOENT);
    EXPECT_EQ(rec.FindHandle, nullptr);
    EXPECT_NE(WideFindFirst(dir_ + "missing/*", 0, rec), 0);
    EXPECT_EQ(rec.FindHandle, nullptr);
    WideFindClose(rec);
}

TEST(DosDateTime, PacksLocalFields)
{
    // UTC is forced so that the local fields equal the UTC ones; TZ is unset again right after the
    // call.
    setenv("TZ", "UTC0", 1);
    tzset();
    // 2020-02-03 04:05:06 UTC
    const int32_t packed = DosDateTimeOf(1580702706);
    unsetenv("TZ");
    tzset();
    // DOS packing stores year minus 1980 in bits 25-31, month in 21-24, day in 16-20, hour in
    // 11-15, minute in 5-10 and half the seconds in 0-4, so 6 seconds are stored as 3.
    EXPECT_EQ((packed >> 25) & 0x7F, 40);
    EXPECT_EQ((packed >> 21) & 0x0F, 2);
    EXPECT_EQ((packed >> 16) & 0x1F, 3);
    EXPECT_EQ((packed >> 11) & 0x1F, 4);
    EXPECT_EQ((packed >> 5) & 0x3F, 5);
    EXPECT_EQ(packed & 0x1F, 3);
}

}  // namespace
}  // namespace tessaro
