// The HTTPS client over libcurl's easy interface.

#include "backend/src/telemetry/http_client.h"

#include "base/src/json/utf8.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace backend::telemetry
{

namespace
{

// libcurl's global set-up is not safe against a first call from two threads at once; it is never undone, as
// the process may end with a request still running.
CURLcode ensure_curl_global_init()
{
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return result;
}

// "Timeout was reached: Operation timed out after 10000 milliseconds with 0 bytes received".
std::string curl_error_text(CURLcode code, const char* detail)
{
    std::string text = curl_easy_strerror(code);
    std::string_view more(detail);
    while (!more.empty() && (more.back() == '\n' || more.back() == '\r' || more.back() == ' '))
        more.remove_suffix(1);
    if (!more.empty() && more != text)
        text.append(": ").append(more);
    return text;
}

std::size_t keep_answer_bytes(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& kept = *static_cast<std::string*>(user);
    const std::size_t total = size * count;
    const std::size_t room = max_answer_body_bytes - std::min(kept.size(), max_answer_body_bytes);
    kept.append(data, std::min(total, room));
    // The rest is taken and dropped: the transfer goes on to its end or its time-out.
    return total;
}

// Plain http is allowed only to this machine itself (a local test server), where nothing crosses a network;
// any other host is reached by https alone.
bool is_loopback_host(const std::string& url)
{
    CURLU* parsed = curl_url();
    if (parsed == nullptr)
        return false;
    bool loopback = false;
    char* host = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK)
    {
        const std::string_view name(host);
        loopback = name == "127.0.0.1" || name == "[::1]" || name == "localhost";
        curl_free(host);
    }
    curl_url_cleanup(parsed);
    return loopback;
}

struct HeaderList
{
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
};

} // namespace

struct HttpClient::Transfer
{
    CURL* easy = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    std::chrono::milliseconds timeout{};

    ~Transfer()
    {
        if (easy != nullptr)
            curl_easy_cleanup(easy);
    }
};

HttpClient::HttpClient(std::unique_ptr<Transfer> transfer) noexcept : transfer_(std::move(transfer)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

base::Result<HttpClient, std::string> HttpClient::create(std::chrono::milliseconds timeout)
{
    if (CURLcode init = ensure_curl_global_init(); init != CURLE_OK)
        return base::fail(curl_error_text(init, ""));
    auto transfer = std::make_unique<Transfer>();
    transfer->easy = curl_easy_init();
    if (transfer->easy == nullptr)
        return base::fail(curl_error_text(CURLE_FAILED_INIT, ""));
    transfer->timeout = timeout;
    return HttpClient(std::move(transfer));
}

base::Result<HttpAnswer, std::string> HttpClient::post(const std::string& url, std::string_view content_type,
                                                       std::string_view body)
{
    CURL* easy = transfer_->easy;
    curl_easy_reset(easy);
    transfer_->error[0] = '\0';
    std::string received;
    HeaderList headers;
    const std::string content_type_line = "Content-Type: " + std::string(content_type);
    headers.list = curl_slist_append(nullptr, content_type_line.c_str());
    if (headers.list == nullptr)
        return base::fail(curl_error_text(CURLE_OUT_OF_MEMORY, ""));

    // Verification of the peer and its host name is libcurl's default and stays on. Signals stay off: the
    // time-out must not use them in a process with other threads.
    CURLcode set = CURLE_OK;
    const auto option = [&](CURLoption name, auto value)
    {
        if (set == CURLE_OK)
            set = curl_easy_setopt(easy, name, value);
    };
    option(CURLOPT_ERRORBUFFER, transfer_->error);
    option(CURLOPT_URL, url.c_str());
    option(CURLOPT_PROTOCOLS_STR, is_loopback_host(url) ? "http,https" : "https");
    option(CURLOPT_NOSIGNAL, 1L);
    option(CURLOPT_TIMEOUT_MS, static_cast<long>(transfer_->timeout.count()));
    option(CURLOPT_HTTPHEADER, headers.list);
    option(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    option(CURLOPT_POSTFIELDS, body.data());
    option(CURLOPT_WRITEFUNCTION, &keep_answer_bytes);
    option(CURLOPT_WRITEDATA, static_cast<void*>(&received));
    if (set != CURLE_OK)
        return base::fail(curl_error_text(set, transfer_->error));

    if (CURLcode done = curl_easy_perform(easy); done != CURLE_OK)
        return base::fail(curl_error_text(done, transfer_->error));
    long status = 0;
    if (CURLcode got = curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status); got != CURLE_OK)
        return base::fail(curl_error_text(got, transfer_->error));
    return HttpAnswer{static_cast<std::uint16_t>(status), base::json::utf8_lossy(received)};
}

} // namespace backend::telemetry
