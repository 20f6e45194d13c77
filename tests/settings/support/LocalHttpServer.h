// A small HTTP server on 127.0.0.1 (a port of its own) for the update tests:
// it serves given bodies with a right, wrong or missing content length, any
// status, a connection that stalls after its headers, a body held back after
// its first bytes until the test lets it go on, or one that never ends.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::test {

struct THttpRoute {
    int Status = 200;
    std::string Body;
    bool SendLength = true;
    std::optional<int64_t> Length;  // a length other than the body's
    bool Stall = false;             // headers, then nothing until the server stops
    size_t HoldAfter = std::string::npos;  // bytes of the body sent before waiting for Release
    std::string Location;                  // a redirect's target
    // After the body, filler bytes until the client goes away (or
    // kMostStreamed have gone, so that a client that never stops reading
    // still ends).
    bool Endless = false;
};

inline constexpr int64_t kMostStreamed = 64 << 20;

class TLocalHttpServer {
public:
    TLocalHttpServer();
    ~TLocalHttpServer();

    std::string Url(const std::string& path) const;
    void Serve(const std::string& path, THttpRoute route);
    void Serve(const std::string& path, const std::string& body) { Serve(path, THttpRoute{200, body}); }
    // Request n of the path gets answer n, the last one every request after.
    void Serve(const std::string& path, std::vector<THttpRoute> answers);
    // Held bodies go on.
    void Release();
    // GET requests seen for the path.
    int Requests(const std::string& path);

private:
    void AcceptLoop();
    void Answer(int fd);

    int listenFd_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::mutex lock_;  // guards everything below
    std::condition_variable changed_;
    std::map<std::string, std::vector<THttpRoute>> routes_;
    std::map<std::string, int> requests_;
    bool released_ = false;
    bool stopping_ = false;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace tessaro::test
