/*
 * Start tries an exclusive non-blocking flock on the lock file. The process that gets it binds the
 * listening socket; any other process connects, sends "raise\n" and waits for "ok\n", retrying
 * every 20 ms until the deadline while no socket answers. Serve later watches the listening socket
 * from the event loop. AcceptPending closes peers of another user and gives each remaining peer a
 * read notifier and a 2-second timer, kept in connections_ keyed by descriptor. ReadRequest
 * gathers bytes up to a newline; an exact "raise" is answered, the connection is dropped, and
 * OnRaise runs.
 */
#include "platform/ui/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <QSocketNotifier>
#include <QTimer>

#include "platform/ui/Application.h"

namespace tessaro {
namespace {

// The client sends kRequest plus "\n"; the answer must equal kAnswer byte for byte.
constexpr char kRequest[] = "raise";
constexpr char kAnswer[] = "ok\n";
// A peer that connects and says nothing is dropped after this.
constexpr int kRequestTimeout_ms = 2000;
// A request that passes this size with no newline is ended and refused. Reads of 16 bytes can
// overshoot it by up to 15 bytes.
constexpr size_t kMaxRequest = 32;

std::optional<uid_t> PeerCredentials(int fd)
{
    ucred cred{};
    socklen_t size = sizeof cred;
    // A failed query or a short result gives nullopt, which AcceptPending treats as a stranger.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred)
        return std::nullopt;
    return cred.uid;
}

bool SocketAddress(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating zero, so the longest path accepted is sizeof
    // sun_path - 1 characters.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A passed deadline gives 0, which poll treats as "do not wait".
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

struct TSingleInstance::TConnection {
    QSocketNotifier* Notifier = nullptr;  // deleted later: it may be inside its own signal
    QTimer* Timeout = nullptr;
    std::string Request;
};

TSingleInstance::TSingleInstance(std::string name, std::string folder)
    : name_(std::move(name)), folder_(folder.empty() ? RuntimeFolder(name_) : std::move(folder))
{
    // The default; a test may replace it before Serve.
    PeerUser = PeerCredentials;
}

TSingleInstance::~TSingleInstance()
{
    for (auto& [fd, connection] : connections_) {
        delete connection->Notifier;
        delete connection->Timeout;
        ::close(fd);
    }
    // Reset before the descriptor is closed, so the notifier never watches a closed socket.
    listenNotifier_.reset();
    if (listenFd_ >= 0) {
        // Still holding the lock, so the socket is ours to remove.
        ::unlink(SocketPath().c_str());
        ::close(listenFd_);
    }
    // Closing the descriptor releases the flock.
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

std::string TSingleInstance::LockPath() const { return folder_ + "/" + name_ + ".lock"; }

std::string TSingleInstance::SocketPath() const { return folder_ + "/" + name_ + ".socket"; }

std::string TSingleInstance::RuntimeFolder(const std::string& name, const char* xdgRuntimeDir,
                                           const std::string& tempBase)
{
    // An empty variable counts as unset.
    if (xdgRuntimeDir && *xdgRuntimeDir)
        return xdgRuntimeDir;
    const uid_t uid = ::geteuid();
    const std::string folder = tempBase + "/" + name + "-" + std::to_string(uid);
    if (::mkdir(folder.c_str(), 0700) == 0)
        ::chmod(folder.c_str(), 0700);  // whatever the umask said
    else if (errno != EEXIST)
        return {};
    // Anyone may create names in /tmp: use the folder only when it is ours alone.
    struct stat st {};
    // lstat does not follow links, so a symlink fails S_ISDIR. Mode 0755 gives 0755 & 077 = 055,
    // which is non-zero, so the folder is rejected.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid ||
        (st.st_mode & 077) != 0)
        return {};
    return folder;
}

std::string TSingleInstance::RuntimeFolder(const std::string& name)
{
    return RuntimeFolder(name, std::getenv("XDG_RUNTIME_DIR"));
}

TInstanceStart TSingleInstance::Start(int timeout_ms)
{
    // Without a folder of our own there is no guard; the start goes on alone.
    if (folder_.empty())
        return TInstanceStart::isFirst;
    // One deadline covers every retry below.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        switch (TryLock()) {
        case TLockResult::lrTaken:
            // Listen's result is ignored. If it fails, this process still holds the lock, and
            // later starts see lrHeld and rrNoServer until they time out with isUnanswered.
            Listen();
            return TInstanceStart::isFirst;
        // The lock file could not be opened or locked for another reason: the start proceeds
        // unguarded.
        case TLockResult::lrFailed:
            return TInstanceStart::isFirst;
        case TLockResult::lrHeld:
            break;
        }
        switch (SendRaise(RemainingMs(deadline))) {
        case TRaiseReply::rrTaken:
            return TInstanceStart::isRaised;
        case TRaiseReply::rrRefused:
            return TInstanceStart::isUnanswered;
        case TRaiseReply::rrNoServer:
            break;
        }
        // The holder is between its lock and its socket, or has just died.
        if (RemainingMs(deadline) == 0)
            return TInstanceStart::isUnanswered;
        // With the default 3000 ms, this allows roughly 150 attempts.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TSingleInstance::TLockResult TSingleInstance::TryLock()
{
    // O_NOFOLLOW makes a symlinked lock path fail. O_CLOEXEC keeps started programs from
    // inheriting the locked file, which would otherwise hold the lock after this process ends.
    int fd = ::open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return TLockResult::lrFailed;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lockFd_ = fd;
        return TLockResult::lrTaken;
    }
    // errno is saved before close can overwrite it.
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? TLockResult::lrHeld : TLockResult::lrFailed;
}

bool TSingleInstance::Listen()
{
    sockaddr_un address;
    if (!SocketAddress(SocketPath(), address))
        return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // A socket file left by an instance that died: the lock says nobody owns it.
    ::unlink(address.sun_path);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    // Set only after a successful bind and listen; Serve checks it.
    listenFd_ = fd;
    return true;
}

TSingleInstance::TRaiseReply TSingleInstance::SendRaise(int timeout_ms) const
{
    sockaddr_un address;
    if (!SocketAddress(SocketPath(), address))
        return TRaiseReply::rrRefused;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return TRaiseReply::rrRefused;
    // A local connect completes at once or fails at once (EAGAIN: queue full).
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return TRaiseReply::rrNoServer;
    }
    const std::string request = std::string(kRequest) + "\n";
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. A partial send counts as refused.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return TRaiseReply::rrRefused;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string answer;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // Waits only for the time left. EINTR retries; a timeout or an error ends the loop with
        // whatever arrived.
        int ready = ::poll(&p, 1, RemainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[16];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<size_t>(n));
        if (answer.find('\n') != std::string::npos)
            break;
    }
    ::close(fd);
    // The whole answer is compared, so "ok\nx" counts as refused.
    return answer == kAnswer ? TRaiseReply::rrTaken : TRaiseReply::rrRefused;
}

void TSingleInstance::Serve()
{
    // A second call, or a call without a socket, does nothing.
    if (listenFd_ < 0 || listenNotifier_)
        return;
    listenNotifier_ = std::make_unique<QSocketNotifier>(listenFd_, QSocketNotifier::Read);
    QObject::connect(listenNotifier_.get(), &QSocketNotifier::activated, [this] { AcceptPending(); });
    // Requests that came while the program was starting are already queued.
    AcceptPending();
}

void TSingleInstance::AcceptPending()
{
    for (;;) {
        // The listening socket is non-blocking, so an empty queue fails with EAGAIN and the loop
        // ends.
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // With PeerUser unset every peer is rejected.
        std::optional<uid_t> peer = PeerUser ? PeerUser(fd) : std::nullopt;
        if (!peer || *peer != ::geteuid()) {
            ::close(fd);  // another user: no answer at all
            continue;
        }
        auto connection = std::make_unique<TConnection>();
        connection->Notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
        QObject::connect(connection->Notifier, &QSocketNotifier::activated, [this, fd] { ReadRequest(fd); });
        connection->Timeout = new QTimer;
        connection->Timeout->setSingleShot(true);
        // A peer still silent after kRequestTimeout_ms is dropped by the timer.
        QObject::connect(connection->Timeout, &QTimer::timeout, [this, fd] { Drop(fd); });
        connection->Timeout->start(kRequestTimeout_ms);
        connections_[fd] = std::move(connection);
        // Reads at once, since the request may have arrived together with the connection.
        ReadRequest(fd);
    }
}

void TSingleInstance::ReadRequest(int fd)
{
    auto it = connections_.find(fd);
    if (it == connections_.end())
        return;
    std::string& request = it->second->Request;
    bool ended = false;
    for (;;) {
        char buffer[16];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        if (n <= 0) {
            ended = true;
            break;
        }
        request.append(buffer, static_cast<size_t>(n));
        if (request.find('\n') != std::string::npos || request.size() > kMaxRequest)
            break;
    }
    const size_t newline = request.find('\n');
    // An incomplete line waits for the next notifier activation, while the timer keeps running.
    if (newline == std::string::npos && !ended && request.size() <= kMaxRequest)
        return;  // more to come
    // The bytes before the newline must equal "raise" exactly: "raise\n" matches, "raised\n" and "
    // raise\n" do not.
    const bool raise = newline != std::string::npos && request.compare(0, newline, kRequest) == 0;
    if (raise)
        ::send(fd, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
    Drop(fd);
    if (raise)
        CallHandler(OnRaise);
}

void TSingleInstance::Drop(int fd)
{
    auto it = connections_.find(fd);
    if (it == connections_.end())
        return;
    // Disabled at once so nothing fires again before deletion. Deletion is deferred because Drop
    // may run inside this notifier's or this timer's own signal.
    it->second->Notifier->setEnabled(false);
    it->second->Notifier->deleteLater();
    it->second->Timeout->stop();
    it->second->Timeout->deleteLater();
    connections_.erase(it);
    ::close(fd);
}

}  // namespace tessaro
