// Installing a downloaded update into a scratch program folder: every file
// and the updater's list, or nothing. Failures of single file-system calls
// are put in through ReplaceCalls.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "rules/update/InstallUpdate.h"
#include "rules/update/UpdateFiles.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode; a missing or unreadable file gives an empty string, which
// the checks then compare against.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The size check comes first so the offset passed to compare cannot wrap below zero; an empty end
// always matches.
bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Every entry below a folder: its kind, mode and content or link target.
std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    // Keys are paths relative to the root and std::map keeps them sorted, so two snapshots of the
    // same folder compare entry by entry with operator==.
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // symlink_status rather than status, so a link is recorded by its target and never
        // followed; the libfoo.so link points outside the scratch folder.
        const fs::file_status status = entry.symlink_status();
        // The permission bits are written as a decimal number, so 0751 becomes "489", and a change
        // of mode alone makes two snapshots differ.
        const std::string mode = std::to_string(static_cast<unsigned>(status.permissions()));
        std::string& what = entries[fs::relative(entry.path(), root).string()];
        if (fs::is_symlink(status))
            what = "link " + fs::read_symlink(entry.path()).string();
        else if (fs::is_directory(status))
            what = "folder " + mode;
        else
            what = "file " + mode + " " + ReadFile(entry.path());
    }
    return entries;
}

// Asks the /proc/self/fd link which folder a descriptor refers to, so a fault can tell which
// folder an *at call works in. readlink does not end the text with a NUL, so the string is built
// from the returned length; on failure the result is empty.
std::string FolderOf(int dirFd)
{
    char path[4096];
    const std::string self = "/proc/self/fd/" + std::to_string(dirFd);
    const ssize_t length = ::readlink(self.c_str(), path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// Puts the system's calls back when the test ends.
class TFaults {
public:
    // Copies the current calls when built and assigns them back when destroyed, so a fault put in
    // by a test ends with it, even when an ASSERT leaves the test early. Copying is deleted so
    // only one object restores.
    TFaults() : saved_(ReplaceCalls()) {}
    ~TFaults() { ReplaceCalls() = saved_; }
    TFaults(const TFaults&) = delete;
    TFaults& operator=(const TFaults&) = delete;

private:
    TReplaceCalls saved_;
};

// Sets errno and returns -1, the way a failing POSIX call reports, so the code under test sees
// exactly the given error.
int Fail(int error)
{
    errno = error;
    return -1;
}

class InstallUpdateTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Process id and test name keep each test of each run in a folder of its own; remove_all
        // clears whatever an interrupted earlier run left there.
        root_ = fs::temp_directory_path() / ("tessaro_install_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        for (const char* folder : {"data", "LibAV"})
            fs::create_directories(root_ / "program" / folder);
        // The trailing "/" is the form InstallUpdate and TUpdatePart::Create take, and it is also
        // the prefix of each path expected in Update.dat.
        program_ = (root_ / "program").string() + "/";
        // Each test starts from an executable converter with mode 0751, two data files, a link in
        // LibAV to a system library, and an earlier Update.dat.
        std::ofstream(Program("tessaro")) << "old converter";
        fs::permissions(Program("tessaro"), fs::perms(0751));
        std::ofstream(Program("data/film.dat")) << "old data";
        std::ofstream(Program("data/notes.txt")) << "not in the update";
        fs::create_symlink("/usr/lib/libfoo.so.1", Program("LibAV/libfoo.so"));
        std::ofstream(Program("Update.dat")) << "an earlier list";
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path Program(const std::string& name) const { return root_ / "program" / name; }
    void Add(const std::string& folder, const std::string& name, const std::string& content)
    {
        // An ASSERT inside this helper returns only from Add, not from the calling test.
        std::unique_ptr<TUpdatePart> part = TUpdatePart::Create(program_, folder, name);
        ASSERT_TRUE(part) << folder << name;
        ASSERT_TRUE(part->Write(content.data(), content.size()));
        parts.push_back(std::move(part));
    }
    // Four files, the third one in the middle of the update's replacements.
    void AddTheUpdate()
    {
        // The literal is split after \x7f so that E is not read as part of the hex escape;
        // starting with these bytes makes the content count as a program.
        Add("", "tessaro", std::string("\x7f" "ELF", 4) + " new converter");
        Add("LibAV/", "libfoo.so", "new library");
        Add("data/", "film.dat", "new data");
        Add("data/", "new.bin", "a new file");
    }
    std::map<std::string, std::string> SnapshotWithoutParts() const
    {
        std::map<std::string, std::string> entries = Snapshot(root_ / "program");
        // Drops the .part files the added parts wrote, so this snapshot holds only what a failed
        // installation must keep; the later snapshot is taken in full, so any .part left behind
        // makes the comparison fail.
        for (auto it = entries.begin(); it != entries.end();)
            it = EndsWith(it->first, ".part") ? entries.erase(it) : std::next(it);
        return entries;
    }

    fs::path root_;
    std::string program_;
    std::vector<std::unique_ptr<TUpdatePart>> parts;
};

TEST_F(InstallUpdateTest, InstallsEveryFileAndTheList)
{
    AddTheUpdate();
    // Success also empties the vector of parts.
    ASSERT_TRUE(InstallUpdate(program_, "tessaro", parts));
    EXPECT_TRUE(parts.empty());
    EXPECT_EQ(ReadFile(Program("tessaro")), std::string("\x7f" "ELF", 4) + " new converter");
    // A replaced file keeps its old mode, while a file with no predecessor gets 0644.
    EXPECT_EQ(fs::status(Program("tessaro")).permissions(), fs::perms(0751));
    // The link itself is replaced by a regular file; nothing is written through it.
    EXPECT_FALSE(fs::is_symlink(Program("LibAV/libfoo.so")));
    EXPECT_EQ(ReadFile(Program("LibAV/libfoo.so")), "new library");
    EXPECT_EQ(ReadFile(Program("data/film.dat")), "new data");
    EXPECT_EQ(ReadFile(Program("data/new.bin")), "a new file");
    EXPECT_EQ(fs::status(Program("data/new.bin")).permissions(), fs::perms(0644));
    EXPECT_EQ(ReadFile(Program("data/notes.txt")), "not in the update");
    // The list holds the program name, then the full path of each installed file in the order the
    // parts were added, every line ending in CR LF.
    EXPECT_EQ(ReadFile(Program("Update.dat")), "tessaro\r\n" + program_ + "tessaro\r\n" + program_ +
                                                   "LibAV/libfoo.so\r\n" + program_ + "data/film.dat\r\n" +
                                                   program_ + "data/new.bin\r\n");
    const std::map<std::string, std::string> after = Snapshot(root_ / "program");
    // Eight entries: data and LibAV, plus tessaro, libfoo.so, film.dat, new.bin, notes.txt and
    // Update.dat.
    EXPECT_EQ(after.size(), 8u);  // two folders and six files: nothing left beside them
}

TEST_F(InstallUpdateTest, InstallsWhereTheFileSystemCannotSwapNames)
{
    TFaults faults;
    // Every renameat2 call fails with EINVAL, as on a file system that cannot swap names; the
    // installation must still reach the same result through the other calls.
    ReplaceCalls().RenameAt2 = [](int, const char*, const char*, unsigned) { return Fail(EINVAL); };
    AddTheUpdate();
    ASSERT_TRUE(InstallUpdate(program_, "tessaro", parts));
    EXPECT_EQ(ReadFile(Program("tessaro")), std::string("\x7f" "ELF", 4) + " new converter");
    EXPECT_EQ(ReadFile(Program("LibAV/libfoo.so")), "new library");
    EXPECT_EQ(ReadFile(Program("data/film.dat")), "new data");
    EXPECT_EQ(ReadFile(Program("data/new.bin")), "a new file");
    EXPECT_EQ(Snapshot(root_ / "program").size(), 8u);
}

// Every way the installation fails leaves each file of the program folder as
// it was, byte for byte, with nothing left beside them.
struct TInstallFailure {
    // name becomes the test's suffix; arrange runs after the parts are written and before the
    // folder is snapshotted.
    const char* name;
    std::function<void(InstallUpdateTest& t)> arrange;
};

class InstallFailureTest : public InstallUpdateTest, public ::testing::WithParamInterface<TInstallFailure> {};

TEST_P(InstallFailureTest, LeavesTheProgramFolderAsItWas)
{
    TFaults faults;
    AddTheUpdate();
    // Faults are put in only after the parts exist, so AccessAt faults strike the checks
    // InstallUpdate makes, not those Create makes.
    GetParam().arrange(*this);
    const std::map<std::string, std::string> before = SnapshotWithoutParts();
    EXPECT_FALSE(InstallUpdate(program_, "tessaro", parts));
    // Failure also consumes every part.
    EXPECT_TRUE(parts.empty());
    EXPECT_EQ(Snapshot(root_ / "program"), before);
}

// The real calls are saved once, so the fault lambdas, which capture nothing, can pass each call
// they do not fail on to the system.
const TReplaceCalls kSystem = SystemReplaceCalls();

const TInstallFailure kInstallFailures[] = {
    {"MiddleTargetBecameAFolder",
     [](InstallUpdateTest& t) {
         // film.dat is the third of four parts, so two files are already replaced when it fails
         // and must be put back.
         fs::remove(t.Program("data/film.dat"));
         fs::create_directory(t.Program("data/film.dat"));
     }},
    {"MiddleTargetMayNotBeWritten",
     [](InstallUpdateTest&) {
         ReplaceCalls().AccessAt = [](int dirFd, const char* name, int mode, int flags) {
             return std::string(name) == "film.dat" ? Fail(EACCES) : kSystem.AccessAt(dirFd, name, mode, flags);
         };
     }},
    {"MiddleFolderMayNotBeWritten",
     [](InstallUpdateTest&) {
         ReplaceCalls().AccessAt = [](int dirFd, const char* name, int mode, int flags) {
             // "." in the data folder is the access check on that folder itself.
             return std::string(name) == "." && EndsWith(FolderOf(dirFd), "/data")
                        ? Fail(EACCES)
                        : kSystem.AccessAt(dirFd, name, mode, flags);
         };
     }},
    {"MiddleReplacementFails",
     [](InstallUpdateTest&) {
         ReplaceCalls().RenameAt2 = [](int dirFd, const char* from, const char* to, unsigned flags) {
             return std::string(to) == "film.dat" ? Fail(EIO) : kSystem.RenameAt2(dirFd, from, to, flags);
         };
     }},
    {"MiddleReplacementFailsWhereNamesCannotSwap",
     [](InstallUpdateTest&) {
         ReplaceCalls().RenameAt2 = [](int, const char*, const char*, unsigned) { return Fail(EINVAL); };
         ReplaceCalls().RenameAt = [](int dirFd, const char* from, const char* to) {
             return std::string(to) == "film.dat" ? Fail(EIO) : kSystem.RenameAt(dirFd, from, to);
         };
     }},
    {"MiddleOldFileCannotBeKeptAside",
     [](InstallUpdateTest&) {
         // ENOSYS makes renameat2 unavailable, and linkat refuses the old film.dat, so the old
         // file cannot be kept aside under another name.
         ReplaceCalls().RenameAt2 = [](int, const char*, const char*, unsigned) { return Fail(ENOSYS); };
         ReplaceCalls().LinkAt = [](int dirFd, const char* from, const char* to) {
             return std::string(from) == "film.dat" ? Fail(EPERM) : kSystem.LinkAt(dirFd, from, to);
         };
     }},
    {"TheNewFileFails",
     [](InstallUpdateTest&) {
         ReplaceCalls().RenameAt = [](int dirFd, const char* from, const char* to) {
             // new.bin has no old file and is placed with RenameAt, after all three replacements
             // have been made.
             return std::string(to) == "new.bin" ? Fail(ENOSPC) : kSystem.RenameAt(dirFd, from, to);
         };
     }},
    {"TheListFailsLast",
     [](InstallUpdateTest&) {
         ReplaceCalls().RenameAt2 = [](int dirFd, const char* from, const char* to, unsigned flags) {
             // Update.dat is replaced last, so its failure must undo all four files.
             return std::string(to) == "Update.dat" ? Fail(EIO) : kSystem.RenameAt2(dirFd, from, to, flags);
         };
     }},
    {"TheListIsAFolder",
     [](InstallUpdateTest& t) {
         fs::remove(t.Program("Update.dat"));
         fs::create_directory(t.Program("Update.dat"));
     }},
    {"AFileNamedTwice", [](InstallUpdateTest& t) { t.Add("data/", "film.dat", "other data"); }},
    {"AFileNamedLikeAnotherPart", [](InstallUpdateTest& t) { t.Add("", "tessaro.part", "data"); }},
    {"AFileNamedLikeTheList", [](InstallUpdateTest& t) { t.Add("", "Update.dat", "a list of its own"); }},
};

INSTANTIATE_TEST_SUITE_P(Installs, InstallFailureTest, ::testing::ValuesIn(kInstallFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstallUpdateTest, APartRefusesATargetItMayNotReplace)
{
    TFaults faults;
    // Here the faults come before Create, so Create itself must refuse film.dat and any file in
    // LibAV, even a new one, while notes.txt in data is still accepted.
    ReplaceCalls().AccessAt = [](int dirFd, const char* name, int mode, int flags) {
        return std::string(name) == "film.dat" || EndsWith(FolderOf(dirFd), "/LibAV")
                   ? Fail(EACCES)
                   : kSystem.AccessAt(dirFd, name, mode, flags);
    };
    EXPECT_FALSE(TUpdatePart::Create(program_, "data/", "film.dat"));
    EXPECT_FALSE(TUpdatePart::Create(program_, "LibAV/", "libnew.so"));
    EXPECT_TRUE(TUpdatePart::Create(program_, "data/", "notes.txt"));
}

}  // namespace
}  // namespace tessaro
