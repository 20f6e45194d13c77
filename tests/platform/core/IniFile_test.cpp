/*
 * Tests TIniFile in a scratch folder made for each test and process. Nothing is cached, so every
 * access reads the file. Sections and keys match without case, and values are trimmed and
 * unquoted. Writes keep the rest of the file and leave no temporary file behind, and a TIniUpdate
 * batch writes once on Commit. A file that exists but cannot be read reads as empty, is not
 * rewritten, and is reported once through the notices that TUnreadableIniFile records.
 */
#include "platform/core/IniFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "support/UnreadableIniFile.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder name holds the process id and the test name, so parallel runs and separate
        // tests do not share files. remove_all clears anything left from an earlier run.
        dir_ = fs::temp_directory_path() /
               ("tessaro_ini_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "Setup.ini").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    void WriteRaw(const std::string& text)
    {
        std::ofstream(path_, std::ios::binary) << text;
    }
    std::string ReadRaw() const
    {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    size_t FilesInDir() const
    {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(IniFileTest, MissingFile_ReadsDefaults)
{
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("Setup", "OutputDir", "def"), "def");
    EXPECT_EQ(ini.ReadInteger("Setup", "Date_count", 7), 7);
    EXPECT_TRUE(ini.ReadBool("Setup", "x", true));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Setup", "x", 2.5), 2.5);
    EXPECT_FALSE(ini.SectionExists("Setup"));
    TStringList list;
    list.Add("stale");
    ini.ReadSections(list);
    // ReadSections clears the list first, so a missing file leaves it empty rather than stale.
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(IniFileTest, SectionsAndKeysMatchWithoutCase)
{
    TIniFile ini(path_);
    ini.WriteString("Setup", "OutputDir", "/a");
    // The second write finds the existing key despite the different case and replaces only its
    // value.
    ini.WriteString("SETUP", "outputdir", "/b");
    EXPECT_EQ(ini.ReadString("setup", "OUTPUTDIR", ""), "/b");
    TStringList sections, keys;
    ini.ReadSections(sections);
    ini.ReadSection("sEtUp", keys);
    ASSERT_EQ(sections.Count(), 1);
    EXPECT_EQ(sections[0], "Setup");
    ASSERT_EQ(keys.Count(), 1);
    EXPECT_EQ(keys[0], "OutputDir");  // the file keeps the first spelling
    EXPECT_TRUE(ini.ValueExists("SETUP", "outputDIR"));
}

TEST_F(IniFileTest, NothingCached_EveryAccessReadsTheFile)
{
    TIniFile reader(path_);
    EXPECT_EQ(reader.ReadInteger("ProFiles", "Default", -1), -1);
    // A second TIniFile does the write, and the first one sees it at once because nothing is kept
    // between reads.
    TIniFile(path_).WriteInteger("ProFiles", "Default", 12);
    EXPECT_EQ(reader.ReadInteger("ProFiles", "Default", -1), 12);
    WriteRaw("[ProFiles]\nDefault=3\n");
    EXPECT_EQ(reader.ReadInteger("ProFiles", "Default", -1), 3);
}

TEST_F(IniFileTest, IntegerAndBoolTexts)
{
    struct Case {
        const char* text;
        int32_t expected;
    };
    // Hex with $ or 0x, a sign and surrounding spaces are accepted. Trailing text, a fraction, a
    // double sign or a value outside int32 gives the default, and quotes around the value are
    // dropped before parsing.
    const Case cases[] = {
        {"42", 42},           {" -17 ", -17},      {"+5", 5},          {"$1F", 31},
        {"0x10", 16},         {"abc", -99},        {"", -99},          {"12abc", -99},
        {"1.5", -99},         {"2147483647", 2147483647},              {"2147483648", -99},
        {"-2147483648", -2147483647 - 1},          {"--5", -99},       {"\"8\"", 8},
    };
    for (const auto& c : cases) {
        WriteRaw(std::string("[S]\nk=") + c.text + "\n");
        EXPECT_EQ(TIniFile(path_).ReadInteger("S", "k", -99), c.expected) << "text: " << c.text;
    }
    // 1 and 2 both read as true. For "yes" the test shows only true, which is also the default
    // passed in.
    const std::pair<const char*, bool> bools[] = {{"0", false}, {"1", true}, {"2", true}, {"yes", true}};
    for (const auto& [text, expected] : bools) {
        WriteRaw(std::string("[S]\nb=") + text + "\n");
        EXPECT_EQ(TIniFile(path_).ReadBool("S", "b", true), expected) << "text: " << text;
    }
    TIniFile ini(path_);
    ini.WriteBool("S", "b", false);
    // WriteBool stores false as 0.
    EXPECT_EQ(ini.ReadString("S", "b", ""), "0");
}

TEST_F(IniFileTest, FloatsReadWithPointOrComma_WrittenWithPoint)
{
    struct Case {
        const char* text;
        double expected;
    };
    // A comma is taken as a decimal point. Infinity, NaN, two points and empty text give the
    // default.
    const Case cases[] = {{"29.97", 29.97}, {"29,97", 29.97}, {"-0.5", -0.5}, {"1e3", 1000},
                          {"abc", -1},      {"inf", -1},      {"nan", -1},    {"1.2.3", -1},
                          {"", -1}};
    for (const auto& c : cases) {
        WriteRaw(std::string("[S]\nf=") + c.text + "\n");
        EXPECT_DOUBLE_EQ(TIniFile(path_).ReadFloat("S", "f", -1), c.expected) << "text: " << c.text;
    }
    const char* saved = std::setlocale(LC_ALL, nullptr);
    std::string restore = saved ? saved : "C";
    // Writing under a German locale shows that the point is not taken from the locale. Without
    // that locale the checks still run, and the test is then marked skipped.
    bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    TIniFile ini(path_);
    ini.WriteFloat("S", "f", 23.976);
    ini.WriteFloat("S", "g", 25);
    EXPECT_EQ(ini.ReadString("S", "f", ""), "23.976");
    // Whole values are written without a fraction.
    EXPECT_EQ(ini.ReadString("S", "g", ""), "25");
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "f", 0), 23.976);
    std::setlocale(LC_ALL, restore.c_str());
    if (!german)
        GTEST_SKIP() << "no German locale installed; checked under the current one only";
}

TEST_F(IniFileTest, ValuesTrimmedAndQuotesDropped)
{
    // Spaces around the section name, the key and the value are trimmed, but spaces inside quotes
    // survive. The comment line and the line without = are not keys, which leaves two.
    WriteRaw("; comment\n[ Setup ]\n  OutputDir =  /out dir  \nName=\"  spaced \"\nnokey line\n");
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("Setup", "OutputDir", ""), "/out dir");
    EXPECT_EQ(ini.ReadString("Setup", "Name", ""), "  spaced ");
    TStringList keys;
    ini.ReadSection("Setup", keys);
    EXPECT_EQ(keys.Count(), 2);
}

TEST_F(IniFileTest, WritesKeepTheRestOfTheFile)
{
    WriteRaw("; kept\n[A]\nx=1\n\n[B]\ny=2\n");
    TIniFile ini(path_);
    ini.WriteInteger("A", "z", 3);
    ini.WriteString("C", "w", "4");
    ini.WriteString("B", "Y", "5");
    // New keys go after the last key of their section, before its blank line, and a new section is
    // appended after a blank line. Y replaces y's value in place, and the spelling y is kept.
    EXPECT_EQ(ReadRaw(), "; kept\n[A]\nx=1\nz=3\n\n[B]\ny=5\n\n[C]\nw=4\n");
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey)
{
    WriteRaw("[Save_1]\nIndex=3\nName=a\n[Save_2]\nIndex=4\n");
    TIniFile ini(path_);
    ini.DeleteKey("save_1", "NAME");
    EXPECT_FALSE(ini.ValueExists("Save_1", "Name"));
    EXPECT_TRUE(ini.ValueExists("Save_1", "Index"));
    ini.EraseSection("SAVE_1");
    EXPECT_FALSE(ini.SectionExists("Save_1"));
    EXPECT_TRUE(ini.SectionExists("Save_2"));
    EXPECT_EQ(ini.ReadInteger("Save_2", "Index", 0), 4);
    // Erasing or deleting what is not there changes nothing and raises nothing.
    ini.EraseSection("None");
    ini.DeleteKey("Save_2", "None");
    // Erasing Save_1 removed its header together with all its keys.
    EXPECT_EQ(ReadRaw(), "[Save_2]\nIndex=4\n");
}

TEST_F(IniFileTest, FailedWrite_RaisesAndLeavesNoPartialFile)
{
    // A folder where the file should be: the rename fails after the data was written.
    fs::create_directory(path_);
    TIniFile ini(path_);
    try {
        ini.WriteString("Setup", "OutputDir", "/x");
        FAIL() << "no error raised";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + path_);
    }
    EXPECT_TRUE(fs::is_directory(path_));
    EXPECT_EQ(FilesInDir(), 1u);  // no temporary file left behind

    // A missing parent folder also makes the write raise.
    TIniFile missingFolder((dir_ / "none" / "Setup.ini").string());
    EXPECT_THROW(missingFolder.WriteInteger("S", "k", 1), EIniFileException);
}

TEST_F(IniFileTest, RewriteKeepsThePermissions)
{
    WriteRaw("[S]\nk=1\n");
    // The rewritten file gets the old file's mode, here 0640, rather than a default one.
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    TIniFile(path_).WriteInteger("S", "k", 2);
    EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(IniFileTest, NothingWrittenBreaksTheFile)
{
    TIniFile ini(path_);
    ini.WriteString("Options", "Folder", "/tmp/a\r\n[Evil]\nkey=1");
    ini.WriteString("Options", "After", "kept");
    // Each line-break character in a value becomes one space, so \r\n gives two spaces and the
    // injected section never appears.
    EXPECT_EQ(ini.ReadString("Options", "Folder", ""), "/tmp/a  [Evil] key=1");
    EXPECT_EQ(ini.ReadString("Options", "After", ""), "kept");
    EXPECT_FALSE(ini.SectionExists("Evil"));

    // Keys that would read as a section, a comment, a key with a value or a line break, and keys
    // that are empty or blank, all raise instead of being written. Section names holding ] or a
    // line break raise too. None of them reach the file, which keeps its one section.
    for (const std::string key : {"[Evil]", " [Evil]", ";comment", "a=b", "line\nbreak", "", "  "})
        EXPECT_THROW(ini.WriteString("Options", key, "1"), EIniFileException) << key;
    for (const std::string section : {"A]B", "A\nB"})
        EXPECT_THROW(ini.WriteString(section, "Key", "1"), EIniFileException) << section;
    TStringList sections;
    ini.ReadSections(sections);
    ASSERT_EQ(sections.Count(), 1);
    EXPECT_EQ(sections[0], "Options");
}

TEST_F(IniFileTest, BatchWritesTheFileOnceAtTheEnd)
{
    WriteRaw("[A]\nx=1\n");
    TIniFile ini(path_);
    {
        // The batch holds back writes until Commit, while reads through ini see them.
        TIniUpdate update(ini);
        ini.WriteInteger("A", "x", 2);
        ini.WriteString("B", "y", "new");
        ini.DeleteKey("A", "x");
        ini.WriteInteger("A", "z", 3);
        // Reads inside the batch see its writes; the file does not yet.
        EXPECT_EQ(ini.ReadInteger("A", "z", 0), 3);
        EXPECT_EQ(ReadRaw(), "[A]\nx=1\n");
        EXPECT_EQ(TIniFile(path_).ReadString("B", "y", "none"), "none");
        update.Commit();
    }
    // x was deleted after being set, which leaves z alone in A, and B is appended.
    EXPECT_EQ(ReadRaw(), "[A]\nz=3\n\n[B]\ny=new\n");
    // Updating ends together with the batch.
    EXPECT_FALSE(ini.Updating());
    EXPECT_EQ(FilesInDir(), 1u);

    // Left without a commit, the batch changes nothing.
    try {
        TIniUpdate update(ini);
        ini.EraseSection("A");
        throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    // A batch dropped without Commit, here when an exception leaves its scope, discards its
    // changes.
    EXPECT_EQ(ReadRaw(), "[A]\nz=3\n\n[B]\ny=new\n");
    // Once the batch has ended, writes go straight to the file again.
    ini.WriteInteger("A", "w", 4);
    EXPECT_EQ(TIniFile(path_).ReadInteger("A", "w", 0), 4);
}

using test::TUnreadableIniFile;

// A settings file of ten lines, compared byte for byte after writes that must not change it.
constexpr const char kTenLines[] =
    "[Setup]\nOutputDir=/home/me/Videos\nDate=2026-12-01\nDate_count=3\nSnapshot=/home/me/Pictures\n"
    "ThreadMode=2\nSound=0\n\n[ProFiles]\nDefault=12\n";

TEST_F(IniFileTest, UnreadableFile_ReadsDefaults_NoWriteChangesIt_ToldOnce)
{
    WriteRaw(kTenLines);
    // For this path, reading fails with EACCES, and notices records what TIniFile reports about
    // it.
    TUnreadableIniFile unreadable(path_, EACCES);
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("Setup", "OutputDir", "def"), "def");
    EXPECT_EQ(ini.ReadInteger("ProFiles", "Default", 0), 0);
    EXPECT_FALSE(ini.SectionExists("Setup"));

    // Every kind of write, alone and in a batch, leaves the file as it was.
    ini.WriteInteger("Setup", "Date_count", 4);
    ini.WriteString("Setup", "Date", "2026-12-16");
    ini.WriteString("New", "Key", "x");
    ini.EraseSection("Setup");
    ini.DeleteKey("ProFiles", "Default");
    {
        TIniUpdate update(ini);
        ini.WriteInteger("Setup", "Date_count", 5);
        // Inside the batch its own writes read back as usual.
        EXPECT_EQ(ini.ReadInteger("Setup", "Date_count", 0), 5);
        // Commit returns false because the file could not be read, and nothing is written.
        EXPECT_FALSE(update.Commit());
    }
    EXPECT_EQ(ReadRaw(), kTenLines);
    EXPECT_EQ(FilesInDir(), 1u);

    // One notice for the file, however often it was met.
    ASSERT_EQ(unreadable.notices.size(), 1u);
    EXPECT_EQ(unreadable.notices[0].first, path_);
    EXPECT_EQ(unreadable.notices[0].second, EACCES);
}

TEST_F(IniFileTest, FileWithoutDescriptorsLeft_IsNotRebuiltEither)
{
    WriteRaw(kTenLines);
    // EMFILE, meaning no descriptors are left, is treated like a refused read: no rewrite and one
    // notice.
    TUnreadableIniFile unreadable(path_, EMFILE);
    TIniFile(path_).WriteInteger("Setup", "Date_count", 4);
    EXPECT_EQ(ReadRaw(), kTenLines);
    ASSERT_EQ(unreadable.notices.size(), 1u);
    EXPECT_EQ(unreadable.notices[0].second, EMFILE);
}

TEST_F(IniFileTest, MissingFileOrMissingFolder_IsNoUnreadableFile)
{
    // Only other.ini is made unreadable, so the absence of this file is plain absence, with no
    // notice.
    TUnreadableIniFile unreadable(dir_ / "other.ini", EACCES);
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("Setup", "OutputDir", "def"), "def");
    ini.WriteString("Setup", "OutputDir", "/x");
    EXPECT_EQ(ReadRaw(), "[Setup]\nOutputDir=/x\n");
    // A file below a plain file cannot exist: missing too.
    EXPECT_EQ(TIniFile(path_ + "/inner.ini").ReadInteger("S", "k", 7), 7);
    // A folder in the file's place reads as empty, and its write fails as before.
    fs::create_directory(dir_ / "folder.ini");
    EXPECT_THROW(TIniFile((dir_ / "folder.ini").string()).WriteInteger("S", "k", 1), EIniFileException);
    // Neither a missing path nor a folder counts as an unreadable file.
    EXPECT_TRUE(unreadable.notices.empty());
    EXPECT_TRUE(fs::is_directory(dir_ / "folder.ini"));
}

TEST_F(IniFileTest, FifoInTheFilesPlace_ReadsAsEmptyWithoutWaitingForAWriter)
{
    // Opening a FIFO to read must not block waiting for a writer, and the FIFO reads as empty.
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    EXPECT_EQ(TIniFile(path_).ReadString("Setup", "OutputDir", "def"), "def");
}

TEST_F(IniFileTest, FileOfNoReadPermission_IsLeftByteForByte)
{
    // Mode bits do not stop root, so the read would succeed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    WriteRaw(kTenLines);
    TUnreadableIniFile notices(dir_ / "none.ini", EACCES);  // only records the notices
    // With no permission bits at all, the system itself refuses the read with EACCES.
    fs::permissions(path_, fs::perms::none);
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadInteger("Setup", "Date_count", 0), 0);
    ini.WriteInteger("Setup", "Date_count", 1);
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
    // Permissions are given back only so the test can read the file again.
    EXPECT_EQ(ReadRaw(), kTenLines);
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0].second, EACCES);
}

}  // namespace
}  // namespace tessaro
