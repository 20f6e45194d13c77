// The programs, test programs and benchmarks bind the media libraries at run
// time: none may list them as NEEDED.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestMedia.h"

namespace {

namespace fs = std::filesystem;

// readelf's stderr is merged into the pipe and only the "(NEEDED)" lines are kept. On failure the
// returned text holds no "(NEEDED)", so the check in the test reports it. The quotes allow spaces
// in the path.
std::string NeededEntries(const std::string& program)
{
    std::string command = "readelf -d '" + program + "' 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "popen failed";
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        std::string line = buffer;
        if (line.find("(NEEDED)") != std::string::npos)
            output += line;
    }
    ::pclose(pipe);
    return output;
}

bool NamesMediaLibrary(const std::string& needed)
{
    // readelf prints each entry as "Shared library: [name]", so the leading '[' matches only the
    // start of a library name.
    for (const char* prefix : {"[libav", "[libsw", "[libSDL2", "[libpostproc"}) {
        if (needed.find(prefix) != std::string::npos)
            return true;
    }
    return false;
}

TEST(Linkage, ProgramsListNoMediaLibrary)
{
    std::vector<std::string> programs;
    for (const char* name : {"tessaro", "Uninstall"}) {
        std::string path = tessaro::test::BinPath() + "/" + name;
        if (fs::exists(path))
            programs.push_back(path);
    }
    for (const char* dir : {TESSARO_TEST_PROGRAM_DIR, TESSARO_BENCH_PROGRAM_DIR}) {
        if (!fs::is_directory(dir))
            continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            // Any regular file with the owner's execute bit counts as a program.
            if (entry.is_regular_file() && (entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none)
                programs.push_back(entry.path().string());
        }
    }
    ASSERT_FALSE(programs.empty());
    bool sawSelf = false;
    for (const std::string& program : programs) {
        std::string needed = NeededEntries(program);
        // Without this check, an empty readelf output would pass the media check without reading
        // anything.
        EXPECT_NE(needed.find("(NEEDED)"), std::string::npos) << program << ": readelf listed nothing";
        EXPECT_FALSE(NamesMediaLibrary(needed)) << program << ":\n" << needed;
        // The test's own binary has to be among those scanned, which shows the test program folder
        // was searched.
        sawSelf = sawSelf || program.find("engine_linkage_tests") != std::string::npos;
    }
    EXPECT_TRUE(sawSelf);
}

}  // namespace
