#include "BoundedChild.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

namespace tessaro::test {
namespace {

int g_guardSeconds = 0;
long long g_residentLimitMB = 0;

// A sanitizer's shadow memory is resident too: several times what the case
// takes under thread sanitizer, about twice under address sanitizer.
#if defined(__SANITIZE_THREAD__)
constexpr long long SanitizerMemoryFactor = 4;
#elif defined(__SANITIZE_ADDRESS__)
constexpr long long SanitizerMemoryFactor = 2;
#else
constexpr long long SanitizerMemoryFactor = 1;
#endif

// Only async-signal-safe calls: the case may be inside any library call.
void OnAlarm(int)
{
    char text[96];
    const int n = std::snprintf(text, sizeof text, "the case still ran after %d s\n", g_guardSeconds);
    if (n > 0)
        [[maybe_unused]] auto written = ::write(2, text, static_cast<size_t>(n));
    ::_exit(2);
}

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), -1 when absent.
long long StatusKB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::atoll(line.c_str() + length);
    return -1;
}

}  // namespace

long long ResidentPeakMB() { return StatusKB("VmHWM:") / 1024; }

void ArmChildGuards(const TChildBounds& bounds)
{
    g_guardSeconds = bounds.Seconds;
    g_residentLimitMB = bounds.ResidentMB * SanitizerMemoryFactor;
    struct sigaction action {};
    action.sa_handler = OnAlarm;
    ::sigaction(SIGALRM, &action, nullptr);
    ::alarm(static_cast<unsigned>(bounds.Seconds));
    // A case that runs away in memory is ended on the way, not at the end.
    const long long limitKB = g_residentLimitMB * 1024;
    std::thread([limitKB] {
        for (;;) {
            const long long resident = StatusKB("VmRSS:");
            if (resident > limitKB) {
                std::fprintf(stderr, "resident memory reached %lld MB (bound %lld MB)\n", resident / 1024,
                             limitKB / 1024);
                std::fflush(stderr);
                ::_exit(3);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }).detach();
}

void FailChild(const std::string& why)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s (resident peak %lld MB)\n", why.c_str(), ResidentPeakMB());
    std::fflush(stderr);
    ::_exit(4);
}

namespace {

// The child's error output is the death test's; its standard output reaches
// the test's log, so a passing case still says how it ended.
void Tell(const char* text)
{
    std::fprintf(stderr, "%s", text);
    std::fflush(stderr);
    std::fprintf(stdout, "child: %s", text);
    std::fflush(stdout);
}

}  // namespace

void EndChild(const std::string& outcome)
{
    // The watchdog looks every few milliseconds; the peak catches what it missed.
    const long long peak = ResidentPeakMB();
    char text[1024];
    std::snprintf(text, sizeof text, "%s (resident peak %lld MB, bound %lld MB)\n", outcome.c_str(), peak,
                  g_residentLimitMB);
    Tell(text);
    ::_exit(peak > g_residentLimitMB ? 3 : 0);
}

void ExpectInBoundedChild(const TChildBounds& bounds, const std::function<void()>& body)
{
    // The child starts the test program again instead of running on in a
    // fork of a process whose threads hold locks.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ArmChildGuards(bounds);
            body();
            FailChild("the case did not end the child");
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace tessaro::test
