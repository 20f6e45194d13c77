// A 10 s 1280x720 25 fps H.264+AAC clip converted from the main window with
// the default profile, once with all twelve picture effects on (Old Film with
// five scratch lines and the shipped overlay) and once with none, the two
// taking turns. Prints the median wall time of each and their ratio (goal:
// the effects at most 1.5 times the plain conversion). An argument N gives
// the number of rounds (default 3). The clip is made once and kept under
// build/bench/media.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ScratchProgramFolder.h"
#include "TestExports.h"
#include "TestMedia.h"
#include "app/Form1.h"
#include "rules/panel/PanelValues.h"
#include "rules/profiles/Profiles.h"
#include "rules/tasks/TaskGlobals.h"
#include "editing/effects/OldFilmLines.h"
#include "engine/codec/FFmpegPtr.h"
#include "engine/loader/FFmpegLoader.h"
#include "forms/Form_Convert.h"
#include "forms/Form_Preferences.h"
#include "platform/core/ProgramFolder.h"
#include "platform/core/Random.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/UiScript.h"

namespace fs = std::filesystem;
using namespace tessaro;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSeconds = 10, kWidth = 1280, kHeight = 720, kFps = 25, kSampleRate = 48000;

bool Check(int result, const char* what)
{
    if (result < 0)
        std::fprintf(stderr, "%s failed: %s\n", what, ff::ErrorText(result).c_str());
    return result >= 0;
}

// A moving gradient with a sweeping bar, and a 440 Hz tone.
bool MakeSource(const std::string& path)
{
    AVFormatContext* oc = nullptr;
    if (!Check(testff::avformat_alloc_output_context2(&oc, nullptr, "mp4", path.c_str()), "output"))
        return false;
    AVFormatContextOutputPtr owner(oc);
    const AVCodec* vcodec = ff::avcodec_find_encoder_by_name("libx264");
    const AVCodec* acodec = ff::avcodec_find_encoder_by_name("aac");
    if (!vcodec || !acodec)
        return false;
    AVCodecContextPtr venc(ff::avcodec_alloc_context3(vcodec));
    venc->width = kWidth;
    venc->height = kHeight;
    venc->pix_fmt = AV_PIX_FMT_YUV420P;
    venc->time_base = {1, kFps};
    venc->framerate = {kFps, 1};
    venc->gop_size = 50;
    venc->bit_rate = 5000000;
    venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* vopts = nullptr;
    ff::av_dict_set(&vopts, "preset", "veryfast", 0);
    int result = ff::avcodec_open2(venc.get(), vcodec, &vopts);
    ff::av_dict_free(&vopts);
    if (!Check(result, "video encoder"))
        return false;
    AVCodecContextPtr aenc(ff::avcodec_alloc_context3(acodec));
    aenc->sample_rate = kSampleRate;
    aenc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    ff::av_channel_layout_default(&aenc->ch_layout, 2);
    aenc->bit_rate = 128000;
    aenc->time_base = {1, kSampleRate};
    aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (!Check(ff::avcodec_open2(aenc.get(), acodec, nullptr), "audio encoder"))
        return false;
    AVStream* vst = ff::avformat_new_stream(oc, nullptr);
    AVStream* ast = ff::avformat_new_stream(oc, nullptr);
    ff::avcodec_parameters_from_context(vst->codecpar, venc.get());
    ff::avcodec_parameters_from_context(ast->codecpar, aenc.get());
    vst->time_base = venc->time_base;
    ast->time_base = aenc->time_base;
    if (!Check(testff::avio_open2(&oc->pb, path.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr), "open") ||
        !Check(ff::avformat_write_header(oc, nullptr), "header"))
        return false;
    AVPacketPtr packet(ff::av_packet_alloc());
    auto drain = [&](AVCodecContext* enc, AVStream* st) {
        while (ff::avcodec_receive_packet(enc, packet.get()) >= 0) {
            ff::av_packet_rescale_ts(packet.get(), enc->time_base, st->time_base);
            packet->stream_index = st->index;
            ff::av_interleaved_write_frame(oc, packet.get());
        }
    };
    AVFramePtr picture(ff::av_frame_alloc());
    AVFramePtr sound(ff::av_frame_alloc());
    int64_t samples = 0;
    for (int i = 0; i < kSeconds * kFps; ++i) {
        ff::av_frame_unref(picture.get());
        picture->width = kWidth;
        picture->height = kHeight;
        picture->format = AV_PIX_FMT_YUV420P;
        ff::av_frame_get_buffer(picture.get(), 0);
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = picture->data[0] + y * picture->linesize[0];
            for (int x = 0; x < kWidth; ++x)
                row[x] = static_cast<uint8_t>(x + y + i * 3 + ((x / 40 + i) % 48 == 0 ? 120 : 0));
        }
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < kHeight / 2; ++y)
                std::memset(picture->data[p] + y * picture->linesize[p], (p * 60 + y + i) & 0xFF, kWidth / 2);
        picture->pts = i;
        ff::avcodec_send_frame(venc.get(), picture.get());
        drain(venc.get(), vst);
        while (samples * kFps < static_cast<int64_t>(i + 1) * kSampleRate) {
            ff::av_frame_unref(sound.get());
            sound->nb_samples = aenc->frame_size;
            sound->format = AV_SAMPLE_FMT_FLTP;
            sound->sample_rate = kSampleRate;
            ff::av_channel_layout_default(&sound->ch_layout, 2);
            ff::av_frame_get_buffer(sound.get(), 0);
            for (int c = 0; c < 2; ++c) {
                auto* data = reinterpret_cast<float*>(sound->data[c]);
                for (int s = 0; s < sound->nb_samples; ++s)
                    data[s] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 440.0 * (samples + s) / kSampleRate));
            }
            sound->pts = samples;
            samples += sound->nb_samples;
            ff::avcodec_send_frame(aenc.get(), sound.get());
            drain(aenc.get(), ast);
        }
    }
    ff::avcodec_send_frame(venc.get(), nullptr);
    drain(venc.get(), vst);
    ff::avcodec_send_frame(aenc.get(), nullptr);
    drain(aenc.get(), ast);
    ff::av_write_trailer(oc);
    ff::avio_closep(&oc->pb);
    return true;
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void EmptyFolder(const std::string& folder)
{
    for (const auto& entry : fs::directory_iterator(folder))
        fs::remove_all(entry.path());
}

void SetEffects(TTree& task, bool on)
{
    task.HasEffect = on;
    task.EffectWholeFrame = true;
    const int scale = on ? 1 : 0;
    task.Brightness = 20 * scale, task.Mosaic = 4 * scale, task.Contrast = 30 * scale;
    task.Saturation = 40 * scale, task.Blur = 2 * scale, task.Sharpen = 2 * scale, task.Emboss = 1 * scale;
    task.Noise = 40 * scale, task.OldFilm = 20 * scale, task.Red = 10 * scale, task.Green = -10 * scale;
    task.Blue = 5 * scale;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    TApplication app(argc, argv);
    test::TScratchProgramFolder programFolder("bench_effects_conversion", {.OnBuildDisk = true});
    const std::string folder = programFolder.Path();
    fs::create_directories(folder + "data");
    fs::copy_file(test::BinPath() + "/data/oldfilm.dat", folder + "data/oldfilm.dat");

    FFmpegLoader().SetLibraryPath(test::LibAVPath());
    if (!FFmpegLoader().LoadSet(ConverterLibraries)) {
        std::fprintf(stderr, "bench_effects_conversion: %s\n", FFmpegLoader().LastErrMsg().c_str());
        return 1;
    }
    const std::string media = std::string(TESSARO_BENCH_MEDIA_DIR);
    fs::create_directories(media);
    const std::string source = media + "/source_720p25_10s.mp4";
    if (!fs::exists(source)) {
        std::printf("generating %s ...\n", source.c_str());
        std::fflush(stdout);
        if (!MakeSource(source + ".part"))
            return 1;
        fs::rename(source + ".part", source);
    }

    {
        TUiScript script;
        auto form = std::make_unique<TForm1>();
        Form_Convert = new TForm_Convert;
        Form_Preferences = new TForm_Preferences;
        Form_Preferences->Sound_complete->setChecked(false);
        Form_Preferences->ComboBox1->setCurrentIndex(1);  // Exit closes the progress window
        script.ExpectPrompt(TPromptKind::pkOpenFiles, {source});
        form->ZofButton_addClick(form->ZofButton_add);
        TTree& task = form->Tree1->RootAt(0)->Data;
        const int32_t profile = DefaultProfile;
        CopyProfileIntoTask(task, profile, Profiles[static_cast<size_t>(profile)]);
        script.OnModal("Form_Convert", [](TForm&) { return mrNone; });
        // As the effect dialog leaves them for Old Film 20: 20 div 5 + 1 lines.
        RandSeed(3);
        OldFilmLines->clear();
        for (int i = 0; i < 5; ++i)
            OldFilmLines->emplace_back(new TOLDLine(Random(kWidth), 10 + Random(90), (Random(10) - 5) / 5.0, 0));

        std::vector<double> with, without, withCpu, withoutCpu;
        for (int round = 0; round < rounds; ++round)
            // Take turns, so that a change of the machine's load hits both.
            for (int k = 0; k < 2; ++k) {
                const bool effects = (round + k) % 2 == 0;
                EmptyFolder(folder + "Output");
                SetEffects(task, effects);
                task.State = kStateReady;
                const Clock::time_point start = Clock::now();
                const double cpuStart = CpuSeconds();
                form->ZofButton_RUNClick(form->ZofButton_RUN);
                const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                (effects ? withCpu : withoutCpu).push_back(CpuSeconds() - cpuStart);
                form->Timer_close->stop();
                if (task.State != kStateDone) {
                    std::fprintf(stderr, "bench_effects_conversion: the conversion did not finish\n");
                    return 1;
                }
                (effects ? with : without).push_back(seconds);
            }
        const double w = Median(with), n = Median(without);
        std::printf("bench_effects_conversion: %d s %dx%d %d fps H.264+AAC to \"%s\", median of %d\n", kSeconds,
                    kWidth, kHeight, kFps, Profiles[static_cast<size_t>(profile)].Name.c_str(), rounds);
        std::printf("  no effects               %7.2f s (%.1f frames/s), CPU %.2f s\n", n, kSeconds * kFps / n,
                    Median(withoutCpu));
        std::printf("  all twelve with Old Film %7.2f s (%.1f frames/s), CPU %.2f s\n", w, kSeconds * kFps / w,
                    Median(withCpu));
        std::printf("  with / without           %7.2f (goal: at most 1.5)\n", w / n);
        delete Form_Preferences;
        Form_Preferences = nullptr;
        delete Form_Convert;
        Form_Convert = nullptr;
        form.reset();
    }
    ClearProfiles();
    return 0;
}
