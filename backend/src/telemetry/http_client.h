#pragma once
// A small HTTPS client over the system's transfer library: one POST at a time, a time-out for the whole
// request, no retry, redirects not followed, certificates and host names verified. A client belongs to the
// thread that made it; the library may run threads of its own during a request.

#include "base/src/result.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace backend::telemetry
{

// The most of an answer's body a client keeps: the body only goes into a log line, and a server that sends
// more must not make this process hold it all.
inline constexpr std::size_t max_answer_body_bytes = 64 * 1024;

struct HttpAnswer
{
    std::uint16_t status = 0;
    // The body as text (bytes that are not UTF-8 become U+FFFD), at most max_answer_body_bytes of it.
    std::string body;
};

class HttpClient
{
public:
    // Fails with the library's error text.
    [[nodiscard]] static base::Result<HttpClient, std::string> create(std::chrono::milliseconds timeout);

    HttpClient(HttpClient&&) noexcept;
    HttpClient& operator=(HttpClient&&) noexcept;
    ~HttpClient();

    // One POST of `body` with the given Content-Type. Any status is an answer; no answer at all (no
    // connection, the time-out, a broken transfer) fails with the library's error text and its detail.
    [[nodiscard]] base::Result<HttpAnswer, std::string>
    post(const std::string& url, std::string_view content_type, std::string_view body);

private:
    struct Transfer;
    explicit HttpClient(std::unique_ptr<Transfer> transfer) noexcept;

    std::unique_ptr<Transfer> transfer_;
};

} // namespace backend::telemetry
