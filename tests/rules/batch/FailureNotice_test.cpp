/*
 * Checks the notice texts for failed conversions. One failure shows the fixed message, then the
 * file and its reason, or the file and the sound tip when no reason is given. The set-up failure
 * text puts the output failures before the input ones, names at most kSetupFailuresNamed inputs
 * and counts the rest at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/batch/FailureNotice.h"

namespace tessaro {
namespace {

constexpr const char* kFailed = "Current file can not be conversion! Please modify its profile settings.";
constexpr const char* kTip = "Tip: If your video does not contain sound, so the video can not be conversion.";

TEST(FailureNoticeTest, AConversionFailureNamesTheFileAndWhyOrKeepsTheTip)
{
    EXPECT_EQ(ConversionFailureText("/in/a.mp4", "the file does not exist"),
              std::string(kFailed) + "\n/in/a.mp4: the file does not exist.");
    // An empty reason leaves out the colon and puts the tip on its own line.
    EXPECT_EQ(ConversionFailureText("/in/a.mp4", ""), std::string(kFailed) + "\n/in/a.mp4\n" + kTip);
}

TEST(FailureNoticeTest, SetUpFailuresListOutputsFirstAndCountWhatIsNotNamed)
{
    std::vector<TSetupFailure> failures;
    // Two inputs more than are named, so the text must end with "... and 2 more.".
    for (size_t i = 0; i < kSetupFailuresNamed + 2; ++i)
        failures.push_back({false, "/in/" + std::to_string(i) + ".mp4", "the file does not exist"});
    // The output failure is added last but must come first in the text.
    failures.push_back({true, "/out/x_(new).mp4", "the folder /out does not exist"});
    const std::string text = SetupFailureText(failures);
    const size_t outputs = text.find("Can not creating output file.");
    const size_t inputs = text.find(kFailed);
    ASSERT_NE(outputs, std::string::npos) << text;
    ASSERT_NE(inputs, std::string::npos) << text;
    EXPECT_LT(outputs, inputs);
    EXPECT_NE(text.find("\n/out/x_(new).mp4: the folder /out does not exist.\n"), std::string::npos) << text;
    const std::string lastNamed = "/in/" + std::to_string(kSetupFailuresNamed - 1) + ".mp4";
    EXPECT_NE(text.find(lastNamed), std::string::npos) << text;
    EXPECT_EQ(text.find("/in/" + std::to_string(kSetupFailuresNamed) + ".mp4"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 15), "... and 2 more.") << text;
}

}  // namespace
}  // namespace tessaro
