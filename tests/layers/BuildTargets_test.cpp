/*
 * Tests ReadBuildTargets on in-memory text, through a small helper that wraps a string in a
 * stream. One test feeds one of every record kind and checks the fields, the alias lookup and the
 * link cleanup. The other feeds malformed inputs, each of which must throw, and checks that the
 * error names the line it failed on.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "tests/layers/BuildTargets.h"

namespace tessaro::layers {
namespace {

TBuildTargets Read(const std::string& text)
{
    std::istringstream in(text);
    return ReadBuildTargets(in);
}

// Records may come in any order once their target exists: the imported target and the alias follow
// the links that name them, and the input ends with a blank line.
TEST(BuildTargets, ReadsEveryRecord)
{
    TBuildTargets build = Read(
        "root\t/src\n"
        "build\t/src/build\n"
        "target\tcore\tSTATIC_LIBRARY\tcore\n"
        "no-qt\tcore\n"
        "source\tcore\tcore/Core.cpp\n"
        "include\tcore\t.\n"
        "interface-include\tcore\ttests/support\n"
        "link\tcore\tThreads::Threads\n"
        "link\tcore\t::@(0x1)\n"
        "link\tcore\t$<LINK_ONLY:dl>\n"
        "link\tcore\t::@\n"
        "target\tapp\tEXECUTABLE\tapp\n"
        "link\tapp\tcore::core\n"
        "imported\tThreads::Threads\tINTERFACE_LIBRARY\n"
        "link\tThreads::Threads\t-pthread\n"
        "alias\tcore::core\tcore\n"
        "\n");
    EXPECT_EQ(build.Root, "/src");
    EXPECT_EQ(build.Build, "/src/build");
    const TBuildTarget& core = build.Targets.at("core");
    EXPECT_EQ(core.Type, "STATIC_LIBRARY");
    EXPECT_EQ(core.Folder, "core");
    EXPECT_TRUE(core.NoQt);
    EXPECT_FALSE(core.Imported);
    EXPECT_FALSE(core.IsProgram());
    EXPECT_EQ(core.Sources, std::vector<std::string>{"core/Core.cpp"});
    EXPECT_EQ(core.IncludeDirs, std::vector<std::string>{"."});
    EXPECT_EQ(core.InterfaceIncludeDirs, std::vector<std::string>{"tests/support"});
    // Of the four links given to core, the two starting with "::@" are expected to be dropped, and
    // "$<LINK_ONLY:dl>" to lose its wrapper and become "dl".
    EXPECT_EQ(core.Links, (std::vector<std::string>{"Threads::Threads", "dl"}));
    EXPECT_TRUE(build.Targets.at("app").IsProgram());
    EXPECT_FALSE(build.Targets.at("app").NoQt);
    EXPECT_TRUE(build.Targets.at("Threads::Threads").Imported);
    // core::core is only an alias, so Find must follow it to the target named core.
    ASSERT_NE(build.Find("core::core"), nullptr);
    EXPECT_EQ(build.Find("core::core")->Name, "core");
    // "m" names no target or alias, so it stands for something outside the build, such as a system
    // library, and Find returns null.
    EXPECT_EQ(build.Find("m"), nullptr);
}

TEST(BuildTargets, RefusesWhatItCannotRead)
{
    // The fourth text puts two target records on one tab-separated line, so that record has more
    // fields than a target takes.
    const char* broken[] = {
        "root\t/src\nbogus\tx\n",                                       // unknown record
        "root\t/src\nsource\tcore\tcore/Core.cpp\n",                    // before its target
        "root\t/src\ntarget\tcore\tSTATIC_LIBRARY\n",                   // a field short
        "root\t/src\ntarget\tcore\tSTATIC_LIBRARY\tcore\ttarget\tcore\tSTATIC_LIBRARY\tcore\n",
        "root\t/src\ntarget\tcore\tSTATIC_LIBRARY\tcore\ntarget\tcore\tEXECUTABLE\tcore\n",  // twice
        "target\tcore\tSTATIC_LIBRARY\tcore\n",                          // no root
    };
    for (const char* text : broken)
        EXPECT_THROW(Read(text), std::runtime_error) << text;
    try {
        Read("root\t/src\n\nbogus\tx\n");
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("line 3"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace tessaro::layers
