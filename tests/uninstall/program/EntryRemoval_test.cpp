/*
 * Checks the uninstaller's removal rules in three parts. RemoveFolderChain removes a folder and
 * then climbs its parents, RemoveEntry applies one parsed list line under the installation folder,
 * and CleanPath normalises a path. A dry remover that only records its calls checks the climb on
 * real system paths. The real FileRemover and a recording one work in temporary trees, so the
 * tests can check both the calls made and what stays on disk.
 */
#include "UninstallFakes.h"
#include "uninstall/EntryRemoval.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tessaro::uninstall {
namespace {

// Writes the calls down and touches nothing, so the climb can be checked on
// paths such as "/opt" without any risk.
class DryRemover : public FileRemover {
public:
    // Every call answers ENOENT, so each folder looks already gone and the cases show only how far
    // the climb goes, never where a failure would stop it.
    int RemoveFile(const QByteArray& path) override
    {
        calls.push_back("unlink " + path.toStdString());
        return ENOENT;
    }
    int RemoveFolder(const QByteArray& path) override
    {
        calls.push_back("rmdir " + path.toStdString());
        return ENOENT;
    }
    std::vector<std::string> calls;
};

// A trailing slash is dropped before the climb. An absolute path stops below its first component,
// so "/opt/t/x" ends at "/opt/t" and "/opt" or "/" make no call. A relative "A/B" goes down to
// "A". The empty path makes no call.
TEST(RemoveFolderChain, ClimbsToJustBelowTheTopLevelFolder)
{
    struct Case {
        QByteArray path;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"/opt/t/x", {"rmdir /opt/t/x", "rmdir /opt/t"}},
        {"/opt/t/x/", {"rmdir /opt/t/x", "rmdir /opt/t"}},
        {"/usr/local/share/tessaro",
         {"rmdir /usr/local/share/tessaro", "rmdir /usr/local/share", "rmdir /usr/local"}},
        {"/opt/t", {"rmdir /opt/t"}},
        {"/opt", {}},
        {"/opt/", {}},
        {"/", {}},
        {"", {}},
        {"A/B", {"rmdir A/B", "rmdir A"}},
    };
    for (const Case& c : cases) {
        DryRemover remover;
        RemoveFolderChain(remover, c.path);
        EXPECT_EQ(remover.calls, c.calls) << c.path.toStdString();
    }
}

// The top-level folder never reaches the remover: "/tmp", which exists, answers Failed as though
// it stayed, and a missing one answers Absent.
TEST(RemoveFolderChain, TopLevelFolderThatExistsCountsAsStaying)
{
    DryRemover remover;
    EXPECT_EQ(RemoveFolderChain(remover, "/tmp"), RemovalResult::Failed);
    EXPECT_EQ(RemoveFolderChain(remover, "/no-such-top-level-folder"), RemovalResult::Absent);
    EXPECT_TRUE(remover.calls.empty());
}

// keep/A/B goes, then keep/A, now empty. The climb stops at keep because keep/other is still in
// it, and the answer is Removed because the named folder went.
TEST(RemoveFolderChain, RemovesEmptiedParentsAndStopsAtOneInUse)
{
    testing::TempTree tree;
    tree.MakeFolder("keep/A/B");
    tree.MakeFile("keep/other");
    FileRemover remover;
    EXPECT_EQ(RemoveFolderChain(remover, QByteArray::fromStdString(tree.Path("keep/A/B"))),
              RemovalResult::Removed);
    EXPECT_FALSE(tree.Exists("keep/A"));
    EXPECT_TRUE(tree.Exists("keep/other"));
}

// rmdir of A/B fails on the file inside it, yet the second call is still rmdir of A, which fails
// too. The answer follows the named folder.
TEST(RemoveFolderChain, NamedFolderInUseFailsButParentsAreStillTried)
{
    testing::TempTree tree;
    tree.MakeFolder("A/B");
    tree.MakeFile("A/B/left");
    testing::EventLog log;
    testing::RecordingRemover remover(log);
    EXPECT_EQ(RemoveFolderChain(remover, QByteArray::fromStdString(tree.Path("A/B"))),
              RemovalResult::Failed);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1], "rmdir " + tree.Path("A") + " failed");
    EXPECT_TRUE(tree.Exists("A/B/left"));
}

TEST(RemoveEntry, PlainCallsNeverRecurseNorFollowLinks)
{
    testing::TempTree tree;
    tree.MakeFile("file");
    tree.MakeFolder("empty");
    tree.MakeFolder("full");
    tree.MakeFile("full/inside");
    tree.MakeFolder("target");
    tree.MakeFile("target/data");
    tree.MakeSymlink("file-link", tree.Path("target/data"));
    tree.MakeSymlink("folder-link", tree.Path("target"));
    tree.MakeSymlink("dangling", tree.Path("nowhere"));

    struct Case {
        QByteArray line;
        RemovalResult result;
        std::string gone;  // empty: nothing is to disappear
    };
    // The cases run in order over one tree, so order matters. "<DIR>folder-link" comes before
    // "folder-link" so the link is still there for rmdir to refuse, and the second "<DIR>empty"
    // finds the folder gone and answers Absent.
    const Case cases[] = {
        {"file", RemovalResult::Removed, "file"},
        {"missing", RemovalResult::Absent, ""},
        {"", RemovalResult::Absent, ""},
        {"file-link", RemovalResult::Removed, "file-link"},
        {"dangling", RemovalResult::Removed, "dangling"},
        {"<DIR>folder-link", RemovalResult::Failed, ""},
        {"folder-link", RemovalResult::Removed, "folder-link"},
        {"<DIR>full", RemovalResult::Failed, ""},
        {"full", RemovalResult::Failed, ""},
        {"<DIR>empty", RemovalResult::Removed, "empty"},
        {"<DIR>empty", RemovalResult::Absent, ""},
        {"<DIR>", RemovalResult::Absent, ""},
    };
    FileRemover remover;
    // The folder carries a trailing slash, and relative lines are joined to it.
    const QByteArray folder = QByteArray::fromStdString(tree.Root() + "/");
    for (const Case& c : cases) {
        EXPECT_EQ(RemoveEntry(remover, ParseEntry(c.line), folder), c.result) << c.line.toStdString();
        if (!c.gone.empty()) {
            EXPECT_FALSE(tree.Exists(c.gone)) << c.line.toStdString();
        }
    }
    // Removing the links, and the failed lines on "full", leave the link targets and the full
    // folder's content in place.
    EXPECT_TRUE(tree.Exists("target/data"));
    EXPECT_TRUE(tree.Exists("full/inside"));
    EXPECT_TRUE(tree.Exists("target"));
}

TEST(RemoveEntry, NothingOutsideTheInstallationFolderIsTouched)
{
    testing::TempTree tree;
    tree.MakeFolder("install/sub");
    tree.MakeFile("install/inside");
    tree.MakeFolder("outside/empty");
    tree.MakeFolder("outside/chain/deeper");
    tree.MakeFile("outside/file");
    tree.MakeFile("outside/user.ini");
    tree.MakeSymlink("install/link", tree.Path("outside"));
    tree.MakeSymlink("install/file-link", tree.Path("outside/file"));
    const QByteArray outside = QByteArray::fromStdString(tree.Path("outside"));

    // Each line leaves the folder a different way: an absolute path, "..", a component that is a
    // link to outside, a trailing slash, or the root itself. All must answer Outside.
    const QByteArray lines[] = {
        outside + "/file",
        "../outside/file",
        "sub/../../outside/user.ini",
        "./sub/./../../outside/file",
        "link/file",
        "link/../link/user.ini",
        "<DIR>../outside/empty",
        "<DIR>link/empty",
        "<DIR>" + outside + "/empty/",
        "<SDIR>link/chain/deeper",
        "<SDIR>../outside/chain/deeper",
        "<DIR>/",
        "/",
    };
    testing::EventLog log;
    testing::RecordingRemover remover(log);
    const QByteArray folder = QByteArray::fromStdString(tree.Path("install") + "/");
    for (const QByteArray& line : lines)
        EXPECT_EQ(RemoveEntry(remover, ParseEntry(line), folder), RemovalResult::Outside) << line.toStdString();
    // An empty log shows that the Outside check comes before any call reaches the remover.
    EXPECT_TRUE(log.empty()) << log.front();
    for (const char* kept : {"outside/file", "outside/user.ini", "outside/empty", "outside/chain/deeper"})
        EXPECT_TRUE(tree.Exists(kept)) << kept;

    // Within the folder: a link goes itself, never what it points to; a path
    // that only passes through ".." stays inside.
    EXPECT_EQ(RemoveEntry(remover, ParseEntry("file-link"), folder), RemovalResult::Removed);
    EXPECT_EQ(RemoveEntry(remover, ParseEntry("sub/../inside"), folder), RemovalResult::Removed);
    // "link" on its own names the link inside install, so the link is unlinked like a file and
    // outside keeps its content.
    EXPECT_EQ(RemoveEntry(remover, ParseEntry("link"), folder), RemovalResult::Removed);
    EXPECT_TRUE(tree.Exists("outside/file"));
    EXPECT_FALSE(tree.Exists("install/file-link"));
    EXPECT_FALSE(tree.Exists("install/inside"));
    // The folder itself may go, and its climb removes empty parents only.
    EXPECT_EQ(RemoveEntry(remover, ParseEntry("<SDIR>" + folder), folder), RemovalResult::Failed);
    EXPECT_TRUE(tree.Exists("install/sub"));
}

// ".." above the root stays at "/", while a relative path keeps its leading "..". A trailing slash
// is dropped, and the empty path stays empty.
TEST(CleanPath, TakesOutDotsAndDoubledSeparators)
{
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"/a/./b//c/", "/a/b/c"}, {"/a/b/../../..", "/"}, {"/../x", "/x"},
        {"a/../../b", "../b"},    {"/", "/"},             {"", ""},
    };
    for (const auto& [path, clean] : cases)
        EXPECT_EQ(CleanPath(path), clean) << path.toStdString();
}

}  // namespace
}  // namespace tessaro::uninstall
