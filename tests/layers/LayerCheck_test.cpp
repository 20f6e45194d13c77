/*
 * Builds small source trees in a temporary folder, describes their targets in the tab-separated
 * records that ReadBuildTargets reads, and checks what CheckLayers reports on them. Each test
 * writes files with File and declares targets with Add, Imported and Alias, then calls Check,
 * Texts or Keys. Check rebuilds the records from targets_ and records_ on every call, so changes
 * made between calls are seen. GoodTree sets up a tree with no violations, and most tests change
 * one file or link in it. Indexes into targets_ follow the order of GoodTree's Add calls.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/layers/LayerCheck.h"

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace tessaro::layers {
namespace {

// One target as a test describes it; Check turns each field into records. Includes and
// InterfaceIncludes default to "." and become include and interface-include records.
struct TTarget {
    std::string Name;
    std::string Type;
    std::string Folder;
    std::vector<std::string> Sources;
    std::vector<std::string> Links;
    std::vector<std::string> InterfaceIncludes = {"."};
    std::vector<std::string> Includes = {"."};
    bool NoQt = false;
};

// Aggregate initialisation fills the first five fields, so both include lists keep {"."} and NoQt
// stays false.
TTarget Library(std::string name, std::string folder, std::vector<std::string> sources,
                std::vector<std::string> links = {})
{
    return {name, "STATIC_LIBRARY", folder, sources, links};
}

// The sixth initialiser empties InterfaceIncludes, so a program offers no interface folder, while
// its own Includes keep {"."}.
TTarget Program(std::string name, std::string folder, std::vector<std::string> sources,
                std::vector<std::string> links = {})
{
    return {name, "EXECUTABLE", folder, sources, links, {}};
}

// A source tree of its own in a temporary folder, with the targets file the
// configure step would write for it.
class LayerCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tessaro_layers_XXXXXX").string();
        // mkdtemp creates the folder under a unique name in place of the XXXXXX, writing into
        // pattern through data(). On failure, ASSERT_NE ends SetUp and the test body does not run.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }

    void TearDown() override { fs::remove_all(root_); }

    void File(const std::string& path, const std::string& text)
    {
        fs::create_directories((root_ / path).parent_path());
        // The ofstream is a temporary, so the text is flushed and the file closed at the end of
        // this statement, before any check reads it.
        std::ofstream(root_ / path) << text;
    }

    void Add(TTarget target) { targets_.push_back(std::move(target)); }

    // Records an imported interface library and its links in records_. Check appends records_
    // after the targets; the Qt and vendor targets below have no files in the tree.
    void Imported(const std::string& name, const std::vector<std::string>& links)
    {
        records_ += "imported\t" + name + "\tINTERFACE_LIBRARY\n";
        for (const std::string& link : links)
            records_ += "link\t" + name + "\t" + link + "\n";
    }

    // An alias record; by_alias below shows that a link through it is reported under the alias
    // name.
    void Alias(const std::string& name, const std::string& target)
    {
        records_ += "alias\t" + name + "\t" + target + "\n";
    }

    TLayerReport Check()
    {
        // Root and build records come first. Then, for each target: its type and folder, the no-qt
        // mark, sources, include folders, interface include folders and links. records_ follows
        // last.
        std::string text = "root\t" + root_.string() + "\nbuild\t" + (root_ / "build").string() + "\n";
        for (const TTarget& t : targets_) {
            text += "target\t" + t.Name + "\t" + t.Type + "\t" + t.Folder + "\n";
            if (t.NoQt)
                text += "no-qt\t" + t.Name + "\n";
            for (const std::string& s : t.Sources)
                text += "source\t" + t.Name + "\t" + s + "\n";
            for (const std::string& d : t.Includes)
                text += "include\t" + t.Name + "\t" + d + "\n";
            for (const std::string& d : t.InterfaceIncludes)
                text += "interface-include\t" + t.Name + "\t" + d + "\n";
            for (const std::string& l : t.Links)
                text += "link\t" + t.Name + "\t" + l + "\n";
        }
        std::istringstream in(text + records_);
        return CheckLayers(ReadBuildTargets(in));
    }

    // Texts and Keys each run the whole check again; Texts keeps the messages with line numbers,
    // Keys the keys without them.
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (const TViolation& v : Check().Violations)
            texts.push_back(v.Text);
        return texts;
    }

    std::vector<std::string> Keys()
    {
        std::vector<std::string> keys;
        for (const TViolation& v : Check().Violations)
            keys.push_back(v.Key);
        return keys;
    }

    // Three layers and a program, test support with a header-only helper, and
    // two test programs sharing a fixture header.
    void GoodTree()
    {
        File("core/Core.h", "#pragma once\n");
        File("core/Detail.h", "#pragma once\n");
        // A bare "Detail.h" resolves beside the including file, in core/.
        File("core/Core.cpp", "#include \"core/Core.h\"\n#include \"Detail.h\"\n");
        File("media/Media.h", "#pragma once\n#include \"core/Core.h\"\n");
        File("media/Media.cpp",
             "#include \"media/Media.h\"\n#include <vector>\n#include \"generated/Version.h\"\n");
        File("app/App.h", "#pragma once\n#include \"media/Media.h\"\n");
        // Detail.h through media, which links core privately.
        File("app/App.cpp", "#include \"app/App.h\"\n  #  include \"core/Detail.h\" // spaced\n");
        File("app/main.cpp", "#include \"app/App.h\"\n");
        File("tests/support/Support.h", "#pragma once\n");
        File("tests/support/Support.cpp", "#include \"Support.h\"\n");
        // Pump.h has no Pump.cpp, so it belongs to support, the one library that compiles sources
        // in tests/support.
        File("tests/support/Pump.h", "#pragma once\n#include \"core/Core.h\"\n");
        // Fixture.h has no same-stem source, and only programs compile in tests/core. "Pump.h"
        // resolves through support's interface folder tests/support, and "support/Support.h"
        // through the programs' include folder tests.
        File("tests/core/Fixture.h", "#pragma once\n#include \"Pump.h\"\n#include \"support/Support.h\"\n");
        File("tests/core/Core_test.cpp", "#include \"Fixture.h\"\n#include \"core/Core.h\"\n");
        File("tests/core/More_test.cpp", "#include \"tests/core/Fixture.h\"\n");
        // media's links put two folder markers around $<LINK_ONLY:core>. The markers give no name
        // and the wrapper gives core, which is how app_lib reaches core/Detail.h through media.
        Add(Library("core", "core", {"core/Core.cpp"}));
        Add(Library("media", "media", {"media/Media.cpp"}, {"::@(0x1)", "$<LINK_ONLY:core>", "::@"}));
        Add(Library("app_lib", "app", {"app/App.cpp"}, {"media"}));
        Add(Program("app", "app", {"app/main.cpp"}, {"app_lib"}));
        TTarget support = Library("support", "tests/support", {"tests/support/Support.cpp"}, {"core"});
        // This extra interface folder is what lets Fixture.h, in a program that links support,
        // write just "Pump.h".
        support.InterfaceIncludes = {".", "tests/support"};
        Add(support);
        // core_tests and core_more_tests share the folder tests/core, so Fixture.h is checked in
        // each of them.
        TTarget coreTests = Program("core_tests", "tests/core", {"tests/core/Core_test.cpp"}, {"support", "core"});
        coreTests.Includes = {".", "tests"};
        Add(coreTests);
        TTarget moreTests = Program("core_more_tests", "tests/core", {"tests/core/More_test.cpp"}, {"support"});
        moreTests.Includes = {".", "tests"};
        Add(moreTests);
    }

    fs::path root_;
    std::vector<TTarget> targets_;
    std::string records_;
};

TEST_F(LayerCheckTest, GoodTree_Passes)
{
    GoodTree();
    TLayerReport report = Check();
    // The << message reads front() only when the expectation fails, that is when the list is not
    // empty.
    EXPECT_THAT(report.Violations, IsEmpty()) << report.Violations.front().Text;
    // Every file GoodTree writes is read: 3 in core, 2 in media, 3 in app, 3 in tests/support and
    // 3 in tests/core.
    EXPECT_EQ(report.Files, 14);
    // All but <vector> and the generated header.
    EXPECT_EQ(report.Includes, 15);
}

TEST_F(LayerCheckTest, IncludeOfAnUnlinkedLibrary_Fails)
{
    GoodTree();
    File("core/Core.cpp", "#include \"core/Core.h\"\n#include \"Detail.h\"\n#include \"media/Media.h\"\n");
    TLayerReport report = Check();
    ASSERT_FALSE(report.Violations.empty());
    EXPECT_EQ(report.Violations[0].Text,
              "core/Core.cpp:3: includes media/Media.h (library media) but library core does not link media");
    EXPECT_EQ(report.Violations[0].Key,
              "core/Core.cpp: includes media/Media.h (library media) but library core does not link media");
}

TEST_F(LayerCheckTest, LowerHeaderIncludingAHigherOne_Fails)
{
    GoodTree();
    // Core.h including App.h also makes core and app include each other, so Contains is used
    // instead of an exact list.
    File("core/Core.h", "#pragma once\n#include \"app/App.h\"\n");
    EXPECT_THAT(Texts(), Contains("core/Core.h:2: includes app/App.h (library app_lib) but library core does "
                                  "not link app_lib"));
}

TEST_F(LayerCheckTest, HeaderOnlyLibrary_OwnsItsFolder)
{
    GoodTree();
    // Prefs.h and Record.h have no sources in rules/prefs; the header-only library prefs, declared
    // there, owns both.
    File("rules/prefs/Prefs.h", "#pragma once\n#include \"core/Core.h\"\n");
    File("rules/prefs/Record.h", "#pragma once\n#include \"Prefs.h\"\n#include \"media/Media.h\"\n");
    File("app/App.cpp", "#include \"app/App.h\"\n#include \"rules/prefs/Record.h\"\n");
    File("tests/support/Support.cpp", "#include \"Support.h\"\n#include \"rules/prefs/Prefs.h\"\n");
    // Brace initialisation: no sources, links {"core"}, default include folders.
    Add({"prefs", "INTERFACE_LIBRARY", "rules/prefs", {}, {"core"}});
    // With prefs linked, App.cpp's include of Record.h passes. support does not link prefs, and
    // prefs does not link media, which gives the two reports.
    targets_[2].Links.push_back("prefs");  // app_lib
    EXPECT_THAT(Texts(), UnorderedElementsAre(
        "tests/support/Support.cpp:2: includes rules/prefs/Prefs.h (library prefs) but library support does not "
        "link prefs",
        "rules/prefs/Record.h:3: includes media/Media.h (library media) but library prefs does not link media"));
}

TEST_F(LayerCheckTest, HeaderOfNoTargetOrOfSeveralLibraries_IsReported)
{
    GoodTree();
    File("lonely/Lonely.h", "#pragma once\n");
    File("mixed/A.cpp", "#include \"mixed/A.h\"\n");
    File("mixed/A.h", "#pragma once\n");
    File("mixed/B.cpp", "");
    File("mixed/Shared.h", "#pragma once\n");
    File("mixed/Listed.h", "#pragma once\n");
    // A.h belongs to a by the stem of mixed/A.cpp, and Listed.h is one of b's sources, so neither
    // is reported. Shared.h has neither, and two libraries compile in mixed/. Lonely.h has no
    // target at all.
    Add(Library("a", "mixed", {"mixed/A.cpp"}));
    Add(Library("b", "mixed", {"mixed/B.cpp", "mixed/Listed.h"}));
    EXPECT_THAT(Texts(), UnorderedElementsAre(
        "lonely/Lonely.h: header of no target: none compiles lonely/Lonely.cpp or a source in lonely/",
        "mixed/Shared.h: header of several libraries: a and b compile sources in mixed/"));
}

TEST_F(LayerCheckTest, ProgramsHeader_IsCheckedInEachProgramThatIncludesIt)
{
    GoodTree();
    File("tests/core/Fixture.h", "#pragma once\n#include \"Pump.h\"\n#include \"media/Media.h\"\n");
    File("tests/core/Third_test.cpp", "#include \"core/Core.h\"\n");
    File("app/main.cpp", "#include \"app/App.h\"\n#include \"tests/core/Fixture.h\"\n");
    // Only core_tests is given media, so only core_more_tests is reported for Fixture.h.
    targets_[5].Links.push_back("media");  // core_tests
    // third_tests compiles in tests/core but does not include Fixture.h, so it brings no report.
    Add(Program("third_tests", "tests/core", {"tests/core/Third_test.cpp"}, {"core"}));
    EXPECT_THAT(Texts(), UnorderedElementsAre(
        "tests/core/Fixture.h:3: includes media/Media.h (library media) but program core_more_tests does not "
        "link media",
        "app/main.cpp:2: includes tests/core/Fixture.h (programs of tests/core/) but program app is none of "
        "them"));
}

TEST_F(LayerCheckTest, TestSupportHeaders_AreForTestsAndBenchmarksOnly)
{
    GoodTree();
    // media_tests and bench include support headers without linking support and get no report.
    // app_lib doing the same is the only violation, which ElementsAre checks.
    File("tests/media/Media_test.cpp", "#include \"tests/support/Support.h\"\n");
    File("bench/Bench.cpp", "#include \"tests/support/Pump.h\"\n");
    File("app/App.cpp", "#include \"app/App.h\"\n#include \"tests/support/Pump.h\"\n");
    Add(Program("media_tests", "tests/media", {"tests/media/Media_test.cpp"}, {"media"}));
    Add(Program("bench", "bench", {"bench/Bench.cpp"}, {"core"}));
    EXPECT_THAT(Texts(), ElementsAre("app/App.cpp:2: includes tests/support/Pump.h (library support) but library "
                                     "app_lib does not link support"));
}

TEST_F(LayerCheckTest, SourceOfTwoPrograms_ItsHeaderIsCheckedInBoth)
{
    GoodTree();
    File("tests/player/Support.h", "#pragma once\n#include \"media/Media.h\"\n");
    File("tests/player/Support.cpp", "#include \"tests/player/Support.h\"\n");
    File("tests/player/One_test.cpp", "#include \"tests/player/Support.h\"\n");
    File("tests/player/Two_test.cpp", "#include \"tests/player/Support.h\"\n");
    // Support.cpp is compiled by one and two, so Support.h belongs to both by its stem. Its
    // include of media is checked in each: one links media, while two links only core.
    Add(Program("one", "tests/player", {"tests/player/Support.cpp", "tests/player/One_test.cpp"}, {"media"}));
    Add(Program("two", "tests/player", {"tests/player/Support.cpp", "tests/player/Two_test.cpp"}, {"core"}));
    // Uses the header without the source it declares.
    File("tests/player/Three_test.cpp", "#include \"tests/player/Support.h\"\n");
    Add(Program("three", "tests/player", {"tests/player/Three_test.cpp"}, {"media"}));
    // ElementsAre also fixes the order of the two reports.
    EXPECT_THAT(Texts(), ElementsAre(
        "tests/player/Support.h:2: includes media/Media.h (library media) but program two does not link media",
        "tests/player/Three_test.cpp:1: includes tests/player/Support.h (programs compiling "
        "tests/player/Support.cpp) but program three is none of them"));
}

TEST_F(LayerCheckTest, FoldersIncludingEachOther_FailWhenTheLinksAreInOrder)
{
    // The conversion component in the engine's folder links the media layer
    // above it: every include is linked, but the folders loop.
    File("eng/Eng.h", "#pragma once\n");
    // eng/conv lies under the top-level folder eng. conv links med and med links eng, so each
    // include has a link behind it, yet eng and med include each other.
    File("eng/Eng.cpp", "#include \"eng/Eng.h\"\n");
    File("med/Med.h", "#pragma once\n#include \"eng/Eng.h\"\n");
    File("med/Med.cpp", "#include \"med/Med.h\"\n");
    File("eng/conv/Conv.cpp", "#include \"med/Med.h\"\n");
    Add(Library("eng", "eng", {"eng/Eng.cpp"}));
    Add(Library("med", "med", {"med/Med.cpp"}, {"eng"}));
    Add(Library("conv", "eng/conv", {"eng/conv/Conv.cpp"}, {"med"}));
    EXPECT_THAT(Texts(), ElementsAre(
        "folder loop: eng -> med (eng and med include each other): eng/conv/Conv.cpp:1 includes med/Med.h",
        "folder loop: med -> eng (eng and med include each other): med/Med.h:2 includes eng/Eng.h"));
    // The keys stop at the edge; the folder group and the include that shows the edge are left
    // out.
    EXPECT_THAT(Keys(), ElementsAre("folder loop: eng -> med", "folder loop: med -> eng"));
}

TEST_F(LayerCheckTest, LoopThroughThreeFolders_NamesEveryEdgeOfIt)
{
    GoodTree();
    // Detail.h belongs to core, which does not link app_lib, so a link violation comes too; only
    // keys starting with "folder loop" are kept. The edges are: app->core by App.cpp, app->media
    // by App.h, core->app by Detail.h, and media->core by Media.h.
    File("core/Detail.h", "#pragma once\n#include \"app/App.h\"\n");
    std::vector<std::string> loops;
    for (const std::string& key : Keys())
        if (key.starts_with("folder loop"))
            loops.push_back(key);
    EXPECT_THAT(loops, ElementsAre("folder loop: app -> core", "folder loop: app -> media",
                                   "folder loop: core -> app", "folder loop: media -> core"));
    EXPECT_THAT(Texts(), Contains("folder loop: core -> app (app, core and media include each other): "
                                  "core/Detail.h:2 includes app/App.h"));
    // The tests stand above the loop, outside it.
    for (const std::string& key : loops)
        EXPECT_EQ(key.find("tests"), std::string::npos) << key;
}

TEST_F(LayerCheckTest, TargetsMarkedQtFree_FailWhenTheyLinkQt)
{
    File("ui/Ui.cpp", "");
    File("rules/Rules.cpp", "");
    File("plain/Plain.cpp", "");
    // Imported targets with no files: Qt6::Widgets links Qt6::Gui, which reaches Qt6::Core only
    // through $<LINK_ONLY>. Vendor::Lib reaches Qt6::Core inside a condition, which counts
    // whichever way it evaluates.
    Imported("Qt6::Widgets", {"Qt6::Gui"});
    Imported("Qt6::Gui", {"$<LINK_ONLY:Qt6::Core>"});
    Imported("Qt6::Core", {"Threads::Threads"});
    Imported("Threads::Threads", {});
    Imported("Vendor::Lib", {"$<$<BOOL:ON>:Qt6::Core>"});
    Alias("Qt::Gui", "Qt6::Gui");
    // ui links Qt but is not marked, so it is not reported itself.
    Add(Library("ui", "ui", {"ui/Ui.cpp"}, {"Qt6::Widgets"}));
    // All the rules cases compile the same rules/Rules.cpp, each by a different path to Qt. The
    // reported chain ends at the first Qt target reached: through_ui stops at Qt6::Widgets, not at
    // Qt6::Gui beyond it. plain links only Threads::Threads and dl, and gets no report.
    TTarget cases[] = {
        Library("through_ui", "rules", {"rules/Rules.cpp"}, {"Threads::Threads", "ui"}),
        Library("direct", "rules", {"rules/Rules.cpp"}, {"$<LINK_ONLY:Qt6::Core>"}),
        Library("by_alias", "rules", {"rules/Rules.cpp"}, {"Qt::Gui"}),
        Library("through_imported", "rules", {"rules/Rules.cpp"}, {"Vendor::Lib"}),
        Program("test_program", "rules", {"rules/Rules.cpp"}, {"through_ui"}),
        Library("plain", "plain", {"plain/Plain.cpp"}, {"Threads::Threads", "dl"}),
    };
    for (TTarget& t : cases) {
        // NoQt becomes a no-qt record in Check.
        t.NoQt = true;
        Add(t);
    }
    EXPECT_THAT(Texts(), UnorderedElementsAre(
        "by_alias is marked as having no Qt but links Qt::Gui (by_alias -> Qt::Gui)",
        "direct is marked as having no Qt but links Qt6::Core (direct -> Qt6::Core)",
        "test_program is marked as having no Qt but links Qt6::Widgets (test_program -> through_ui -> ui -> "
        "Qt6::Widgets)",
        "through_imported is marked as having no Qt but links Qt6::Core (through_imported -> Vendor::Lib -> "
        "Qt6::Core)",
        "through_ui is marked as having no Qt but links Qt6::Widgets (through_ui -> ui -> Qt6::Widgets)"));
}

TEST_F(LayerCheckTest, BuildTreesAndHiddenFolders_AreNoPartOfTheSource)
{
    GoodTree();
    // build is the folder named in the build record, build-asan is given a CMakeCache.txt, and
    // .cache is hidden.
    File("build/gen/Gen.h", "#pragma once\n");
    File("build-asan/CMakeCache.txt", "");
    File("build-asan/gen/Gen.h", "#pragma once\n");
    File(".cache/Index.h", "#pragma once\n");
    File("core/Core.cpp", "#include \"core/Core.h\"\n#include \"build/gen/Gen.h\"\n#include \"build-asan/gen/Gen.h\"\n");
    TLayerReport report = Check();
    EXPECT_THAT(report.Violations, IsEmpty()) << report.Violations.front().Text;
    // Includes of those folders are neither violations nor counted. Core.cpp now resolves only
    // core/Core.h instead of its former two includes, so the count drops from 15 to 14.
    EXPECT_EQ(report.Includes, 14);
}

TEST_F(LayerCheckTest, TargetsWhoseSourcesAreMissing_AreAnError)
{
    // core/Core.cpp is declared but never written; the check must throw std::runtime_error rather
    // than report.
    Add(Library("core", "core", {"core/Core.cpp"}));
    EXPECT_THROW(Check(), std::runtime_error);
}

}  // namespace
}  // namespace tessaro::layers
