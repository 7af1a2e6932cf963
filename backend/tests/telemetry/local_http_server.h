#pragma once
// A tiny HTTP/1.1 server for tests of the launch report: a thread listening on 127.0.0.1 at a port the system
// picks, answering every request with one scripted answer (or holding the connection unanswered) and keeping
// what it received. Never reaches beyond this machine. The test's thread reads; the server's thread serves.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace backend_test
{

struct ScriptedAnswer
{
    std::uint16_t status = 204;
    std::string reason = "No Content";
    std::string body;
    // Reads the request and never answers it, until the server stops.
    bool never_answer = false;
};

struct ReceivedRequest
{
    std::string method;
    std::string target;
    // Names in lower case, values as sent.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The value of the header of that (lower-case) name, or "<none>".
    std::string header(const std::string& name) const;
};

class LocalHttpServer
{
public:
    explicit LocalHttpServer(ScriptedAnswer answer);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // "http://127.0.0.1:<port>".
    std::string base_address() const;

    // Closes every connection and ends the thread; what was received stays readable.
    void stop();

    // Waits (up to a generous bound) until `count` requests have been read; false when they did not come.
    bool wait_for_requests(std::size_t count);

    std::vector<ReceivedRequest> requests() const;
    std::size_t connections() const;

private:
    void serve();
    void serve_connection(int connection);

    ScriptedAnswer answer_;
    int listener_ = -1;
    // Written once by stop() to wake the thread from its waits.
    int wake_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable received_;
    std::vector<ReceivedRequest> requests_;
    std::size_t connections_ = 0;
    // The serving thread's own: one per accepted connection, joined when it ends.
    std::vector<std::thread> connection_threads_;
    std::thread thread_;
};

// A port on 127.0.0.1 that nothing listens on (taken from the system, then let go).
std::uint16_t unused_local_port();

} // namespace backend_test
