#pragma once
// What the window tests share: an application over fixture pages, the main loop run until what a test awaits
// (or a time-out that fails it), evaluation with a result and a log sink that keeps the layer's lines.

#include "base/src/log.h"
#include "bridge/src/platform/app.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace bridge_window_tests
{

// Pages by path, answered with the content type of their kind and the shell's content security policy
// (unless listed without it); any other path is not found.
struct FixturePages
{
    std::map<std::string, std::string, std::less<>> pages;
    std::set<std::string, std::less<>> without_policy;
};

bridge::context::AppContext fixture_context(FixturePages pages);

// A window of that label and title on `path`.
bridge::platform::WindowBuilder builder(const std::string& label, const std::string& path = "/index.html");

// Runs the main loop until `done` holds; false after `seconds` without.
bool run_until(const std::function<bool()>& done, double seconds = 30);

// Runs the application's loop; one still running after `seconds` is ended with exit code 99, which fails the
// test instead of hanging it.
int run_guarded(bridge::platform::App& app, double seconds = 30);

// The script's value as JSON text, once the page has loaded.
base::Result<std::string> evaluate(bridge::platform::Window& window, std::string script);

// Keeps every line of the layer's target while installed.
class LogCapture : public base::log::Sink
{
public:
    LogCapture() { base::log::set_sink(this); }
    ~LogCapture() override { base::log::set_sink(nullptr); }
    bool enabled(base::log::Level, std::string_view target) const override
    {
        return target == "bridge::platform";
    }
    void write(const base::log::Record& record) override;
    // Lines as "message key=value ...".
    std::vector<std::string> lines() const;
    bool contains(std::string_view part) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// One call of a command that reached the invoke handler.
struct Call
{
    std::string command;
    base::json::Value args;
    std::string window;
};

// A fresh application per test, its display checked (the test skips with the reason when none opens), with
// an invoke handler that records every call: "echo" answers its "text" argument, "drop" drops its resolver
// unsettled, every other command answers null.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    // Creates a window on "/index.html" unless told otherwise and waits for its page to report "loaded".
    bridge::platform::Window open(const std::string& label, const std::string& path = "/index.html");
    std::vector<Call> calls_of(std::string_view command) const;
    bool await_calls(std::string_view command, std::size_t count);
    // Calls the shell's operation `op` from the window's page with `args` (a script expression) and returns
    // "ok " and the answer's JSON, or "error " and the refusal.
    std::string call_service(bridge::platform::Window& window, std::string_view op, std::string_view args);

    virtual FixturePages pages() const;

    LogCapture log_;
    std::unique_ptr<bridge::platform::App> app_;
    std::vector<Call> calls_;
    // Commands answered by the test instead of the recorder's default.
    std::map<std::string, std::function<void(bridge::platform::Invocation&)>, std::less<>> handlers_;
};

} // namespace bridge_window_tests
