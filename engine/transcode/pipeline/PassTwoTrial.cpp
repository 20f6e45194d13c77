// A trial opening of a second-pass encoder in a child process.
//
// The rate control of libavcodec's own video encoders frees its state twice
// when a second pass cannot reach the bit rate (avcodec_open2 fails, then its
// clean-up frees again). Whether the log allows the rate is the encoder's own
// reckoning, so the encoder is opened first in a forked copy of the process:
// a copy that fails or dies tells the settings are refused, with the
// encoder's last message, and the job's process never sees the double free.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/transcode/pipeline/Transcoder.h"

namespace tessaro {
namespace {

constexpr int TrialTimeoutMs = 20000;
int g_trialLogFd = -1;  // only in the child

// The child's log: error lines go to the parent through the pipe.
void TrialLog(void*, int level, const char* format, va_list args)
{
    if (level > AV_LOG_ERROR || g_trialLogFd < 0)
        return;
    char line[1024];
    if (std::vsnprintf(line, sizeof line, format, args) < 0)
        return;
    const size_t length = std::strlen(line);
    if (length > 0 && ::write(g_trialLogFd, line, length) < 0)
        return;
}

// The log of libavcodec's own rate control: entries "in:.. type:.. q:.. itex:.. ptex:.. mv:.. misc:..;".
bool RateControlLog(const char* stats)
{
    return stats && std::strstr(stats, " itex:") && std::strstr(stats, " ptex:") && std::strstr(stats, " misc:");
}

// The last line of Text that is not empty.
std::string LastMessage(const std::string& text)
{
    std::string last;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(begin, end - begin);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty())
            last = line;
        begin = end + 1;
    }
    return last;
}

}  // namespace

std::string TTranscoder::PassTwoRefusal(AVCodecContext* enc, const AVCodec* codec, AVDictionary** options) const
{
    if (!(enc->flags & AV_CODEC_FLAG_PASS2) || !RateControlLog(enc->stats_in))
        return std::string();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::string();
    const pid_t child = ::fork();
    if (child == 0) {
        // The copy opens its own copy of the context and only reports; its
        // end is expected, so it leaves no core dump and runs no crash
        // handler of the program.
        ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
        for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE})
            ::signal(signal, SIG_DFL);
        ::close(fds[0]);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0)
            ::dup2(null, STDERR_FILENO);
        g_trialLogFd = fds[1];
        ff::av_log_set_callback(TrialLog);
        AVDictionary* copy = nullptr;
        if (options && *options)
            ff::av_dict_copy(&copy, *options, 0);
        // The copy of a threaded process starts no threads of its own; the
        // rate control's verdict does not depend on them.
        enc->thread_count = 1;
        ff::av_dict_set(&copy, "threads", "1", 0);
        const int result = ff::avcodec_open2(enc, codec, &copy);
        ::_exit(result < 0 ? 1 : 0);
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        return std::string();
    }
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TrialTimeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                 std::chrono::steady_clock::now());
        pollfd entry{fds[0], POLLIN, 0};
        const int ready = left.count() > 0 ? ::poll(&entry, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            // A copy that hangs (a lock another thread held at the fork) tells nothing.
            ::kill(child, SIGKILL);
            text.clear();
            break;
        }
        char buffer[512];
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        if (text.size() < 65536)
            text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return std::string();
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && text.empty())
        return std::string();
    const std::string message = LastMessage(text);
    return message.empty() ? "the encoder refused the second-pass settings" : message;
}

}  // namespace tessaro
