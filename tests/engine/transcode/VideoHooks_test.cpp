/*
 * Tests the video hook chain. AddVideoHook loads a plug-in library by absolute path, configures it
 * with the remaining arguments and appends it to the chain; ProcessVideoHooks runs each entry on a
 * picture; ReleaseVideoHooks calls each entry's Release in chain order and empties the chain. The
 * plug-ins are the small C libraries under plugins, found through the TESSARO_HOOK_DIR environment
 * variable. The fixture releases whatever chain a test leaves behind, and ConfigureCallsOf reads a
 * counter exported by a library that is already loaded.
 */
#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "engine/transcode/VideoHooks.h"

namespace tessaro {
namespace {

using test::MessageOf;

std::string HookPath(const std::string& name)
{
    // Falls back to the current directory when the variable is unset, which yields a relative "./"
    // path.
    const char* dir = std::getenv("TESSARO_HOOK_DIR");
    return std::string(dir ? dir : ".") + "/" + name + ".so";
}

int Add(TVideoHook*& chain, std::vector<std::string> args)
{
    // argv points into the strings of args, so args must stay alive until AddVideoHook returns; a
    // null entry ends the list, as with a C main's argv.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // argc counts only the real arguments, not the null at the end.
    return AddVideoHook(chain, static_cast<int>(args.size()), argv.data());
}

int ConfigureCallsOf(const std::string& path)
{
    // RTLD_NOLOAD returns a handle only if the library is already loaded, so this reads the
    // counter of the copy the chain uses and never loads another; -1 means not loaded or no
    // ConfigureCalls symbol.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return -1;
    auto calls = reinterpret_cast<int (*)()>(dlsym(handle, "ConfigureCalls"));
    int n = calls ? calls() : -1;
    // Drops only the reference this dlopen added, leaving the chain's own load in place.
    dlclose(handle);
    return n;
}

class VideoHooks : public ::testing::Test {
protected:
    void SetUp() override { test::BindConverterLibraries(); }
    // The chain is released by reference and comes back null, so a test that already released it
    // leaves nothing to free here.
    void TearDown() override { ReleaseVideoHooks(chain); }
    TVideoHook* chain = nullptr;
};

TEST_F(VideoHooks, SamePathLoadsOnceAndConfiguresEachEntry)
{
    std::string path = HookPath("hook_counting");
    int loadedBefore = LoadedVideoHookLibraries();
    ASSERT_EQ(Add(chain, {path}), 0);
    int callsAfterFirst = ConfigureCallsOf(path);
    ASSERT_EQ(Add(chain, {path}), 0);
    // The second add reuses the loaded library, so the count grows by one in all, while Configure
    // runs again and gives the new entry a context of its own.
    EXPECT_EQ(LoadedVideoHookLibraries(), loadedBefore + 1);
    EXPECT_EQ(ConfigureCallsOf(path), callsAfterFirst + 1);
    EXPECT_EQ(VideoHookCount(chain), 2);

    uint8_t pixel = 10;
    // Plane 0 points at one byte with a line size of 1; the other planes are empty.
    TVideoHookPicture picture{{&pixel, nullptr, nullptr, nullptr}, {1, 0, 0, 0}};
    ProcessVideoHooks(chain, &picture, 0, 1, 1, 0);
    // Two entries each add 1, so 10 becomes 12.
    EXPECT_EQ(pixel, 12);  // each hook of the chain ran once
}

TEST_F(VideoHooks, FailuresLeaveTheChainUnchanged)
{
    test::LogCapture log;
    ASSERT_EQ(Add(chain, {HookPath("hook_counting")}), 0);
    // The codes are -2 for a missing entry point, -22 when Configure refuses, and -1 when the file
    // can't be loaded; none of these adds an entry.
    EXPECT_EQ(Add(chain, {HookPath("hook_noprocess")}), -2);
    EXPECT_TRUE(log.Contains("Failed to find Process entrypoint in " + HookPath("hook_noprocess")));
    EXPECT_EQ(Add(chain, {HookPath("hook_badconfigure"), "x"}), -22);
    EXPECT_TRUE(log.Contains("Failed to Configure " + HookPath("hook_badconfigure")));
    EXPECT_EQ(Add(chain, {HookPath("hook_noconfigure"), "arg"}), -2);
    EXPECT_TRUE(log.Contains("Failed to find Configure entrypoint in " + HookPath("hook_noconfigure")));
    EXPECT_EQ(Add(chain, {HookPath("hook_missing")}), -1);
    EXPECT_EQ(VideoHookCount(chain), 1);
    // Without arguments a plug-in needs no Configure.
    EXPECT_EQ(Add(chain, {HookPath("hook_noconfigure")}), 0);
    EXPECT_EQ(VideoHookCount(chain), 2);
    // An empty argument list names no library and returns -2.
    EXPECT_EQ(Add(chain, {}), -2);
}

TEST_F(VideoHooks, OnlyAbsolutePathsLoad)
{
    // Both a bare name and a "./" path are relative, so neither loads and the chain stays null.
    EXPECT_EQ(Add(chain, {"hook_counting.so"}), -1);
    EXPECT_EQ(Add(chain, {"./hook_counting.so"}), -1);
    EXPECT_EQ(chain, nullptr);
}

TEST_F(VideoHooks, ReleaseInChainOrder)
{
    std::string log = test::MakeScratchFolder("hooks") + "/release.txt";
    // The arguments after the path go to Configure: the log file, then the tag that Release
    // writes.
    ASSERT_EQ(Add(chain, {HookPath("hook_counting"), log, "first"}), 0);
    ASSERT_EQ(Add(chain, {HookPath("hook_noconfigure")}), 0);  // no Release: freed without a call
    ASSERT_EQ(Add(chain, {HookPath("hook_counting"), log, "second"}), 0);
    ReleaseVideoHooks(chain);
    EXPECT_EQ(chain, nullptr);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    // The first entry's tag comes first, so Release runs from the head of the chain; the middle
    // entry writes nothing.
    EXPECT_EQ(text.str(), "first\nsecond\n");
    ReleaseVideoHooks(chain);  // an empty chain: nothing
}

TEST_F(VideoHooks, VhookOptionSplitsAtBarOrBlanks)
{
    // A separate job owns this chain in job->VideoHooks, so Cleanup frees it rather than the
    // fixture.
    auto job = std::make_unique<TCustomFFmpeg>(1);
    job->Reset();
    std::string log = test::MakeScratchFolder("vhook") + "/release.txt";
    // The option value is split at "|" here and at blanks below, into the path and its arguments.
    job->ParseOption("vhook", HookPath("hook_counting") + "|" + log + "|bar");
    job->ParseOption("vhook", HookPath("hook_counting") + " " + log + " blank");
    EXPECT_TRUE(job->UsingVHook);
    EXPECT_EQ(VideoHookCount(job->VideoHooks), 2);
    std::string bad = HookPath("hook_noprocess");
    // A failed add raises an error that names the library.
    EXPECT_EQ(MessageOf([&] { job->ParseOption("vhook", bad); }), "Failed to add video hook function: " + bad);
    job->Cleanup();  // releases the chain
    EXPECT_EQ(job->VideoHooks, nullptr);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    // bar comes before blank: release follows the order in which the options were given.
    EXPECT_EQ(text.str(), "bar\nblank\n");
}

}  // namespace
}  // namespace tessaro
