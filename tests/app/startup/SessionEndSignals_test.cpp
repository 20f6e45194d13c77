#include "app/startup/SessionEndSignals.h"

#include <gtest/gtest.h>

#include <QTest>

#include <csignal>
#include <vector>

namespace tessaro {
namespace {

// A logout (SIGTERM), Ctrl+C (SIGINT) and a closed terminal (SIGHUP) each
// reach the main loop as a call, and leave the process running.
TEST(SessionEndSignals, EachSignalOfASessionsEndReachesTheMainLoop)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        TSessionEndSignals watcher;
        ASSERT_TRUE(watcher.Installed());
        std::vector<int> received;
        watcher.OnSignal = [&](int s) { received.push_back(s); };
        ::raise(signal);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 5000));
        EXPECT_EQ(received, std::vector<int>{signal});
    }
}

// Started under nohup, the program keeps ignoring SIGHUP; gone, the watcher
// leaves each signal as it found it.
TEST(SessionEndSignals, AnIgnoredSignalStaysIgnoredAndTheOldHandlersComeBack)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction savedHup {}, savedTerm {};
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &savedHup), 0);
    ::sigaction(SIGTERM, nullptr, &savedTerm);
    {
        TSessionEndSignals watcher;
        std::vector<int> received;
        watcher.OnSignal = [&](int s) { received.push_back(s); };
        ::raise(SIGHUP);
        // A signal that does come marks the moment the loop has read the pipe.
        ::raise(SIGINT);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 5000));
        EXPECT_EQ(received, std::vector<int>{SIGINT});
        // A second Ctrl+C while the first is handled ends the process at once.
        struct sigaction now {};
        ::sigaction(SIGINT, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL);
    }
    struct sigaction after {};
    ::sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, savedTerm.sa_handler);
    ::sigaction(SIGHUP, &savedHup, nullptr);
}

}  // namespace
}  // namespace tessaro
