#include "app/snapshot/SnapshotNames.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "TestMedia.h"

namespace tessaro {
namespace {

TEST(SnapshotNames, ExtensionsFollowTheFormatIndex)
{
    const char* expected[] = {".JPG", ".BMP", ".TGA", ".TIFF", ".GIF", ".PNG"};
    for (int i = 0; i < SnapshotFormatCount; ++i)
        EXPECT_EQ(SnapshotExtension(i), expected[i]) << i;
    EXPECT_EQ(SnapshotExtension(-1), "");
    EXPECT_EQ(SnapshotExtension(6), "");
}

struct NameCase {
    const char* folder;
    const char* source;
    const char* extension;
    int64_t counter;
    std::set<std::string> existing;
    const char* expected;
    int64_t number;
};

TEST(SnapshotNames, NameTable)
{
    const NameCase cases[] = {
        // The counter at 0 gives _1; the folder gets its "/".
        {"/snap", "/video/trip.avi", ".JPG", 0, {}, "/snap/trip_1.JPG", 1},
        {"/snap/", "/video/trip.avi", ".JPG", 0, {}, "/snap/trip_1.JPG", 1},
        {"/snap", "/video/trip.avi", ".TIFF", 41, {}, "/snap/trip_42.TIFF", 42},
        // Only the last extension goes; a name without one keeps its name.
        {"/snap", "/v/archive.tar.gz", ".PNG", 0, {}, "/snap/archive.tar_1.PNG", 1},
        {"/snap", "/v/noext", ".PNG", 0, {}, "/snap/noext_1.PNG", 1},
        {"/snap", "/v.d/noext", ".PNG", 0, {}, "/snap/noext_1.PNG", 1},
        // A taken name is skipped: the first free number above it.
        {"/snap", "/v/trip.avi", ".JPG", 0, {"/snap/trip_1.JPG", "/snap/trip_2.JPG"},
         "/snap/trip_3.JPG", 3},
        {"/snap", "/v/trip.avi", ".JPG", 4, {"/snap/trip_1.JPG"}, "/snap/trip_5.JPG", 5},
        // Another format's file of the same number does not count.
        {"/snap", "/v/trip.avi", ".BMP", 0, {"/snap/trip_1.JPG"}, "/snap/trip_1.BMP", 1},
        // Bytes of 0x80 and above stay as they are.
        {"/Bilder/Schnappschüsse", "/v/clip-äöü-日本.mp4", ".GIF", 0, {},
         "/Bilder/Schnappschüsse/clip-äöü-日本_1.GIF", 1},
    };
    for (const auto& c : cases) {
        const auto exists = [&](const std::string& name) { return c.existing.count(name) > 0; };
        const TSnapshotName name = MakeSnapshotName(c.folder, c.source, c.extension, c.counter, exists);
        EXPECT_EQ(name.FileName, c.expected) << c.folder << " " << c.source;
        EXPECT_EQ(name.Number, c.number) << c.expected;
    }
}

TEST(SnapshotNames, RealFilesAreNeverNamedAgain)
{
    const std::string folder = test::MakeScratchFolder("snapshot-names");
    std::ofstream(folder + "/trip_1.JPG") << "earlier";
    const TSnapshotName name = MakeSnapshotName(folder, "trip.avi", ".JPG", 0);
    EXPECT_EQ(name.FileName, folder + "/trip_2.JPG");
    EXPECT_EQ(name.Number, 2);
}

}  // namespace
}  // namespace tessaro
