// The tests' local HTTP server over plain sockets.

#include "backend/tests/telemetry/local_http_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace backend_test
{

namespace
{

// Binds to port 0, so that the system picks a free port, and reads the pick back with getsockname
// into `port`, in host byte order. On failure it records a test failure and leaves `port` as the
// caller set it.
int listen_on_loopback(std::uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        ADD_FAILURE() << "the local server cannot listen";
        return fd;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// Waits until `fd` can be read; false when the wake pipe was written first.
bool readable_before_stop(int fd, int wake)
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    for (;;)
    {
        if (::poll(fds, 2, -1) < 0)
            return false;
        // The stop is looked at first, so a connection with data waiting is dropped too once the
        // pipe has been written. Nobody reads the byte out, so the pipe stays readable and one
        // write wakes the accept loop and each connection thread.
        if (fds[1].revents != 0)
            return false;
        if (fds[0].revents != 0)
            return true;
    }
}

std::string lower_case(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The request line and headers of `head` (without its blank line).
ReceivedRequest parse_head(const std::string& head)
{
    ReceivedRequest request;
    std::size_t line_end = head.find("\r\n");
    const std::string line = head.substr(0, line_end);
    const std::size_t first_space = line.find(' ');
    request.method = line.substr(0, first_space);
    // The target lies between the first and the last space: in "GET /a HTTP/1.1" these are at 3
    // and 6, so two characters from 4 on give "/a".
    request.target = line.substr(first_space + 1, line.rfind(' ') - first_space - 1);
    while (line_end != std::string::npos)
    {
        const std::size_t start = line_end + 2;
        line_end = head.find("\r\n", start);
        // On the last header `line_end` is npos, and substr cuts the oversized length down to the
        // rest of `head`; the loop then ends.
        const std::string header = head.substr(start, line_end - start);
        const std::size_t colon = header.find(':');
        if (colon == std::string::npos)
            continue;
        std::size_t value = colon + 1;
        while (value < header.size() && header[value] == ' ')
            ++value;
        request.headers.emplace_back(lower_case(header.substr(0, colon)), header.substr(value));
    }
    return request;
}

void send_all(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size())
    {
        // send may take part of the bytes, so the loop goes on from `sent`. MSG_NOSIGNAL turns a
        // client that has hung up into an error return instead of a SIGPIPE that would end the
        // test process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

} // namespace

std::string ReceivedRequest::header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (key == name)
            return value;
    return "<none>";
}

LocalHttpServer::LocalHttpServer(ScriptedAnswer answer) : answer_(std::move(answer))
{
    listener_ = listen_on_loopback(port_);
    if (::pipe2(wake_, O_CLOEXEC) != 0)
        ADD_FAILURE() << "the local server has no wake pipe";
    // Started last, since serve() uses the listener and the pipe. The socket is already listening
    // by then, so a client may connect as soon as the constructor returns.
    thread_ = std::thread([this] { serve(); });
}

LocalHttpServer::~LocalHttpServer()
{
    stop();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::string LocalHttpServer::base_address() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

void LocalHttpServer::stop()
{
    // A second call finds the thread joined and does nothing, which lets the destructor follow an
    // explicit stop().
    if (!thread_.joinable())
        return;
    const char byte = 0;
    [[maybe_unused]] ssize_t written = ::write(wake_[1], &byte, 1);
    thread_.join();
}

bool LocalHttpServer::wait_for_requests(std::size_t count)
{
    std::unique_lock lock(mutex_);
    // The predicate is tested under the lock before any waiting, so requests that came before this
    // call count.
    return received_.wait_for(lock, std::chrono::seconds(30), [&] { return requests_.size() >= count; });
}

std::vector<ReceivedRequest> LocalHttpServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LocalHttpServer::connections() const
{
    std::lock_guard lock(mutex_);
    return connections_;
}

void LocalHttpServer::serve()
{
    while (readable_before_stop(listener_, wake_[0]))
    {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        {
            std::lock_guard lock(mutex_);
            ++connections_;
        }
        // Each connection on its own thread, so that one held unanswered does not keep a second from being
        // accepted and counted.
        connection_threads_.emplace_back(
            [this, connection]
            {
                serve_connection(connection);
                ::close(connection);
            });
    }
    // Joining here means that stop(), which joins the serving thread, returns after the connection
    // threads have ended, and the destructor closes the pipe they poll only then.
    for (std::thread& thread : connection_threads_)
        thread.join();
}

void LocalHttpServer::serve_connection(int connection)
{
    std::string received;
    std::size_t head_end = std::string::npos;
    std::size_t body_length = 0;
    std::optional<ReceivedRequest> request;
    char buffer[4096];
    // `request` is set once the head is whole, and only then are `head_end` and `body_length`
    // used. For "POST /x HTTP/1.1", "Content-Length: 5" and the body "hello", the head ends at 35,
    // so reading goes on to 35 + 4 + 5 = 44 bytes.
    while (!request || received.size() < head_end + 4 + body_length)
    {
        if (!readable_before_stop(connection, wake_[0]))
            return;
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        received.append(buffer, static_cast<std::size_t>(n));
        if (!request && (head_end = received.find("\r\n\r\n")) != std::string::npos)
        {
            request = parse_head(received.substr(0, head_end));
            const std::string length = request->header("content-length");
            body_length = length == "<none>" ? 0 : std::stoul(length);
        }
    }
    request->body = received.substr(head_end + 4, body_length);
    {
        // Recorded before the answer goes out, so a client that has its answer finds its request
        // in requests().
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(*request));
    }
    received_.notify_all();

    if (answer_.never_answer)
    {
        pollfd wake{wake_[0], POLLIN, 0};
        // Retries when a signal interrupts the poll; returning early would close the connection
        // while the test still counts on it being held.
        while (::poll(&wake, 1, -1) < 0)
        {
        }
        return;
    }
    send_all(connection, "HTTP/1.1 " + std::to_string(answer_.status) + " " + answer_.reason +
                             "\r\nContent-Length: " + std::to_string(answer_.body.size()) +
                             "\r\nConnection: close\r\n\r\n" + answer_.body);
}

std::uint16_t unused_local_port()
{
    std::uint16_t port = 0;
    ::close(listen_on_loopback(port));
    return port;
}

} // namespace backend_test
