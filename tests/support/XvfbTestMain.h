// The main of a window test on an X server of its own: Xvfb on a free
// display, the program's application object and skin on it, every message,
// prompt and modal form the test did not script reported as a failure.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/ui/Application.h"
#include "platform/ui/Skin.h"
#include "platform/ui/UiScript.h"
#include "platform/ui/Unexpected.h"

namespace tessaro::test {

namespace xvfb_detail {

inline pid_t xvfb = -1;

// Starts Xvfb on a free display; Xvfb writes the display's number once it accepts clients.
inline bool StartXvfb()
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    const pid_t test = ::getpid();
    xvfb = ::fork();
    if (xvfb == 0) {
        ::close(fds[0]);
        // The server goes with the test, also when the test crashes, and holds
        // none of its output: CTest waits for that output to close.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != test)
            ::_exit(0);
        if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (xvfb < 0)
        return false;
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (number.empty())
        return false;
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
}

inline void StopXvfb()
{
    if (xvfb > 0) {
        ::kill(xvfb, SIGTERM);
        ::waitpid(xvfb, nullptr, 0);
    }
}

}  // namespace xvfb_detail

// OnServer runs once the server is up, before the application starts; what
// it starts, OnEnd stops before the server goes.
inline int RunTestsOnOwnXvfb(int argc, char** argv, const std::function<void()>& onServer = {},
                             const std::function<void()>& onEnd = {})
{
    ::testing::InitGoogleTest(&argc, argv);
    // Discovery lists the tests without a server.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--gtest_list_tests", 0) == 0)
            return RUN_ALL_TESTS();
    if (!xvfb_detail::StartXvfb()) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        xvfb_detail::StopXvfb();
        return 1;
    }
    if (onServer)
        onServer();
    int result;
    {
        tessaro::TApplication app(argc, argv);
        tessaro::ApplySkin(app);
        tessaro::SetUnexpectedReporter([](const std::string& what) { ADD_FAILURE() << what; });
        {
            tessaro::TUiScript strict;
            result = RUN_ALL_TESTS();
        }
        tessaro::SetUnexpectedReporter({});
    }
    if (onEnd)
        onEnd();
    xvfb_detail::StopXvfb();
    return result;
}

}  // namespace tessaro::test
