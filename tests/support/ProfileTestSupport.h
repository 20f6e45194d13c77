// Helpers of the profile tests: a scratch folder and "format.dat" texts.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "rules/profiles/Profiles.h"
#include "rules/profiles/TFormat.h"
#include "support/ScratchProgramFolder.h"

namespace tessaro::test {

// A fresh folder per test, removed afterwards; the profile globals start empty.
// As the program folder, it is an empty scratch program folder the program
// points at.
class ProfileFolderTest : public ::testing::Test {
protected:
    // asProgramFolder picks the folder kind for every test of the fixture: false (the default)
    // gives a plain per-test temporary folder, true gives an empty scratch program folder that the
    // program is pointed at.
    explicit ProfileFolderTest(bool asProgramFolder = false) : asProgramFolder_(asProgramFolder) {}

    void SetUp() override
    {
        namespace fs = std::filesystem;
        if (asProgramFolder_) {
            // All three parts are switched off, so the folder starts with no LibAV link, no
            // format.dat and no work folders. The fixture owns it until TearDown resets it.
            programFolder_ = std::make_unique<TScratchProgramFolder>(
                "profiles", TProgramFolderParts{.Libraries = false, .Catalogue = false, .WorkFolders = false});
            const std::string& path = programFolder_->Path();
            // Path() ends in "/", and dir_ is kept without it so that Folder() adds exactly one
            // back and PathOf joins cleanly: "/dev/shm/tessaro_profiles_42_0/" becomes
            // "/dev/shm/tessaro_profiles_42_0".
            dir_ = path.substr(0, path.size() - 1);
            ClearProfiles();
            return;
        }
        // tmpfs when there is one: every ini write syncs the file.
        fs::path root = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite name, test name and pid make the folder unique across tests and concurrent
        // processes. Parameterised gtest names contain "/", which would otherwise create nested
        // folders, so each one becomes "_".
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        dir_ = root / ("tessaro_profiles_" + std::to_string(::getpid()) + "_" + name);
        // Removing first means a leftover folder of the same name from an earlier run is never
        // reused with old files in it.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ClearProfiles();
    }
    void TearDown() override
    {
        // The scratch folder's destructor points the program away and deletes its own root, so
        // only the plain folder is removed here. ClearProfiles runs after either, so the next test
        // starts with empty globals.
        if (programFolder_)
            programFolder_.reset();
        else
            std::filesystem::remove_all(dir_);
        ClearProfiles();
    }

    std::string Folder() const { return dir_.string() + "/"; }
    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    void WriteFile(const std::string& name, const std::string& text) const
    {
        // Binary mode writes the bytes unchanged. The file is created or truncated, and the
        // temporary stream flushes and closes at the end of the statement.
        std::ofstream(PathOf(name), std::ios::binary) << text;
    }
    std::string ReadFile(const std::string& name) const
    {
        // If the file is missing, the stream fails to open, nothing is copied and the result is
        // "".
        std::ifstream in(PathOf(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    bool asProgramFolder_;
    std::unique_ptr<TScratchProgramFolder> programFolder_;
    std::filesystem::path dir_;
};

// A product plus switches for lines that ProductLines can leave out, so tests can build catalogues
// with missing lines.
struct ProductText {
    TFormat p;
    // false drops the AudioEnclist and VideoEnclist lines.
    bool encoderLists = true;
    // false drops the AudioEncoder, VideoEncoder, Norm and Formate default lines.
    bool optionalLines = true;
    // Written as the FrameRate default in place of any frame rate taken from p.
    int64_t frameRateMilli = 25000;
};

// One product in the catalogue's line grammar.
inline std::string ProductLines(const ProductText& t)
{
    const TFormat& p = t.p;
    std::ostringstream o;
    // Values are inserted unescaped, so a quote or "<" inside a field lands in the text as is.
    o << "<Item Id=\"" << p.Id << "\" Extension=\"" << p.Extension << "\" FormatTag=\""
      << p.FormatTag << "\" IconName=\"" << p.IconName << "\" CategoryId=\"" << p.CategoryId
      << "\">\n";
    o << "<Name>" << p.Name << "</Name>\n";
    o << "<Group>test</Group>\n";
    o << "<Description>" << p.Description << "</Description>\n";
    o << "<SizeList>" << p.SizeList << "</SizeList>\n";
    o << "<FrameRateList>" << p.FrameRateList << "</FrameRateList>\n";
    o << "<VideoBitrateList>" << p.VideoBitrateList << "</VideoBitrateList>\n";
    o << "<AudioBitrateList>" << p.AudioBitrateList << "</AudioBitrateList>\n";
    o << "<SampleRateList>" << p.SampleRateList << "</SampleRateList>\n";
    o << "<ChannelsList>" << p.ChannelsList << "</ChannelsList>\n";
    if (t.encoderLists) {
        o << "<AudioEnclist>" << p.AudioEnclist << "</AudioEnclist>\n";
        o << "<VideoEnclist>" << p.VideoEnclist << "</VideoEnclist>\n";
    }
    o << "<Defaults>\n";
    o << "<Width>" << p.Width << "</Width>\n";
    // An empty Size element is always written between Width and Height.
    o << "<Size/>\n";
    o << "<Height>" << p.Height << "</Height>\n";
    o << "<VideoBitrate>" << p.VideoBitrate << "</VideoBitrate>\n";
    o << "<FrameRate>" << t.frameRateMilli << "</FrameRate>\n";
    o << "<SampleRate>" << p.SampleRate << "</SampleRate>\n";
    o << "<AudioBitrate>" << p.AudioBitrate << "</AudioBitrate>\n";
    o << "<Channels>" << p.Channels << "</Channels>\n";
    o << "<Interpolation>" << p.Interpolation << "</Interpolation>\n";
    o << "<ResizeStyle>" << p.ResizeStyle << "</ResizeStyle>\n";
    o << "<Zoom>" << p.Zoom << "</Zoom>\n";
    if (t.optionalLines) {
        o << "<AudioEncoder>" << p.AudioEncoder << "</AudioEncoder>\n";
        o << "<VideoEncoder>" << p.VideoEncoder << "</VideoEncoder>\n";
        o << "<Norm>" << p.Norm << "</Norm>\n";
        o << "<Formate>" << p.Formate << "</Formate>\n";
    }
    o << "</Defaults>\n";
    o << "</Item>\n";
    return o.str();
}

inline std::string CatalogueText(const std::vector<ProductText>& products)
{
    // Products follow in vector order inside one Product element. An empty vector gives only the
    // opening and closing lines.
    std::string text = "<Product version=\"1\">\n";
    for (const ProductText& p : products)
        text += ProductLines(p);
    return text + "</Product>\n";
}

// A plausible video product of the given category.
inline ProductText SampleProduct(int32_t id, int32_t category, const std::string& name)
{
    // Every list and default is filled in, so only id, category and name vary between samples.
    ProductText t;
    TFormat& p = t.p;
    p.Id = id;
    p.Extension = ".mp4";
    p.FormatTag = "mp4";
    p.IconName = "ICON_MP4";
    p.CategoryId = category;
    p.Name = name;
    p.Description = "Description of " + name;
    p.SizeList = "320*240,640*480";
    p.FrameRateList = "25 fps,29.97 fps";
    p.VideoBitrateList = "512 kbps,768 kbps";
    p.AudioBitrateList = "96 kbps,128 kbps";
    p.SampleRateList = "44100 Hz,48000 Hz";
    p.ChannelsList = "1 Channel Mono,2 Channels Stereo";
    p.AudioEnclist = "aac";
    p.VideoEnclist = "x264,mpeg4";
    p.Width = 320;
    p.Height = 240;
    p.VideoBitrate = 768000;
    p.SampleRate = 44100;
    p.AudioBitrate = 128000;
    p.Channels = 2;
    p.Interpolation = 1;
    p.ResizeStyle = 2;
    p.Zoom = 3;
    p.AudioEncoder = "aac";
    p.VideoEncoder = "x264";
    p.Norm = 1;
    p.Formate = 4;
    return t;
}

}  // namespace tessaro::test
