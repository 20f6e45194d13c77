/*
 * Builds the failure notices from fixed message lines, with one "file: cause." line per task.
 * SetupFailureText splits the failures into output and input blocks, puts the output block first,
 * adds a block only when it has entries, and separates blocks with a blank line.
 */
#include "rules/batch/FailureNotice.h"

namespace tessaro {
namespace {

constexpr const char* kConversionFailedLine =
    "Current file can not be conversion! Please modify its profile settings.";
constexpr const char* kSoundTip = "Tip: If your video does not contain sound, so the video can not be conversion.";
constexpr const char* kCannotCreateOutput =
    "Can not creating output file. \nPlease check disk space or operating authority, and select a new output folder.";

std::string FileLine(const std::string& file, const std::string& cause)
{
    // Without a cause the line is just the file name.
    return cause.empty() ? file : file + ": " + cause + ".";
}

// The block of one kind: its message, then a line per file.
void AppendBlock(std::string& text, const char* message, const std::vector<const TSetupFailure*>& failures)
{
    if (failures.empty())
        return;
    if (!text.empty())
        text += "\n\n";
    text += message;
    // At most kSetupFailuresNamed files are named; 13 failures list 10 lines, then "... and 3
    // more.".
    for (size_t i = 0; i < failures.size() && i < kSetupFailuresNamed; ++i)
        text += "\n" + FileLine(failures[i]->File, failures[i]->Cause);
    if (failures.size() > kSetupFailuresNamed)
        text += "\n... and " + std::to_string(failures.size() - kSetupFailuresNamed) + " more.";
}

}  // namespace

std::string ConversionFailureText(const std::string& file, const std::string& cause)
{
    std::string text = kConversionFailedLine;
    if (!file.empty())
        text += "\n" + FileLine(file, cause);
    // The sound tip is added whenever the cause is empty, even when no file is named.
    if (cause.empty())
        text += std::string("\n") + kSoundTip;
    return text;
}

std::string SetupFailureText(const std::vector<TSetupFailure>& failures)
{
    std::vector<const TSetupFailure*> outputs, inputs;
    for (const TSetupFailure& failure : failures)
        (failure.Output ? outputs : inputs).push_back(&failure);
    std::string text;
    AppendBlock(text, kCannotCreateOutput, outputs);
    AppendBlock(text, kConversionFailedLine, inputs);
    return text;
}

}  // namespace tessaro
