#pragma once
// Settles one call of a page: once, with a JSON answer or an error text. A resolver dropped unsettled rejects
// the call, so every call the page makes is answered. Move-only; any thread.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace bridge::platform
{

namespace text
{
inline constexpr std::string_view dropped = "the call was dropped without an answer";
} // namespace text

class Resolver
{
public:
    // `settle` receives (true, answer JSON) or (false, error as a JSON string); it is called at most once.
    using Settle = std::function<void(bool ok, std::string json)>;

    Resolver() = default;
    explicit Resolver(Settle settle) : settle_(std::move(settle)) {}
    Resolver(Resolver&& other) noexcept : settle_(std::exchange(other.settle_, nullptr)) {}
    Resolver& operator=(Resolver&& other) noexcept;
    Resolver(const Resolver&) = delete;
    Resolver& operator=(const Resolver&) = delete;
    ~Resolver();

    // Later calls after the first do nothing.
    void resolve(std::string json);
    void reject(std::string_view message);
    bool settled() const noexcept { return !settle_; }

private:
    Settle settle_;
};

} // namespace bridge::platform
