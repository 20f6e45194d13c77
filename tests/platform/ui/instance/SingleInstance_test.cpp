/*
 * Checks the single-instance guard: the first start takes a lock in a folder and serves a socket,
 * and a later start asks it over that socket to raise. Each test gets its own temporary folder;
 * the other side runs as SINGLE_INSTANCE_HELPER in a child process. StartAnother keeps this
 * process's event loop running while the helper works, so the instance served here can answer it;
 * StartHolder reverses the roles. Ask talks to the socket directly, PeerUser is swapped to fake
 * the peer's user, and RuntimeFolder's choice of folder is checked on its own. In every test the
 * order is Start, then OnRaise, then Serve.
 */
#include "platform/ui/SingleInstance.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

namespace tessaro {
namespace {

constexpr char kName[] = "Zuli_OrvantaPro";

// Runs the event loop until Done answers true; the guard only ends a hung test.
bool RunUntil(const std::function<bool()>& done, int guard_ms = 20000)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(5);
    guard.start(guard_ms);
    if (!done())
        loop.exec();
    return done();
}

class SingleInstanceTest : public ::testing::Test {
protected:
    std::string Folder() const { return dir.path().toStdString(); }

    // A start in another process; this loop keeps serving while it runs.
    struct Outcome {
        int exitCode = -1;
        std::string output;
    };
    // Blocking waitForFinished would stall the event loop, so the instance served here could not
    // answer and the helper would print unanswered. exitCode is -1 if the helper crashed.
    Outcome StartAnother(int timeout_ms = 3000)
    {
        QProcess helper;
        // The second argument is the timeout the helper hands to its own Start.
        helper.start(SINGLE_INSTANCE_HELPER, {dir.path(), QString::number(timeout_ms)});
        EXPECT_TRUE(helper.waitForStarted());
        bool ended = false;
        QObject::connect(&helper, &QProcess::finished, [&] { ended = true; });
        EXPECT_TRUE(RunUntil([&] { return ended; }));
        return {helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1,
                helper.readAllStandardOutput().toStdString()};
    }

    // A helper that becomes the instance and serves until it is killed.
    std::unique_ptr<QProcess> StartHolder()
    {
        auto holder = std::make_unique<QProcess>();
        holder->start(SINGLE_INSTANCE_HELPER, {dir.path()});
        EXPECT_TRUE(holder->waitForStarted());
        // The helper prints first only after Serve, so seeing it means the holder answers
        // requests; peek leaves the output unread for later checks.
        EXPECT_TRUE(RunUntil([&] { return holder->peek(64).startsWith("first\n"); }));
        return holder;
    }

    QTemporaryDir dir;
};

TEST_F(SingleInstanceTest, SecondStart_RaisesTheFirstAndEnds)
{
    TSingleInstance first(kName, Folder());
    ASSERT_EQ(first.Start(), TInstanceStart::isFirst);
    EXPECT_TRUE(first.HoldsLock());
    // The lock lies directly in the folder, named after the instance name plus .lock.
    EXPECT_EQ(first.LockPath(), Folder() + "/Zuli_OrvantaPro.lock");
    int raised = 0;
    first.OnRaise = [&] { ++raised; };
    first.Serve();

    // Each later start is taken, not only the first one.
    for (int start = 1; start <= 2; ++start) {
        Outcome second = StartAnother();
        EXPECT_EQ(second.exitCode, 0);
        EXPECT_EQ(second.output, "raised\n");
        EXPECT_EQ(raised, start);
    }
}

TEST_F(SingleInstanceTest, LockOfAKilledProcess_DoesNotBlockTheNextStart)
{
    std::unique_ptr<QProcess> holder = StartHolder();
    {
        TSingleInstance second(kName, Folder());
        EXPECT_EQ(second.Start(), TInstanceStart::isRaised);
        // The holder prints raised asynchronously, so its output is awaited rather than checked at
        // once.
        EXPECT_TRUE(RunUntil([&] { return holder->peek(64) == "first\nraised\n"; }));
        EXPECT_FALSE(second.HoldsLock());
    }
    ::kill(static_cast<pid_t>(holder->processId()), SIGKILL);
    ASSERT_TRUE(holder->waitForFinished());
    // Its lock file and socket file are left behind.
    ASSERT_TRUE(QFile::exists(dir.filePath("Zuli_OrvantaPro.lock")));
    ASSERT_TRUE(QFile::exists(dir.filePath("Zuli_OrvantaPro.socket")));

    TSingleInstance next(kName, Folder());
    // The stale files left by the killed holder must not stop the next start from becoming first.
    ASSERT_EQ(next.Start(), TInstanceStart::isFirst);
    EXPECT_TRUE(next.HoldsLock());
    int raised = 0;
    next.OnRaise = [&] { ++raised; };
    next.Serve();
    EXPECT_EQ(StartAnother().output, "raised\n");
    EXPECT_EQ(raised, 1);
}

TEST_F(SingleInstanceTest, RequestOfAnotherUser_IsIgnored)
{
    TSingleInstance first(kName, Folder());
    ASSERT_EQ(first.Start(), TInstanceStart::isFirst);
    // The peer is reported as another user's uid; the request is then dropped and the helper
    // prints unanswered.
    first.PeerUser = [](int) -> std::optional<uid_t> { return ::geteuid() + 1; };
    int raised = 0;
    first.OnRaise = [&] { ++raised; };
    first.Serve();
    Outcome other = StartAnother();
    EXPECT_EQ(other.exitCode, 0);
    EXPECT_EQ(other.output, "unanswered\n");
    EXPECT_EQ(raised, 0);

    // A peer whose user cannot be learned is refused the same way.
    first.PeerUser = [](int) -> std::optional<uid_t> { return std::nullopt; };  // no credentials
    EXPECT_EQ(StartAnother().output, "unanswered\n");
    EXPECT_EQ(raised, 0);
}

// Sends Request on a connection of its own and answers what came back.
std::string Ask(const std::string& socketPath, const std::string& request, bool& closed)
{
    // Closing the write side marks the end of the request, so the server sees EOF even for "raise"
    // with no newline.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than sun_path; the zeroed address keeps the path terminated.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    std::string answer;
    closed = false;
    // MSG_DONTWAIT keeps the poll from blocking the event loop that the server in this process
    // needs; a negative result just waits, 0 means the server closed.
    int flags = MSG_DONTWAIT;
    RunUntil([&] {
        char buffer[16];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, flags);
        if (n > 0)
            answer.append(buffer, static_cast<size_t>(n));
        closed = n == 0;
        return closed;
    });
    ::close(fd);
    return answer;
}

TEST_F(SingleInstanceTest, OnlyTheRaiseRequest_IsAnswered)
{
    TSingleInstance first(kName, Folder());
    ASSERT_EQ(first.Start(), TInstanceStart::isFirst);
    int raised = 0;
    first.OnRaise = [&] { ++raised; };
    first.Serve();
    struct Case {
        const char* request;
        const char* answer;
    };
    // Only exactly "raise\n" is answered; wrong case, extra words, no newline, nothing, or a long
    // line without newline are closed unanswered.
    const Case cases[] = {
        {"raise\n", "ok\n"}, {"RAISE\n", ""}, {"raise now\n", ""}, {"raise", ""}, {"", ""},
        {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", ""},
    };
    for (const Case& c : cases) {
        bool closed = false;
        EXPECT_EQ(Ask(first.SocketPath(), c.request, closed), c.answer) << c.request;
        EXPECT_TRUE(closed) << c.request;
    }
    // One raise in all proves only the first case raised.
    EXPECT_EQ(raised, 1);
}

TEST(SingleInstanceFolderTest, RuntimeFolder_IsTheUsersOwnPrivateFolder)
{
    QTemporaryDir base;
    const std::string tmp = base.path().toStdString();
    // A runtime folder given from outside is returned as it is.
    EXPECT_EQ(TSingleInstance::RuntimeFolder(kName, "/run/user/77", tmp), "/run/user/77");

    const std::string own = tmp + "/Zuli_OrvantaPro-" + std::to_string(::geteuid());
    ::umask(0);
    EXPECT_EQ(TSingleInstance::RuntimeFolder(kName, "", tmp), own);
    ::umask(022);
    struct stat st {};
    ASSERT_EQ(::stat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(TSingleInstance::RuntimeFolder(kName, nullptr, tmp), own);  // again: still ours

    // Others may enter it: refused, and the start then goes on unguarded.
    ::chmod(own.c_str(), 0755);
    // A folder others may enter yields an empty result.
    EXPECT_EQ(TSingleInstance::RuntimeFolder(kName, nullptr, tmp), "");
    ::rmdir(own.c_str());
    // A link planted in its place, even to a private folder of ours.
    const std::string elsewhere = tmp + "/elsewhere";
    ::mkdir(elsewhere.c_str(), 0700);
    ASSERT_EQ(::symlink(elsewhere.c_str(), own.c_str()), 0);
    EXPECT_EQ(TSingleInstance::RuntimeFolder(kName, nullptr, tmp), "");
    // A plain file of that name.
    ::unlink(own.c_str());
    QFile file(QString::fromStdString(own));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(TSingleInstance::RuntimeFolder(kName, nullptr, tmp), "");
}

TEST(SingleInstanceFolderTest, NoFolder_StartsUnguarded)
{
    // The folder cannot exist, so no lock is taken, yet Start still reports first.
    TSingleInstance alone(kName, "/nonexistent-folder/for/sure");
    EXPECT_EQ(alone.Start(), TInstanceStart::isFirst);
    EXPECT_FALSE(alone.HoldsLock());
    alone.Serve();  // nothing to serve; must not fail
}

}  // namespace
}  // namespace tessaro
