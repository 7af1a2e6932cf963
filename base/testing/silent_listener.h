#pragma once
// A server on 127.0.0.1 that accepts nothing and never answers, for tests that show a file from someone else
// makes no connection: whoever connected would wait on it for good. The kernel completes a connection
// without an accept, so a pending one shows that something connected. One test thread.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace vessik_testing
{

class SilentListener
{
public:
    SilentListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bool ready = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::listen(fd_, 8) == 0 &&
                     ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        if (!ready)
            ADD_FAILURE() << "no listener on 127.0.0.1";
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(fd_); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    // "http://127.0.0.1:<port>/<file>".
    std::string url(const std::string& file) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + file;
    }

    // Whether a connection came since the last call; takes it.
    bool was_contacted() const
    {
        int connection = ::accept(fd_, nullptr, nullptr);
        if (connection < 0)
            return errno != EAGAIN && errno != EWOULDBLOCK;
        ::close(connection);
        return true;
    }

private:
    int fd_ = -1;
    unsigned short port_ = 0;
};

} // namespace vessik_testing
