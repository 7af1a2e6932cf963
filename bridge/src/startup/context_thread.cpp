/*
 * Runs a builder on a second thread with a stack size of its own and hands the result to the
 * caller, which blocks until that thread ends. Both work on one ContextWork on the caller's stack;
 * starting and joining the thread put their accesses in order, so no lock is needed. An exception
 * does not cross to the caller but ends the process.
 */
#include "bridge/src/startup/context_thread.h"

#include "backend/src/state_thread/thread_name.h"
#include "base/src/stop.h"
#include "bridge/src/startup/messages.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <pthread.h>
#include <string_view>

namespace bridge::startup
{
namespace
{

struct ContextWork
{
    ContextBuilder build;
    // Empty until the builder has returned, so no context has to exist before the thread runs.
    std::optional<context::AppContext> made;
};

// Nothing else of the program runs yet: the process ends without unwinding or running exit handlers.
[[noreturn]] void context_panicked(std::string_view what) noexcept
{
    // A string_view need not end in a null, so each text is printed with its length, which "%.*s"
    // takes as an int.
    std::fprintf(stderr, "%.*s%.*s\n", static_cast<int>(messages::context_panicked.size()),
                 messages::context_panicked.data(), static_cast<int>(what.size()), what.data());
    // _Exit need not flush the C streams, so the line is pushed out first.
    std::fflush(stderr);
    std::_Exit(context_panic_status);
}

void* build_context(void* argument)
{
    auto* work = static_cast<ContextWork*>(argument);
    backend::state_thread::name_this_thread("app-context");
    try
    {
        work->made.emplace(work->build());
    }
    catch (const std::exception& error)
    {
        context_panicked(error.what());
    }
    catch (...)
    {
        context_panicked(messages::unknown_exception);
    }
    return nullptr;
}

} // namespace

context::AppContext create_context_on_thread(ContextBuilder build)
{
    ContextWork work{std::move(build), std::nullopt};
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        base::fatal_stop(messages::context_thread_failed);
    pthread_t thread{};
    // The thread is created only if the stack size was accepted; a failure of either step leads to
    // the same stop below. The attributes can go right after, as a running thread no longer needs
    // them.
    const bool started = pthread_attr_setstacksize(&attributes, context_thread_stack_bytes) == 0 &&
                         pthread_create(&thread, &attributes, &build_context, &work) == 0;
    pthread_attr_destroy(&attributes);
    if (!started)
        base::fatal_stop(messages::context_thread_failed);
    base::check(pthread_join(thread, nullptr) == 0, "bridge::startup: the context thread is joined");
    base::check(work.made.has_value(), "bridge::startup: a context thread that returns made its context");
    return std::move(*work.made);
}

} // namespace bridge::startup
