/*
 * Tests the loader returned by FFmpegLoader(), which every test here reuses, so each test sets its
 * library path before loading and may find libraries still loaded from an earlier one. The tests
 * cover which libraries each named set holds, loading a set in index order and undoing that call's
 * own loads when one fails, how the library folder enters LD_LIBRARY_PATH, and how the ff::
 * function pointers are bound on load and cleared on unload. They also cover what happens after
 * libavutil loads: the logger is installed and single allocations are capped. A last test checks
 * the floating-point environment that the loader sets up for every thread. Helpers build scratch
 * folders of links to the real libraries, with chosen files replaced by text, so that dlopen finds
 * a file but cannot load it.
 */
#include "engine/loader/FFmpegLoader.h"

#include <dlfcn.h>
#include <fenv.h>
#include <fpu_control.h>
#include <unistd.h>

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestExports.h"
#include "TestMedia.h"
#include "engine/io/UnicodeIO.h"
#include "engine/logger/FFLogger.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Thread.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;

std::string Cwd()
{
    return fs::current_path().string();
}

std::string EnvOrEmpty(const char* name)
{
    const char* value = std::getenv(name);
    // getenv gives null for an unset variable, so unset and empty both compare as "".
    return value ? value : "";
}

// A folder of links to the real libraries, where the named ones are text files instead.
std::string FolderWithTextFiles(const std::set<std::string>& textFiles)
{
    std::string folder = test::MakeScratchFolder("libs");
    for (int i = 0; i < ff::LibraryCount; ++i) {
        // Names come from the loader itself, so the folder holds exactly the file names the loader
        // will look for.
        std::string name = FFmpegLoader().LibraryFileName(i);
        if (textFiles.count(name)) {
            std::ofstream(folder + "/" + name) << "not a library\n";
        } else {
            // Every library that is not replaced still resolves to the real file, so only the
            // named ones fail.
            fs::create_symlink(test::LibAVPath() + "/" + name, folder + "/" + name);
        }
    }
    return folder;
}

std::string DlopenErrorOf(const std::string& path)
{
    // Loading the same text file directly gives dlopen's own message, so the loader's error text
    // can be compared word for word.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW);
    EXPECT_EQ(handle, nullptr);
    const char* error = ::dlerror();
    return error ? error : "";
}

// Holds one reference to each library for the whole program, so that a test's
// Unload never unmaps them: their dependencies' start-up allocations would
// then be reported as leaks by the sanitizer builds.
class TKeepLibrariesMapped : public ::testing::Environment {
public:
    void SetUp() override
    {
        for (int i = 0; i < ff::LibraryCount; ++i) {
            // libSDL2 is left out here, so only the loader's own loads ever map it.
            if (i != ff::libSDL2)
                ::dlopen((test::LibAVPath() + "/" + FFmpegLoader().LibraryFileName(i)).c_str(), RTLD_NOW);
        }
    }
};
// The pointer is kept only so that registration runs during static initialization, before the
// tests start.
const auto* const g_keepLibrariesMapped = ::testing::AddGlobalTestEnvironment(new TKeepLibrariesMapped);

TEST(FFmpegLoader, Sets)
{
    for (int i : {ff::libAvcodec, ff::libAvfilter, ff::libAvformat, ff::libAvutil, ff::libSwscale,
                  ff::libSwresample, ff::libC})
        EXPECT_TRUE(ConverterLibraries.Contains(i)) << i;
    EXPECT_FALSE(ConverterLibraries.Contains(ff::libAvdevice));
    EXPECT_FALSE(ConverterLibraries.Contains(ff::libSDL2));
    EXPECT_FALSE(ProbeLibraries.Contains(ff::libAvfilter));
    EXPECT_FALSE(ProbeLibraries.Contains(ff::libSwresample));
    EXPECT_TRUE(PlayerLibraries.Contains(ff::libSDL2));
    EXPECT_FALSE(PlayerLibraries.Contains(ff::libAvdevice));
    // An empty set is a broken precondition for loading and for querying alike, reported as
    // EAssertionFailed rather than as false.
    EXPECT_THROW(FFmpegLoader().LoadSet(TLibrarySet{}), EAssertionFailed);
    EXPECT_THROW(FFmpegLoader().LoadedSet(TLibrarySet{}), EAssertionFailed);
}

TEST(FFmpegLoader, ConverterSetFromLibAV_KeepsDirectoryAndAddsFolderOnce)
{
    ::setenv("LD_LIBRARY_PATH", "/opt/other", 1);
    // Loading must not change the working directory, so it is sampled before each LoadSet and
    // compared after it.
    const std::string cwd = Cwd();
    TFFmpegLoader& loader = FFmpegLoader();
    loader.SetLibraryPath(test::LibAVPath());

    ASSERT_TRUE(loader.LoadSet(ConverterLibraries)) << loader.LastErrMsg();
    EXPECT_EQ(Cwd(), cwd);
    // The folder, written with a trailing slash, goes in front of what was already there:
    // "/opt/other" becomes "<LibAV>/:/opt/other".
    EXPECT_EQ(EnvOrEmpty("LD_LIBRARY_PATH"), test::LibAVPath() + "/:/opt/other");
    EXPECT_TRUE(loader.LoadedSet(ConverterLibraries));
    EXPECT_FALSE(loader.Loaded(ff::libAvdevice));
    EXPECT_FALSE(loader.Loaded(ff::libSDL2));
    // The bits above 16 of a version number hold the major version, which has to match the
    // ".so.59" and ".so.4" files that were loaded.
    EXPECT_EQ(testff::avcodec_version() >> 16, 59u);
    EXPECT_EQ(testff::swresample_version() >> 16, 4u);
    // SDL2 is not in the converter set, so its functions stay unbound.
    EXPECT_EQ(ff::SDL_Init, nullptr);
    EXPECT_TRUE(UnicodeIOReady());

    // Loading the same set again must keep the existing handle and must not add the folder a
    // second time.
    void* avcodecHandle = loader.Status(ff::libAvcodec).Handle;
    ASSERT_TRUE(loader.LoadSet(ConverterLibraries));
    EXPECT_EQ(EnvOrEmpty("LD_LIBRARY_PATH"), test::LibAVPath() + "/:/opt/other");
    EXPECT_EQ(loader.Status(ff::libAvcodec).Handle, avcodecHandle);
    EXPECT_EQ(Cwd(), cwd);
}

TEST(FFmpegLoader, OneAvutilInstanceAfterLoading)
{
    FFmpegLoader().SetLibraryPath(test::LibAVPath());
    ASSERT_TRUE(FFmpegLoader().LoadSet(PlayerLibraries)) << FFmpegLoader().LastErrMsg();
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> paths;
    std::string line;
    while (std::getline(maps, line)) {
        auto slash = line.find('/');
        // Each mapped file's path starts at the first '/' of its maps line; two distinct libavutil
        // paths would mean a dependency pulled in a second copy from another file.
        if (slash != std::string::npos && line.find("libavutil") != std::string::npos)
            paths.insert(line.substr(slash));
    }
    EXPECT_EQ(paths.size(), 1u);
}

// An element matches only as a whole and case-sensitively; a trailing slash does not count, so
// "/app/LibAV" already holds "/app/LibAV/". Empty elements are dropped: ":/usr/lib:" gives
// "/app/LibAV/:/usr/lib", and "::" gives just the folder.
TEST(LibrarySearchPathWith, OneWholeElementNeverEmpty)
{
    struct Case {
        const char* current;
        const char* folder;
        const char* expected;
    } cases[] = {
        {"", "/app/LibAV/", "/app/LibAV/"},
        {"/usr/lib", "/app/LibAV/", "/app/LibAV/:/usr/lib"},
        {"/usr/lib:/app/LibAV/", "/app/LibAV/", "/usr/lib:/app/LibAV/"},
        {"/usr/lib:/app/LibAV", "/app/LibAV/", "/usr/lib:/app/LibAV"},
        // A longer element that merely contains the folder is another folder.
        {"/app/LibAV/old", "/app/LibAV/", "/app/LibAV/:/app/LibAV/old"},
        {"/APP/LIBAV/", "/app/LibAV/", "/app/LibAV/:/APP/LIBAV/"},
        {":/usr/lib:", "/app/LibAV/", "/app/LibAV/:/usr/lib"},
        {"::", "/app/LibAV/", "/app/LibAV/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LibrarySearchPathWith(c.current, c.folder), c.expected) << '"' << c.current << '"';
}

TEST(FFmpegLoader, TextFileAsLibrary_FailsAndEarlierSetStaysLoaded)
{
    TFFmpegLoader& loader = FFmpegLoader();
    loader.SetLibraryPath(test::LibAVPath());
    ASSERT_TRUE(loader.LoadSet(ConverterLibraries)) << loader.LastErrMsg();
    // libswscale is unloaded so that the probe set has to load it again, this time from the folder
    // where it is a text file.
    loader.Unload(ff::libSwscale);

    const std::string folder = FolderWithTextFiles({"libswscale.so.6"});
    loader.SetLibraryPath(folder);
    EXPECT_FALSE(loader.LoadSet(ProbeLibraries));
    const std::string path = folder + "/libswscale.so.6";
    EXPECT_EQ(loader.LastErrMsg(), "Load library " + path + " error: " + DlopenErrorOf(path));
    // Libraries loaded before the failing call stay loaded and keep their bound functions; only
    // libswscale remains unloaded with null pointers.
    for (int i : {ff::libAvcodec, ff::libAvformat, ff::libAvutil, ff::libC})
        EXPECT_TRUE(loader.Loaded(i)) << i;
    EXPECT_NE(ff::avformat_open_input, nullptr);
    EXPECT_FALSE(loader.Loaded(ff::libSwscale));
    EXPECT_EQ(ff::sws_scale, nullptr);
}

// The first failure names the lowest index, and what the call loaded is unloaded.
TEST(FFmpegLoader, LoadsInIndexOrderAndUndoesItsOwnLoads)
{
    // Each case breaks two libraries, and the one expected in the message is the one loaded first.
    // This fixes the order: avcodec before avformat, avfilter before libC, swscale before
    // swresample.
    struct Case {
        std::set<std::string> textFiles;
        const char* failing;
    } cases[] = {
        {{"libavcodec.so.59", "libavformat.so.59"}, "libavcodec.so.59"},
        {{"libavfilter.so.8", "libc.so.6"}, "libavfilter.so.8"},
        {{"libswresample.so.4", "libswscale.so.6"}, "libswscale.so.6"},
    };
    TFFmpegLoader& loader = FFmpegLoader();
    for (const Case& c : cases) {
        const std::string folder = FolderWithTextFiles(c.textFiles);
        loader.SetLibraryPath(folder);
        EXPECT_FALSE(loader.LoadSet(ConverterLibraries));
        // rfind with position 0 tests whether the text starts with the prefix; dlopen's wording
        // after it is not compared.
        EXPECT_EQ(loader.LastErrMsg().rfind("Load library " + folder + "/" + c.failing + " error: ", 0), 0u)
            << loader.LastErrMsg();
        // Every library is checked, not only the set's, so anything the failing call had loaded
        // must have been unloaded again.
        for (int i = 0; i < ff::LibraryCount; ++i)
            EXPECT_FALSE(loader.Loaded(i)) << c.failing << " " << i;
    }
    // A library loaded before the call stays loaded after a later failure.
    loader.SetLibraryPath(test::LibAVPath());
    // libavformat is loaded by its own call, so the failing LoadSet below must leave it loaded
    // while undoing avcodec and avfilter, which it loaded itself.
    ASSERT_TRUE(loader.Load(ff::libAvformat));
    loader.SetLibraryPath(FolderWithTextFiles({"libswscale.so.6"}));
    EXPECT_FALSE(loader.LoadSet(ConverterLibraries));
    EXPECT_TRUE(loader.Loaded(ff::libAvformat));
    EXPECT_FALSE(loader.Loaded(ff::libAvcodec));
    EXPECT_FALSE(loader.Loaded(ff::libAvfilter));
}

TEST(FFmpegLoader, MissingExport_ReportsItAndUnloads)
{
    // The folder comes from the environment, and the assertion stops the test if it is unset or
    // lacks the fake library.
    const std::string fakeFolder = EnvOrEmpty("TESSARO_FAKE_LIB_DIR");
    ASSERT_TRUE(fs::exists(fakeFolder + "/libSDL2-2.0.so.0")) << fakeFolder;
    TFFmpegLoader& loader = FFmpegLoader();
    loader.SetLibraryPath(fakeFolder);
    EXPECT_FALSE(loader.Load(ff::libSDL2));
    // The fake exports SDL_Init alone, so binding stops at SDL_GetError. Binding is all-or-none:
    // the handle is released and SDL_Init stays null even though the fake has it.
    EXPECT_EQ(loader.LastErrMsg().rfind("Load function SDL_GetError@libSDL2-2.0.so.0 error: ", 0), 0u)
        << loader.LastErrMsg();
    EXPECT_EQ(loader.Status(ff::libSDL2).Handle, nullptr);
    EXPECT_FALSE(loader.Status(ff::libSDL2).Bound);
    EXPECT_EQ(ff::SDL_Init, nullptr);
}

TEST(FFmpegLoader, FolderWithoutTheFile_FallsBackToSystemSearch)
{
    const std::string folder = test::MakeScratchFolder("empty");
    // A folder of the library's name is not the library.
    fs::create_directory(folder + "/libavutil.so.57");
    // No file was taken from the folder, so the search path must come out unchanged.
    const std::string before = EnvOrEmpty("LD_LIBRARY_PATH");
    TFFmpegLoader& loader = FFmpegLoader();
    loader.SetLibraryPath(folder);
    EXPECT_TRUE(loader.Load(ff::libAvutil)) << loader.LastErrMsg();
    EXPECT_TRUE(loader.Load(ff::libSwscale)) << loader.LastErrMsg();
    EXPECT_EQ(EnvOrEmpty("LD_LIBRARY_PATH"), before);
    // The fallback's libavutil is bound like any other.
    EXPECT_NE(ff::av_log_set_callback, nullptr);
}

TEST(FFmpegLoader, UnloadEmptiesTheTable)
{
    TFFmpegLoader& loader = FFmpegLoader();
    loader.SetLibraryPath(test::LibAVPath());
    ASSERT_TRUE(loader.LoadSet(ProbeLibraries));
    loader.UnloadSet(ProbeLibraries);
    EXPECT_FALSE(loader.LoadedSet(ProbeLibraries));
    // Unloading clears the libC entries too, not only the FFmpeg ones.
    EXPECT_EQ(ff::avcodec_open2, nullptr);
    EXPECT_EQ(ff::fopen, nullptr);
    // The C run-time is still the process's: loading again works.
    EXPECT_TRUE(loader.LoadSet(ProbeLibraries)) << loader.LastErrMsg();
    char text[16];
    testff::snprintf(text, sizeof text, "%d", 42);
    EXPECT_STREQ(text, "42");
}

TEST(FFmpegLoader, AvutilLoadInstallsTheLogger)
{
    std::vector<std::string> lines;
    FFLogger()->SetTriggerEventInMainThread(false);
    // With delivery off the main thread, OnLog runs inside av_log itself, so lines are filled
    // before the next check.
    FFLogger()->OnLog = [&](const void*, uint32_t, TLogLevel, const std::string& msg) { lines.push_back(msg); };
    TFFmpegLoader& loader = FFmpegLoader();
    loader.SetLibraryPath(test::LibAVPath());

    loader.InstallLogger = false;
    ASSERT_TRUE(loader.Load(ff::libAvutil));
    ff::av_log(nullptr, AV_LOG_ERROR, "before\n");
    EXPECT_TRUE(lines.empty());

    // Loading again re-runs the follow-up.
    loader.InstallLogger = true;
    // Loading an already loaded libavutil runs the follow-up again, and now installs the logger.
    ASSERT_TRUE(loader.Load(ff::libAvutil));
    ff::av_log(nullptr, AV_LOG_ERROR, "after\n");
    // The trailing newline ends the line and is not part of the message.
    EXPECT_EQ(lines, std::vector<std::string>{"after"});
    FFLogger()->OnLog = nullptr;
}

// A header that asks the library for gigabytes gets nothing; what real
// files need (the largest decoded picture in 16-bit 4:4:4 with alpha) fits.
TEST(FFmpegLoader, AvutilLoadBoundsOneAllocation)
{
    TFFmpegLoader& loader = FFmpegLoader();
    loader.SetLibraryPath(test::LibAVPath());
    ASSERT_TRUE(loader.Load(ff::libAvutil)) << loader.LastErrMsg();
    // One byte over the cap must fail; av_free on null does nothing.
    void* lie = ff::av_malloc(MaxOneAllocation + 1);
    EXPECT_EQ(lie, nullptr);
    ff::av_free(lie);
    // 8192 × 8192 pixels × 4 channels × 2 bytes = 536,870,912 bytes (512 MiB), which must stay
    // within the cap.
    void* picture = ff::av_malloc(size_t{8192} * 8192 * 8);
    EXPECT_NE(picture, nullptr);
    ff::av_free(picture);
}

double Divide(double a, double b)
{
    // volatile keeps the division from being folded at compile time, so it runs under the
    // environment actually in force.
    volatile double x = a;
    volatile double y = b;
    return x / y;
}

// What a thread finds in force: the trapping exceptions, the rounding and,
// on x86, the x87 control word.
struct TFloatState {
    int Traps = -1;
    int Rounding = -1;
    unsigned X87 = 0;
};

TFloatState CurrentFloatState()
{
    TFloatState state;
    // fegetexcept (a GNU extension) returns the set of enabled traps, so 0 means none.
    state.Traps = ::fegetexcept();
    state.Rounding = std::fegetround();
#if defined(__x86_64__) || defined(__i386__)
    fpu_control_t word = 0;
    _FPU_GETCW(word);
    state.X87 = word;
#endif
    return state;
}

class TDivideThread : public TThread {
public:
    TDivideThread() : TThread(true) {}
    double Result = 0;
    double Invalid = 0;
    TFloatState State;

protected:
    void Execute() override
    {
        // The state is read first, before the thread does any floating-point work.
        State = CurrentFloatState();
        // With the creator's traps in force these would end the process.
        if (State.Traps != 0)
            return;
        Result = Divide(1.0, 0.0);
        Invalid = Divide(0.0, 0.0);
    }
};

TEST(FloatEnvironment, LoaderSetsItAndEveryThreadStartsWithIt)
{
    // Called only to make sure the loader exists and has set the environment.
    FFmpegLoader();
    const TFloatState main = CurrentFloatState();
    EXPECT_EQ(main.Traps, 0);
    EXPECT_EQ(main.Rounding, FE_TONEAREST);
#if defined(__x86_64__) || defined(__i386__)
    // The loader's word 133F (all masked, 64-bit precision, round to nearest)
    // differs from the system's 037F in the 0x1000 bit; 0x40 always reads 1.
    EXPECT_EQ(main.X87 & 0x1F3F, 0x133Fu) << std::hex << main.X87;
#endif
    // With no traps enabled, these give infinity and NaN instead of raising SIGFPE.
    EXPECT_TRUE(std::isinf(Divide(1.0, 0.0)));
    EXPECT_TRUE(std::isnan(Divide(0.0, 0.0)));

    // A thread inherits its creator's environment. The masks are the C
    // library's default anyway, so the creator traps and rounds upward here
    // (no floating-point work until it is restored), and the new thread must
    // still start with the loader's environment.
    std::fenv_t saved;
    // The creator's environment is saved and restored around the thread's run, so the changes
    // below do not leak into later tests.
    std::fegetenv(&saved);
    std::fesetround(FE_UPWARD);
    ::feenableexcept(FE_DIVBYZERO | FE_INVALID);
    TDivideThread thread;
    thread.Start();
    thread.WaitFor();
    std::fesetenv(&saved);
    // A null FatalException means the thread ran to its end without dying on a trap.
    EXPECT_EQ(thread.FatalException(), nullptr);
    EXPECT_EQ(thread.State.Traps, 0);
    EXPECT_EQ(thread.State.Rounding, FE_TONEAREST);
    EXPECT_TRUE(std::isinf(thread.Result));
    EXPECT_TRUE(std::isnan(thread.Invalid));
}

}  // namespace
}  // namespace tessaro
