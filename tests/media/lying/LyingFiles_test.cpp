// Every lying file of the table, probed as adding it to the list and the
// editing dialogs do, converted as a batch task does, and previewed and
// stopped as the player panel does: each use ends within a few seconds and
// a bounded memory, finished or failed with a message, and a conversion that
// failed leaves no file behind.
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "BoundLibraries.h"
#include "BoundedChild.h"
#include "LyingFiles.h"
#include "PumpUntil.h"
#include "TestMedia.h"
#include "engine/logger/FFLogger.h"
#include "media/converter/FFConverter.h"
#include "media/player/FFPlayer.h"
#include "media/probe/AVProbe.h"
#include "platform/core/Bitmap.h"

namespace tessaro::test {
namespace {

enum class TUse { Probe, Convert, Preview };

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Honest: the file tells the truth, so every use must finish.
void ProbeAsTheWindowsDo(const std::string& path, bool honest)
{
    if (!FFmpegLoader().LoadedSet(ProbeLibraries) && !LoadFromProgramFolder(ProbeLibraries))
        FailChild("libraries: " + FFmpegLoader().LastErrMsg());
    TAVProbe probe;
    if (!probe.LoadFile(path)) {
        if (probe.LastErrMsg().empty() || honest)
            FailChild("the probe refused the file: " + probe.LastErrMsg());
        EndChild("refused: " + probe.LastErrMsg());
    }
    std::string text;
    probe.GetFileInfoText(text);
    if (probe.VideoStreamCount() <= 0) {
        if (honest)
            FailChild("no picture stream");
        EndChild("probed, no picture to grab");
    }
    // The effect and crop dialogs grab the first picture.
    if (!probe.DecodeNextFrame(-1)) {
        if (probe.LastErrMsg().empty() || honest)
            FailChild("no picture: " + probe.LastErrMsg());
        EndChild("no picture: " + probe.LastErrMsg());
    }
    TBitmap bitmap;
    if (!probe.AssignPictureTo(bitmap))
        FailChild("a decoded picture did not become a bitmap: " + probe.LastErrMsg());
    EndChild("grabbed " + std::to_string(bitmap.Width()) + "x" + std::to_string(bitmap.Height()));
}

void ConvertAsABatchDoes(const std::string& path, const std::string& folder, bool honest)
{
    if (!FFmpegLoader().LoadedSet(ConverterLibraries) && !LoadFromProgramFolder(ConverterLibraries))
        FailChild("libraries: " + FFmpegLoader().LastErrMsg());
    FFLogger()->SetTriggerEventInMainThread(false);
    const std::string output = folder + "/converted.mp4";
    TFFConverter converter;
    bool allDone = false;
    TTerminateInfo task;
    converter.OnTerminate = [&](TCustomFFConverter*, const TTerminateInfo& info) {
        if (info.TaskIndex < 0)
            allDone = true;
        else
            task = info;
    };
    const int index = converter.AddTask(path, nullptr);
    // A profile always names the sound's rate and channels and the pictures' rate.
    TOutputOptions options;
    options.AudioSampleRate = 44100;
    options.AudioChannels = 2;
    options.FrameRate = "29.97";
    if (index < 0 || !converter.SetOutputFile(index, output, &options)) {
        if (converter.LastErrMsg.empty() || honest)
            FailChild("the task was refused: " + converter.LastErrMsg);
        if (Exists(output))
            FailChild("a refused task left " + output);
        EndChild("refused at set-up: " + converter.LastErrMsg);
    }
    converter.StartTask(1);
    if (!PumpUntil([&] { return allDone; }, 60000))
        FailChild("the batch did not end");
    if (task.Finished)
        EndChild("converted");
    if (honest)
        FailChild("the task failed: " + task.ExceptionMsg + " / " + task.Cause);
    if (task.ExceptionMsg.empty() && task.Cause.empty())
        FailChild("the task failed without a message");
    if (Exists(output))
        FailChild("the failed task left " + output);
    EndChild("failed: " + task.ExceptionMsg + " / " + task.Cause);
}

void PreviewAndStop(const std::string& path, bool honest)
{
    if (!FFmpegLoader().LoadedSet(PlayerLibraries) && !LoadFromProgramFolder(PlayerLibraries))
        FailChild("libraries: " + FFmpegLoader().LastErrMsg());
    TFFPlayer player;
    bool ended = false;
    player.OnState = [&](TCustomPlayer*, TPlayState state) { ended |= state == psEnd; };
    if (!player.Open(path, 0, false)) {
        if (player.LastErrMsg().empty() || honest)
            FailChild("the player refused the file: " + player.LastErrMsg());
        EndChild("refused: " + player.LastErrMsg());
    }
    if (honest && player.VideoStreamIndex() < 0)
        FailChild("the pictures were not opened");
    PumpUntil([&] { return ended; }, 1500);
    const auto stopping = std::chrono::steady_clock::now();
    player.Stop(true);
    const double stopSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopping).count();
    // Stop ends the device and the threads at once (a tenth of a second or
    // so, some seconds with 8K pictures under a sanitizer); a device buffer
    // of minutes would hold it that long.
    if (stopSeconds > 5)
        FailChild("Stop took " + std::to_string(stopSeconds) + " s");
    EndChild(std::string(ended ? "played to its end" : "played") + ", stopped in " + std::to_string(stopSeconds) +
             " s");
}

class LyingFileUse : public ::testing::TestWithParam<std::tuple<std::string, TUse>> {};

TEST_P(LyingFileUse, EndsWithinBounds_FinishedOrFailedWithAMessage_LeavingNoStub)
{
    const auto& [name, use] = GetParam();
    const TLyingFile& lying = LyingFile(name);
    ExpectInBoundedChild(TChildBounds{}, [&] {
        const std::string folder = MakeScratchFolder(std::string("lying-") + lying.Name);
        const std::string path = WriteLyingFile(lying, folder);
        switch (use) {
        case TUse::Probe: ProbeAsTheWindowsDo(path, false); break;
        case TUse::Convert: ConvertAsABatchDoes(path, folder, false); break;
        case TUse::Preview: PreviewAndStop(path, false); break;
        }
    });
}

std::string UseName(TUse use)
{
    return use == TUse::Probe ? "_Probe" : use == TUse::Convert ? "_Convert" : "_Preview";
}

std::vector<std::string> LyingFileNames()
{
    std::vector<std::string> names;
    for (const TLyingFile& file : LyingFiles())
        names.push_back(file.Name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Table, LyingFileUse,
                         ::testing::Combine(::testing::ValuesIn(LyingFileNames()),
                                            ::testing::Values(TUse::Probe, TUse::Convert, TUse::Preview)),
                         [](const ::testing::TestParamInfo<LyingFileUse::ParamType>& info) {
                             return std::get<0>(info.param) + UseName(std::get<1>(info.param));
                         });

// Real sizes next to the picture bound, in files that tell the truth: each
// use finishes, and the probe grabs the picture at its size.
class RealSizeUse : public ::testing::TestWithParam<std::tuple<std::string, TUse>> {};

TEST_P(RealSizeUse, Finishes)
{
    const auto& [name, use] = GetParam();
    // Several pictures of 8K are held at once on the way, and encoding them
    // takes a while under a sanitizer.
    TChildBounds bounds;
    bounds.ResidentMB = 2048;
    bounds.Seconds = 90;
    ExpectInBoundedChild(bounds, [&] {
        const std::string folder = MakeScratchFolder("real-size-" + name);
        const std::string path = MediaPath(name);
        switch (use) {
        case TUse::Probe: ProbeAsTheWindowsDo(path, true); break;
        case TUse::Convert: ConvertAsABatchDoes(path, folder, true); break;
        case TUse::Preview: PreviewAndStop(path, true); break;
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Table, RealSizeUse,
                         ::testing::Combine(::testing::Values("real_7680x4320.avi", "real_7680x5760.avi",
                                                              "real_2160x3840.webm"),
                                            ::testing::Values(TUse::Probe, TUse::Convert, TUse::Preview)),
                         [](const ::testing::TestParamInfo<RealSizeUse::ParamType>& info) {
                             std::string name = std::get<0>(info.param);
                             for (char& c : name)
                                 if (c == '.')
                                     c = '_';
                             return name + UseName(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace tessaro::test
