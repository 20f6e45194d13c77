/*
 * Runs real conversions of generated clips through the converter fixture and checks behaviour
 * across a whole batch. At most two tasks run at once. Each task's terminate event arrives on the
 * main thread, reports finished and leaves a non-empty output. A closing event with task index -1
 * ends each batch. Events are pumped on the main thread until AllDoneSeen. Further tests cover
 * progress that never falls under libx264, a task that fails to start followed by one that
 * converts, and a stop part-way through a conversion.
 */
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "ConverterTestSupport.h"

namespace tessaro {
namespace {

using test::ConverterTest;
using test::MediaPath;
using test::PumpUntil;

// Returns -1 when stat fails, so a missing output fails the greater-than-zero check just as an
// empty one does.
int64_t SizeOf(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// The picture size of File's first video stream, 0x0 when it has none.
std::pair<int, int> VideoSizeOf(const std::string& file)
{
    AVFormatContext* ic = nullptr;
    // A file that cannot be opened reads as 0x0, the same as a file with no video.
    if (ff::avformat_open_input(&ic, file.c_str(), nullptr, nullptr) < 0)
        return {0, 0};
    std::pair<int, int> size{0, 0};
    // The loop stops at the first video stream because size.first becomes non-zero; a stream that
    // reports width 0 lets the scan go on.
    if (ff::avformat_find_stream_info(ic, nullptr) >= 0)
        for (unsigned i = 0; i < ic->nb_streams && size.first == 0; ++i)
            if (ic->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                size = {ic->streams[i]->codecpar->width, ic->streams[i]->codecpar->height};
    // Reached on every path after a successful open, including when reading the stream info fails.
    ff::avformat_close_input(&ic);
    return size;
}

// Six real conversions of the generated clips, two at a time, each in the
// component's default settings.
TEST_F(ConverterTest, SixClipsConvertTwoAtATime)
{
    // Gives the input clip and output extension for each task. The checks below look up jobs and
    // outputs by TaskIndex, which relies on AddTask numbering the tasks 0 to 5 in the order they
    // are added.
    const std::pair<const char*, const char*> jobs[] = {
        {"mpeg4_mp3.avi", ".avi"}, {"audio.wav", ".mp3"},       {"video_only.mp4", ".avi"},
        {"mpeg2_mp2.mpg", ".mpg"}, {"mpeg2_mp2.ts", ".mp4"},   {"odd_321x241.mp4", ".mp4"},
    };
    std::vector<std::string> outputs;
    int progressEvents = 0, mostRunning = 0;
    // Counts the tasks flagged Running at each progress event; the peak must stay at or below the
    // two threads given to StartTask.
    converter->OnProgress = [&](TCustomFFConverter*, PProgressInfo info) {
        EXPECT_TRUE(IsMainThread());
        EXPECT_GE(info->TaskIndex, 0);
        ++progressEvents;
        int running = 0;
        for (int i = 0; i < converter->TasksCount(); ++i)
            running += converter->Tasks.Items(i)->Running ? 1 : 0;
        mostRunning = std::max(mostRunning, running);
    };
    // Asks for frequent progress events so the running count is sampled many times during the
    // batch.
    converter->SetProgressInterval(100);
    for (auto [clip, ext] : jobs) {
        int index = converter->AddTask(MediaPath(clip), nullptr);
        ASSERT_GE(index, 0) << clip << ": " << converter->LastErrMsg;
        std::string out = scratch + "/real" + std::to_string(index) + ext;
        TOutputOptions o;
        o.Tag = index;
        ASSERT_TRUE(converter->SetOutputFile(index, out, &o)) << clip << ": " << converter->LastErrMsg;
        outputs.push_back(out);
    }
    // Once the batch has started, AddTask must throw the message checked here.
    converter->StartTask(2);
    EXPECT_EQ(test::MessageOf([&] { converter->AddTask(MediaPath("audio.wav"), nullptr); }),
              "Cannot AddTask while working.");
    // Pumps main-thread events until the batch's closing event arrives or the limit passes.
    ASSERT_TRUE(PumpUntil([&] { return AllDoneSeen(); }, 120000));
    // Nothing further arrives: Stop returns once every event raised so far is delivered.
    converter->Stop(true);
    auto events = Terminates();
    // Seven events are expected: one for each of the six tasks and a closing one with index -1
    // last.
    ASSERT_EQ(events.size(), 7u);
    EXPECT_LE(mostRunning, 2);
    for (size_t i = 0; i < 6; ++i) {
        const auto& info = events[i].Info;
        EXPECT_TRUE(events[i].OnMainThread);
        ASSERT_GE(info.TaskIndex, 0);
        // jobs[TaskIndex] names the clip in a failure message.
        EXPECT_TRUE(info.Finished) << jobs[info.TaskIndex].first << ": " << info.ExceptionMsg;
        EXPECT_FALSE(info.Exception) << info.ExceptionMsg;
        EXPECT_GT(SizeOf(outputs[info.TaskIndex]), 0) << outputs[info.TaskIndex];
    }
    EXPECT_EQ(events.back().Info.TaskIndex, -1);
    EXPECT_TRUE(events.back().OnMainThread);
    EXPECT_GT(progressEvents, 0);
    // The odd picture at the even size below: sub-sampled chroma needs whole samples.
    EXPECT_EQ(VideoSizeOf(outputs[5]), std::make_pair(320, 240));

    // A new batch after ClearTasks.
    converter->ClearTasks();
    // terminates is cleared by hand after ClearTasks so the second batch's event count starts at
    // zero.
    terminates.clear();
    // After ClearTasks the single new task must get index 0 again.
    ASSERT_EQ(AddConvertibleTask(), 0);
    converter->StartTask(2);
    ASSERT_TRUE(PumpUntil([&] { return AllDoneSeen(); }, 60000));
    // Two events are expected: the single task and the closing one.
    ASSERT_EQ(Terminates().size(), 2u);
    EXPECT_TRUE(Terminates()[0].Info.Finished) << Terminates()[0].Info.ExceptionMsg;
}

// Two libx264 tasks at once: each task's time only rises (the encoder holds
// its first pictures while the sound is written) and its quality stays in range.
TEST_F(ConverterTest, ProgressOfEachTaskNeverFallsInATwoThreadBatch)
{
    // Keeps CurrentDuration readings in arrival order for each TaskIndex, so the two tasks'
    // sequences are checked separately.
    std::map<int, std::vector<int64_t>> durations;
    std::vector<float> qualities;
    converter->OnProgress = [&](TCustomFFConverter*, PProgressInfo info) {
        durations[info->TaskIndex].push_back(info->CurrentDuration);
        qualities.push_back(info->Quality);
    };
    converter->SetProgressInterval(100);
    for (int i = 0; i < 2; ++i) {
        int index = converter->AddTask(MediaPath("h264_aac.mp4"), nullptr);
        ASSERT_EQ(index, i) << converter->LastErrMsg;
        TOutputOptions o;
        o.VideoCodec = "libx264";
        o.ExtOptions = "rc-lookahead=10";
        ASSERT_TRUE(converter->SetOutputFile(index, scratch + "/x264_" + std::to_string(i) + ".mp4", &o))
            << converter->LastErrMsg;
    }
    converter->StartTask(2);
    ASSERT_TRUE(PumpUntil([&] { return AllDoneSeen(); }, 120000));
    auto events = Terminates();
    ASSERT_EQ(events.size(), 3u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(events[i].Info.Finished) << events[i].Info.ExceptionMsg;
    // Both task indexes must appear among the progress events.
    ASSERT_EQ(durations.size(), 2u);
    for (auto& [task, figures] : durations) {
        SCOPED_TRACE(task);
        // Equal neighbours pass: a task's time may stand still but must never go back.
        for (size_t i = 1; i < figures.size(); ++i)
            EXPECT_GE(figures[i], figures[i - 1]) << i;
    }
    for (float q : qualities) {
        EXPECT_GE(q, -1.0f);
        EXPECT_LE(q, 100.0f);
    }
}

// A task that cannot start reports it; the next one still converts.
TEST_F(ConverterTest, TaskWithoutOutputThenARealConversion)
{
    // Task 0 gets no output file, so it ends with the message checked below; task 1 has an output
    // and must still convert.
    ASSERT_EQ(converter->AddTask(MediaPath("audio.wav"), nullptr), 0);
    ASSERT_EQ(converter->AddTask(MediaPath("mpeg4_mp3.avi"), nullptr), 1);
    const std::string out = scratch + "/after_failure.avi";
    ASSERT_TRUE(converter->SetOutputFile(1, out, nullptr)) << converter->LastErrMsg;
    converter->StartTask(1);
    ASSERT_TRUE(PumpUntil([&] { return AllDoneSeen(); }, 60000));
    auto events = Terminates();
    // Three events are expected: the failed task, the converted one and the closing one.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].Info.ExceptionMsg, "At least one output file must be specified");
    EXPECT_TRUE(events[1].Info.Finished) << events[1].Info.ExceptionMsg;
    EXPECT_GT(SizeOf(out), 0);
}

// Stop during a real conversion: the running and the unstarted tasks end unfinished.
TEST_F(ConverterTest, StopDuringRealConversions)
{
    // Three tasks on one thread: one runs while the others wait.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(AddConvertibleTask("h264_aac.mp4", ".mp4"), i);
    bool progressed = false;
    converter->OnProgress = [&](TCustomFFConverter*, PProgressInfo) { progressed = true; };
    converter->SetProgressInterval(100);
    converter->StartTask(1);
    // The stop is sent only once progress shows that a conversion is really under way.
    ASSERT_TRUE(PumpUntil([&] { return progressed; }, 30000));
    converter->Stop(true);
    ASSERT_TRUE(PumpUntil([&] { return AllDoneSeen(); }));
    auto events = Terminates();
    // The index checks below rely on terminate events arriving in task order, with the closing -1
    // event fourth.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].Info.TaskIndex, 1);
    EXPECT_FALSE(events[1].Info.Finished);
    EXPECT_FALSE(events[2].Info.Finished);
    EXPECT_FALSE(events[1].Info.Exception);
    EXPECT_EQ(events[3].Info.TaskIndex, -1);
}

}  // namespace
}  // namespace tessaro
