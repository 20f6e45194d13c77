// A TCP listener on 127.0.0.1 at a port of the system's choice, for tests that
// must see whether the code under test connects somewhere. It never answers.
// A connection completes in the kernel's backlog as soon as the client
// connects, so Connections() right after the call under test returned tells
// whether it tried, without waiting.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace tessaro::test {

class TLoopbackListener {
public:
    TLoopbackListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    TLoopbackListener(const TLoopbackListener&) = delete;
    TLoopbackListener& operator=(const TLoopbackListener&) = delete;
    ~TLoopbackListener()
    {
        for (int client : clients_)
            ::close(client);
        if (fd_ >= 0)
            ::close(fd_);
    }

    bool Ready() const { return port_ != 0; }
    int Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

    // Takes every connection made so far and answers how many there were in all.
    int Connections()
    {
        for (;;) {
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                break;
            clients_.push_back(client);
        }
        return static_cast<int>(clients_.size());
    }

private:
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> clients_;
};

// A small HLS playlist whose one segment lies at Url, written to Path (a name
// that does not say it is a playlist).
inline void WritePlaylist(const std::string& path, const std::string& url)
{
    std::ofstream(path, std::ios::binary) << "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n"
                                          << url << "\n#EXT-X-ENDLIST\n";
}

}  // namespace tessaro::test
