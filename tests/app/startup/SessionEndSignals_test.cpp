#include "app/startup/SessionEndSignals.h"

#include <gtest/gtest.h>

#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <set>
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

// The descriptors of the process that are pipes.
std::set<int> PipeDescriptors()
{
    std::set<int> pipes;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (dirent* entry = ::readdir(dir)) {
            struct stat st {};
            if (entry->d_name[0] != '.' && ::fstat(std::atoi(entry->d_name), &st) == 0 && S_ISFIFO(st.st_mode))
                pipes.insert(std::atoi(entry->d_name));
        }
        ::closedir(dir);
    }
    return pipes;
}

// A handler on another thread may have read the write end just before the
// watcher goes and write after it: the byte must land in the pipe. So the
// watcher's pipe stays open, and no file opened later takes its numbers.
TEST(SessionEndSignals, AWatcherGoneLeavesItsPipeSoALateHandlerWritesIntoNoOtherFile)
{
    const std::set<int> before = PipeDescriptors();
    std::set<int> pipe;
    {
        TSessionEndSignals watcher;
        ASSERT_TRUE(watcher.Installed());
        for (const int fd : PipeDescriptors())
            if (before.count(fd) == 0)
                pipe.insert(fd);
    }
    ASSERT_EQ(pipe.size(), 2u);
    std::vector<int> opened;
    for (int fd = -1; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
        opened.push_back(fd);
        if (fd > *pipe.rbegin())
            break;
    }
    for (const int fd : opened) {
        EXPECT_EQ(pipe.count(fd), 0u) << "a file took descriptor " << fd << " of the pipe";
        ::close(fd);
    }
    int writeEnd = -1;
    for (const int fd : pipe) {
        const int flags = ::fcntl(fd, F_GETFL);
        ASSERT_NE(flags, -1) << "descriptor " << fd << " of the pipe was closed";
        if ((flags & O_ACCMODE) == O_WRONLY)
            writeEnd = fd;
    }
    ASSERT_GE(writeEnd, 0);
    // The late handler's byte: the next watcher takes it for no signal.
    const unsigned char late = SIGTERM;
    ASSERT_EQ(::write(writeEnd, &late, 1), 1);
    TSessionEndSignals next;
    std::vector<int> received;
    next.OnSignal = [&](int s) { received.push_back(s); };
    ::raise(SIGINT);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 5000));
    EXPECT_EQ(received, std::vector<int>{SIGINT});
}

}  // namespace
}  // namespace tessaro
