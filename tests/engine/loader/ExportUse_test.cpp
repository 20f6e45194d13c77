// Every entry of the bound-function table is called from the program's code:
// binding is all-or-none, so an entry nothing calls could only keep a library
// from loading. Tests and benchmarks bind their own (tests/support/TestExports.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = TESSARO_SOURCE_DIR;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text without "//" comments, so a name that is only mentioned does not count.
std::string WithoutComments(const std::string& text)
{
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto comment = line.find("//");
        out += line.substr(0, comment) + "\n";
    }
    return out;
}

std::set<std::string> TableEntries()
{
    const std::string table = WithoutComments(ReadText(kSource / "engine/loader/FFmpegExports.h"));
    const std::regex entry(R"(\bX\((\w+)\))");
    std::set<std::string> names;
    for (std::sregex_iterator it(table.begin(), table.end(), entry), end; it != end; ++it)
        names.insert((*it)[1]);
    return names;
}

// Every "ff::name" in the program's sources.
std::set<std::string> CalledNames()
{
    const std::regex call(R"(\bff::(\w+))");
    std::set<std::string> names;
    for (const char* folder : {"engine", "media", "rules", "app", "editing", "settings", "platform", "forms"}) {
        if (!fs::exists(kSource / folder))
            continue;
        for (const auto& file : fs::recursive_directory_iterator(kSource / folder)) {
            const std::string extension = file.path().extension().string();
            if (!file.is_regular_file() || (extension != ".cpp" && extension != ".h"))
                continue;
            const std::string text = WithoutComments(ReadText(file.path()));
            for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it)
                names.insert((*it)[1]);
        }
    }
    return names;
}

TEST(ExportTable, ListsOnlyWhatTheProgramCalls)
{
    const std::set<std::string> entries = TableEntries();
    ASSERT_GT(entries.size(), 100u) << "the table was not read";
    const std::set<std::string> called = CalledNames();
    for (const std::string& name : entries)
        EXPECT_TRUE(called.count(name)) << name << " is bound but no program code calls it";
}

}  // namespace
