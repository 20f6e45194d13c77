// The configure step's description of the targets, written by CMake itself
// for a small project of its own, read back and checked.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/layers/BuildTargets.h"
#include "tests/layers/LayerCheck.h"

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

namespace tessaro::layers {
namespace {

// Runs the real configure step on a project written into a temporary folder, then reads the
// targets file that step writes, with ReadBuildTargets.
class LayerTargetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tessaro_layer_targets_XXXXXX").string();
        // mkdtemp fills in the X's and creates the folder; on failure ASSERT_NE ends SetUp.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }

    void TearDown() override { fs::remove_all(root_); }

    void File(const std::string& path, const std::string& text)
    {
        fs::create_directories((root_ / path).parent_path());
        std::ofstream(root_ / path) << text;
    }

    // Configures the project and reads what it wrote.
    TBuildTargets Configure()
    {
        fs::path build = root_ / "build";
        fs::path log = root_ / "configure.log";
        // Every path is single-quoted for the shell, and all output goes to configure.log, which
        // is read only on failure. The cmake command, generator, make program and compiler come
        // from the TESSARO_ macros.
        std::string command = std::string("'") + TESSARO_CMAKE_COMMAND + "' -S '" + root_.string() + "' -B '" +
                              build.string() + "' -G '" + TESSARO_CMAKE_GENERATOR + "' -DCMAKE_MAKE_PROGRAM='" +
                              TESSARO_CMAKE_MAKE_PROGRAM + "' -DCMAKE_CXX_COMPILER='" + TESSARO_CXX_COMPILER +
                              "' > '" + log.string() + "' 2>&1";
        int status = std::system(command.c_str());
        std::ifstream in(build / "layers" / "targets.txt");
        // A non-zero status and a missing targets.txt both fail the test, with the command and the
        // log. The empty TBuildTargets returned then stops the caller at
        // ASSERT_FALSE(build.Targets.empty()).
        if (status != 0 || !in) {
            std::ifstream logIn(log);
            std::stringstream text;
            text << logIn.rdbuf();
            ADD_FAILURE() << command << "\n" << text.str();
            return {};
        }
        return ReadBuildTargets(in);
    }

    fs::path root_;
};

TEST_F(LayerTargetsTest, DescribesEveryTargetAsTheBuildHasIt)
{
    // The top level adds a source and a link to targets of the subfolders after add_subdirectory.
    // It calls tessaro_write_layer_targets last, after every target is defined.
    File("CMakeLists.txt",
         "cmake_minimum_required(VERSION 3.25)\n"
         "project(fixture CXX)\n"
         "include(" TESSARO_LAYER_TARGETS_CMAKE ")\n"
         "add_library(Vendor::Lib INTERFACE IMPORTED GLOBAL)\n"
         "set_property(TARGET Vendor::Lib PROPERTY INTERFACE_LINK_LIBRARIES dl)\n"
         "add_subdirectory(core)\n"
         "add_subdirectory(app)\n"
         // From another folder than the targets'.
         "target_sources(app PRIVATE ${CMAKE_SOURCE_DIR}/forms/Form.cpp)\n"
         "target_link_libraries(main PRIVATE core)\n"
         "tessaro_write_layer_targets(${CMAKE_BINARY_DIR}/layers/targets.txt)\n");
    // core links Vendor::Lib privately, carries TESSARO_NO_QT and the alias fixture::core; prefs
    // is an interface library in the same folder that links core.
    File("core/CMakeLists.txt",
         "add_library(core STATIC Core.cpp)\n"
         "target_include_directories(core PUBLIC ${CMAKE_SOURCE_DIR})\n"
         "target_link_libraries(core PRIVATE Vendor::Lib)\n"
         "set_property(TARGET core PROPERTY TESSARO_NO_QT ON)\n"
         "add_library(fixture::core ALIAS core)\n"
         "add_library(prefs INTERFACE)\n"
         "target_link_libraries(prefs INTERFACE core)\n");
    // app mixes a plain source, one generated into the build folder and one behind a
    // $<CONFIG:Debug> condition; docs is a custom target.
    File("app/CMakeLists.txt",
         "file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/Version.cpp \"\")\n"
         "add_library(app STATIC App.cpp ${CMAKE_CURRENT_BINARY_DIR}/Version.cpp $<$<CONFIG:Debug>:Debug.cpp>)\n"
         "target_link_libraries(app PUBLIC fixture::core prefs)\n"
         "add_executable(main main.cpp)\n"
         "target_link_libraries(main PRIVATE app)\n"
         "add_custom_target(docs)\n");
    File("core/Core.h", "#pragma once\n");
    // On purpose: the lower library includes the higher one.
    File("core/Core.cpp", "#include \"core/Core.h\"\n#include \"app/App.h\"\n");
    File("app/App.h", "#pragma once\n#include \"core/Core.h\"\n");
    File("app/App.cpp", "#include \"app/App.h\"\n");
    File("app/Debug.cpp", "");
    File("app/main.cpp", "#include \"app/App.h\"\nint main() {}\n");
    File("forms/Form.cpp", "#include \"app/App.h\"\n");

    TBuildTargets build = Configure();
    ASSERT_FALSE(build.Targets.empty());
    EXPECT_EQ(build.Root, root_);
    EXPECT_EQ(build.Build, root_ / "build");
    // The custom target docs is not described.
    EXPECT_FALSE(build.Targets.contains("docs"));

    const TBuildTarget& core = build.Targets.at("core");
    EXPECT_EQ(core.Type, "STATIC_LIBRARY");
    EXPECT_EQ(core.Folder, "core");
    EXPECT_TRUE(core.NoQt);
    EXPECT_THAT(core.Sources, ElementsAre("core/Core.cpp"));
    // PUBLIC ${CMAKE_SOURCE_DIR} is recorded relative to the root, as ".".
    EXPECT_THAT(core.InterfaceIncludeDirs, ElementsAre("."));
    // Private, and in the interface as link-only.
    EXPECT_THAT(core.Links, ElementsAre("Vendor::Lib", "Vendor::Lib"));
    // Vendor::Lib is recorded as imported, with its own interface link dl.
    EXPECT_TRUE(build.Targets.at("Vendor::Lib").Imported);
    EXPECT_THAT(build.Targets.at("Vendor::Lib").Links, ElementsAre("dl"));

    const TBuildTarget& app = build.Targets.at("app");
    EXPECT_FALSE(app.NoQt);
    // The generated source and the conditional one are not the tree's to check.
    EXPECT_THAT(app.Sources, UnorderedElementsAre("app/App.cpp", "forms/Form.cpp"));
    EXPECT_THAT(app.Links, Contains("fixture::core"));
    EXPECT_THAT(app.Links, Contains("prefs"));
    // Find resolves the alias to the target it names.
    ASSERT_NE(build.Find("fixture::core"), nullptr);
    EXPECT_EQ(build.Find("fixture::core")->Name, "core");

    const TBuildTarget& main = build.Targets.at("main");
    EXPECT_TRUE(main.IsProgram());
    EXPECT_EQ(main.Folder, "app");
    // main links app from its own folder and core from the top level's target_link_libraries.
    EXPECT_THAT(main.Links, UnorderedElementsAre("app", "core"));
    EXPECT_EQ(build.Targets.at("prefs").Type, "INTERFACE_LIBRARY");
    // prefs has no sources; its folder is the one it was declared in.
    EXPECT_EQ(build.Targets.at("prefs").Folder, "core");

    std::vector<std::string> texts;
    for (const TViolation& v : CheckLayers(build).Violations)
        texts.push_back(v.Text);
    // The include in core/Core.cpp has no link behind it, and core and app include each other.
    // app/App.h's include is itself linked, through fixture::core.
    EXPECT_THAT(texts, ElementsAre(
        "core/Core.cpp:2: includes app/App.h (library app) but library core does not link app",
        "folder loop: app -> core (app and core include each other): app/App.h:2 includes core/Core.h",
        "folder loop: core -> app (app and core include each other): core/Core.cpp:2 includes app/App.h"));
}

}  // namespace
}  // namespace tessaro::layers
