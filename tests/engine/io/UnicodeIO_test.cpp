/*
 * Tests the callbacks behind "unicode:utf8:" names directly. Open turns the URL into a file handle
 * and answers 0 or a negative errno as an AVERROR. Read, Write and Seek follow AVIO conventions,
 * including AVERROR_EOF and AVSEEK_SIZE, and Close releases the handle. Each test works in a
 * scratch folder whose name holds non-ASCII letters.
 */
#include "engine/io/UnicodeIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestMedia.h"
#include "engine/io/FFmpegFileName.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using namespace unicode_io;

std::string Url(const std::string& path)
{
    // Prepends the prefix so that Open receives the same form that ToFFmpegFileName produces.
    return UnicodeUrlPrefix + path;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(fs::u8path(path), std::ios::binary) << bytes;
}

class UnicodeIOFile : public ::testing::Test {
protected:
    std::string folder_ = test::MakeScratchFolder("io-äöü");
};

TEST_F(UnicodeIOFile, OpenFailuresCarryTheirErrno)
{
    WriteFile(folder_ + "/plain", "x");
    struct Case {
        std::string path;
        int flags;
        int error;
    } cases[] = {
        {folder_ + "/missing-日本.mp4", AVIO_FLAG_READ, AVERROR(ENOENT)},
        {folder_, AVIO_FLAG_READ, AVERROR(EISDIR)},
        {folder_, AVIO_FLAG_WRITE, AVERROR(EISDIR)},
        {folder_ + "/plain/x", AVIO_FLAG_READ, AVERROR(ENOTDIR)},
        {folder_ + "/no-folder/x", AVIO_FLAG_WRITE, AVERROR(ENOENT)},
    };
    // A folder fails with EISDIR for both reading and writing, and a path through a plain file
    // gives ENOTDIR.
    for (const Case& c : cases) {
        // The handle starts non-null, so the check below proves that a failed Open clears it.
        void* file = reinterpret_cast<void*>(1);
        EXPECT_EQ(Open(&file, Url(c.path), c.flags), c.error) << c.path;
        EXPECT_EQ(file, nullptr);
    }
}

TEST_F(UnicodeIOFile, RefusedPermissionIsNotMissingFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const std::string path = folder_ + "/locked-ä";
    WriteFile(path, "x");
    ::chmod(path.c_str(), 0);
    void* file = nullptr;
    EXPECT_EQ(Open(&file, Url(path), AVIO_FLAG_READ), AVERROR(EACCES));
}

TEST_F(UnicodeIOFile, ReadOnlyOpenKeepsTheFileAndEndsWithEof)
{
    const std::string path = folder_ + "/data-日本.bin";
    WriteFile(path, "hello world");
    // A time in the past: any write or truncation would move it to now.
    const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    void* file = nullptr;
    ASSERT_EQ(Open(&file, Url(path), AVIO_FLAG_READ), 0);
    uint8_t buffer[64];
    EXPECT_EQ(Read(file, buffer, 5), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), "hello");
    EXPECT_EQ(Read(file, buffer, sizeof buffer), 6);
    // Of the 11 bytes, the reads answer 5, then the remaining 6, then AVERROR_EOF rather than 0.
    EXPECT_EQ(Read(file, buffer, sizeof buffer), AVERROR_EOF);
    EXPECT_EQ(Seek(file, 0, AVSEEK_SIZE), 11);
    // Each seek answers the new offset: 11 - 5 = 6 from the end, then 6 + 2 = 8 from there.
    EXPECT_EQ(Seek(file, -5, SEEK_END), 6);
    EXPECT_EQ(Seek(file, 2, SEEK_CUR), 8);
    // AVSEEK_FORCE is accepted together with SEEK_SET.
    EXPECT_EQ(Seek(file, 1, SEEK_SET | AVSEEK_FORCE), 1);
    // Writing through a read-only file fails instead of truncating it.
    EXPECT_LT(Write(file, buffer, 3), 0);
    EXPECT_EQ(Close(file), 0);

    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, 11);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(UnicodeIOFile, WriteOpenCreatesOrEmptiesAndWritesEverything)
{
    const std::string created = folder_ + "/new-ä.bin";
    const std::string existing = folder_ + "/old-ä.bin";
    WriteFile(existing, std::string(1000, 'o'));
    // 8 MiB plus 3 bytes with a repeating byte pattern; one Write call must accept the whole
    // buffer.
    std::vector<uint8_t> bytes(8 * 1024 * 1024 + 3);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    for (const std::string& path : {created, existing}) {
        for (int flags : {AVIO_FLAG_WRITE, AVIO_FLAG_READ_WRITE}) {
            void* file = nullptr;
            ASSERT_EQ(Open(&file, Url(path), flags), 0) << path;
            // A size of 0 right after opening shows that the 1000-byte file is emptied under both
            // write flags.
            EXPECT_EQ(Seek(file, 0, AVSEEK_SIZE), 0) << path;
            EXPECT_EQ(Write(file, bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
            EXPECT_EQ(Seek(file, 0, AVSEEK_SIZE), static_cast<int64_t>(bytes.size()));
            if (flags == AVIO_FLAG_READ_WRITE) {
                uint8_t back[4];
                // A read-write handle can read back what it wrote: the byte at offset 1 equals
                // bytes[1].
                EXPECT_EQ(Seek(file, 1, SEEK_SET), 1);
                EXPECT_EQ(Read(file, back, 4), 4);
                EXPECT_EQ(back[0], bytes[1]);
            }
            EXPECT_EQ(Close(file), 0);
            EXPECT_EQ(fs::file_size(fs::u8path(path)), bytes.size());
        }
    }
}

TEST_F(UnicodeIOFile, SizeOfSparseFileAbove32Bits)
{
    const std::string path = folder_ + "/sparse-日本.bin";
    WriteFile(path, "");
    // The 5 GiB size needs more than 32 bits; truncate extends the file without writing data.
    ASSERT_EQ(::truncate(path.c_str(), 5368709120LL), 0);
    void* file = nullptr;
    ASSERT_EQ(Open(&file, Url(path), AVIO_FLAG_READ), 0);
    EXPECT_EQ(Seek(file, 0, AVSEEK_SIZE), 5368709120LL);
    EXPECT_EQ(Seek(file, 0, SEEK_END), 5368709120LL);
    // A negative absolute offset answers AVERROR(EINVAL).
    EXPECT_EQ(Seek(file, -1, SEEK_SET), AVERROR(EINVAL));
    EXPECT_EQ(Close(file), 0);
    fs::remove(fs::u8path(path));
}

}  // namespace
}  // namespace tessaro
