// One running converter per user. The first start holds a lock file with
// flock in the user's runtime folder and listens on a local socket beside it;
// a later start of the same user finds the lock held, sends "raise" on the
// socket and ends. The kernel drops the lock with its process, so a lock left
// by a process that died never blocks a start. The first instance answers
// only peers of its own user id.
//
// Start runs before the application object exists; Serve, OnRaise and the
// connections belong to the main thread's event loop.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QSocketNotifier;

namespace tessaro {

enum class TInstanceStart {
    isFirst,       // this process is the instance (or no guard could be set up)
    isRaised,      // another instance holds the lock and took the request
    isUnanswered,  // another instance holds the lock but did not take the request
};

class TSingleInstance {
public:
    // Folder empty: the user's runtime folder for Name (RuntimeFolder).
    explicit TSingleInstance(std::string name, std::string folder = {});
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // Takes the lock, or asks its holder to raise. While the holder is still
    // setting up its socket the request is repeated until Timeout_ms.
    TInstanceStart Start(int timeout_ms = 3000);
    // Whether this process holds the lock.
    bool HoldsLock() const { return lockFd_ >= 0; }

    // Once the event loop's thread has an application object: accepts
    // requests from now on (those sent earlier wait in the socket's queue).
    void Serve();
    // Runs on the main thread for each "raise" of a peer of this user.
    std::function<void()> OnRaise;
    // The user id of the process at the other end of a connection; SO_PEERCRED
    // unless a test puts a fake here.
    std::function<std::optional<uid_t>(int fd)> PeerUser;

    const std::string& Folder() const { return folder_; }
    std::string LockPath() const;
    std::string SocketPath() const;

    // $XDG_RUNTIME_DIR when set; else TempBase/Name-<uid>, created with mode
    // 0700 and used only when it is a real folder of this user that nobody
    // else may enter. Empty when no such folder can be had.
    static std::string RuntimeFolder(const std::string& name, const char* xdgRuntimeDir,
                                     const std::string& tempBase = "/tmp");
    static std::string RuntimeFolder(const std::string& name);

private:
    struct TConnection;

    enum class TLockResult { lrTaken, lrHeld, lrFailed };
    enum class TRaiseReply { rrTaken, rrRefused, rrNoServer };
    TLockResult TryLock();
    bool Listen();
    TRaiseReply SendRaise(int timeout_ms) const;
    void AcceptPending();
    void ReadRequest(int fd);
    void Drop(int fd);

    std::string name_;
    std::string folder_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    std::unique_ptr<QSocketNotifier> listenNotifier_;
    std::map<int, std::unique_ptr<TConnection>> connections_;
};

}  // namespace tessaro
