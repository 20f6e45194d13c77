/*
 * Runs a loopback HTTP server for tests. The constructor binds a free port and starts an accept
 * thread. Each connection gets its own thread, which reads the request head and picks the route
 * answer for the path by how many times that path was requested. It then writes headers and body
 * as the route says. Routes, request counts and the release and stop flags are shared under lock_;
 * changed_ wakes connections that hold or stall, and a pipe wakes the acceptor's poll. The
 * destructor stops the acceptor first and then joins every connection thread.
 */
#include "settings/support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tessaro::test {
namespace {

// send may take only part of the data, so it is called again on the rest. MSG_NOSIGNAL turns a
// closed peer into an error return instead of SIGPIPE. Zero or an error gives false.
bool SendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

}  // namespace

TLocalHttpServer::TLocalHttpServer()
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname reads it back into address.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    // Any failing step, including the wake pipe, throws, so no server without a port is ever
    // returned.
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 16) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        ::pipe(wake_) != 0)
        throw std::runtime_error("test HTTP server cannot listen");
    port_ = ntohs(address.sin_port);
    // The thread starts last, after the descriptors and port it reads are set.
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

TLocalHttpServer::~TLocalHttpServer()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        // stopping_ is set under the lock so connections waiting on changed_ see it when woken.
        stopping_ = true;
    }
    changed_.notify_all();
    (void)!::write(wake_[1], "x", 1);
    // The acceptor is joined before connections_ is walked, since it is the only thread that
    // appends to it.
    acceptor_.join();
    for (std::thread& connection : connections_)
        connection.join();
    ::close(listenFd_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::string TLocalHttpServer::Url(const std::string& path) const
{
    // With an empty path this is the server's base address.
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void TLocalHttpServer::Serve(const std::string& path, THttpRoute route)
{
    Serve(path, std::vector<THttpRoute>{std::move(route)});
}

void TLocalHttpServer::Serve(const std::string& path, std::vector<THttpRoute> answers)
{
    // Answer reads back() for requests beyond the list, so a path needs at least one answer.
    if (answers.empty())
        throw std::invalid_argument("a path needs an answer");
    std::lock_guard<std::mutex> guard(lock_);
    // The request count for the path is kept. After two earlier requests, a newly served list is
    // read from index 2, or from its last answer.
    routes_[path] = std::move(answers);
}

void TLocalHttpServer::Release()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        released_ = true;
    }
    changed_.notify_all();
}

int TLocalHttpServer::Requests(const std::string& path)
{
    std::lock_guard<std::mutex> guard(lock_);
    // A path never requested reads as 0.
    return requests_[path];
}

void TLocalHttpServer::AcceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // Poll waits with no time-out. A poll error or the wake byte ends the loop.
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
            return;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is skipped and the loop waits again.
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> guard(lock_);
        connections_.emplace_back([this, fd] {
            Answer(fd);
            ::close(fd);
        });
    }
}

void TLocalHttpServer::Answer(int fd)
{
    std::string request;
    char buffer[4096];
    // The request is read until the blank line that ends its headers; nothing after that is read.
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        request.append(buffer, static_cast<size_t>(got));
    }
    const size_t start = request.find(' ') + 1;
    // The path is the second word of the request line. For example, "GET /one.dat HTTP/1.1" gives
    // "/one.dat".
    const std::string path = request.substr(start, request.find(' ', start) - start);
    THttpRoute route;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The count before the increment picks the answer. With two answers, requests 0 and 1 get
        // their own answer and request 2 onward get the last one. Unknown paths are still counted
        // and answered 404.
        const size_t index = static_cast<size_t>(requests_[path]++);
        auto it = routes_.find(path);
        route = it == routes_.end()              ? THttpRoute{404, "Not Found"}
                : index < it->second.size() ? it->second[index]
                                            : it->second.back();
    }
    // The reason phrase is always "Status". Connection: close lets the client read the body until
    // the socket ends.
    std::string head = "HTTP/1.1 " + std::to_string(route.Status) + " Status\r\nConnection: close\r\n";
    if (route.SendLength)
        head += "Content-Length: " + std::to_string(route.Length.value_or(static_cast<int64_t>(route.Body.size()))) + "\r\n";
    if (!route.Location.empty())
        head += "Location: " + route.Location + "\r\n";
    head += "\r\n";
    if (!SendAll(fd, head.data(), head.size()))
        return;
    // A stalled route sends only headers and holds the connection until the destructor sets
    // stopping_.
    if (route.Stall) {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [this] { return stopping_; });
        return;
    }
    // HoldAfter defaults to npos, so the whole body goes first. With HoldAfter 1024 and 4000
    // bytes, 1024 go out, the thread waits for Release or stop, then the other 2976 follow.
    const size_t first = route.HoldAfter < route.Body.size() ? route.HoldAfter : route.Body.size();
    if (!SendAll(fd, route.Body.data(), first))
        return;
    if (first < route.Body.size()) {
        {
            std::unique_lock<std::mutex> guard(lock_);
            changed_.wait(guard, [this] { return released_ || stopping_; });
        }
        SendAll(fd, route.Body.data() + first, route.Body.size() - first);
    }
    if (route.Endless) {
        const std::string filler(64 * 1024, 'z');
        // Filler goes out in 64 KiB chunks until kMostStreamed (64 MiB), the server stops, or a
        // send fails because the client left.
        for (int64_t sent = 0; sent < kMostStreamed; sent += static_cast<int64_t>(filler.size())) {
            {
                std::lock_guard<std::mutex> guard(lock_);
                if (stopping_)
                    break;
            }
            if (!SendAll(fd, filler.data(), filler.size()))
                break;
        }
    }
    ::shutdown(fd, SHUT_WR);
}

}  // namespace tessaro::test
