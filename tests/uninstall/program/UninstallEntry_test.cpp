/*
 * Checks how one list line becomes a kind and a path, and how an entry path is made absolute
 * against the uninstaller's folder.
 */
#include "uninstall/UninstallEntry.h"

#include <gtest/gtest.h>

namespace tessaro::uninstall {
namespace {

// "ab<DIR>/x" loses its first five characters, the length of "<DIR>", leaving "R>/x", and
// "/x/<SDIR>" loses six. The tag match is case-sensitive, so "<dir>/x" stays a file line with its
// text whole.
TEST(ParseEntry, TagDecidesKindAndIsCutOffByLength)
{
    struct Case {
        QByteArray line;
        EntryKind kind;
        QByteArray path;
    };
    const Case cases[] = {
        {"/opt/tessaro/tessaro", EntryKind::File, "/opt/tessaro/tessaro"},
        {"data/oldfilm.dat", EntryKind::File, "data/oldfilm.dat"},
        {"<DIR>/opt/tessaro/LibAV", EntryKind::Folder, "/opt/tessaro/LibAV"},
        {"<SDIR>/opt/tessaro/data", EntryKind::FolderChain, "/opt/tessaro/data"},
        {"<DIR>", EntryKind::Folder, ""},
        // Found anywhere, cut off at the front all the same.
        {"ab<DIR>/x", EntryKind::Folder, "R>/x"},
        {"/x/<SDIR>", EntryKind::FolderChain, "IR>"},
        {"<dir>/x", EntryKind::File, "<dir>/x"},
    };
    for (const Case& c : cases) {
        const UninstallEntry entry = ParseEntry(c.line);
        EXPECT_EQ(entry.Kind, c.kind) << c.line.toStdString();
        EXPECT_EQ(entry.Path, c.path) << c.line.toStdString();
    }
}

TEST(ResolveEntryPath, RelativePathsStartAtTheUninstallerFolder)
{
    // A relative path is appended to the folder, which already ends in a slash. An absolute path
    // and the empty path come back unchanged.
    EXPECT_EQ(ResolveEntryPath("data/x.dat", "/opt/tessaro/"), "/opt/tessaro/data/x.dat");
    EXPECT_EQ(ResolveEntryPath("/etc/x", "/opt/tessaro/"), "/etc/x");
    EXPECT_EQ(ResolveEntryPath("", "/opt/tessaro/"), "");
}

}  // namespace
}  // namespace tessaro::uninstall
