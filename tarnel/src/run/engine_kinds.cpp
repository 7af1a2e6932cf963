// The one installed engine-kind table. Installing takes a lock (control side, once); every reader takes the
// published pointer with one acquire load and never waits.

#include "tarnel/src/run/engine_kinds.h"

#include "base/src/stop.h"
#include "tarnel/src/run/messages.h"

#include <atomic>
#include <mutex>

namespace tarnel::run
{
namespace
{

EngineKinds installed_table;
std::atomic<const EngineKinds*> installed{nullptr};
std::mutex install_lock;

std::size_t entry_index(std::size_t kind) noexcept
{
    base::check(kind >= EngineKinds::first_kind && kind < EngineKinds::first_kind + EngineKinds::count,
                messages::not_an_engine_kind);
    return kind - EngineKinds::first_kind;
}

} // namespace

void install_engine_kinds(const EngineKinds& kinds)
{
    std::lock_guard<std::mutex> lock(install_lock);
    if (const EngineKinds* current = installed.load(std::memory_order_relaxed))
    {
        base::check(*current == kinds, messages::engine_kinds_installed_twice);
        return;
    }
    installed_table = kinds;
    // Pairs with the acquire loads of the readers: whoever sees the pointer sees the table's entries.
    installed.store(&installed_table, std::memory_order_release);
}

const EngineKinds* installed_engine_kinds() noexcept
{
    // Pairs with the release store of install_engine_kinds.
    return installed.load(std::memory_order_acquire);
}

EngineKinds::Process engine_process(std::size_t kind) noexcept
{
    std::size_t index = entry_index(kind);
    const EngineKinds* kinds = installed_engine_kinds();
    return kinds == nullptr ? nullptr : kinds->process[index];
}

EngineKinds::NewState engine_new_state(std::size_t kind) noexcept
{
    std::size_t index = entry_index(kind);
    const EngineKinds* kinds = installed_engine_kinds();
    return kinds == nullptr ? nullptr : kinds->new_state[index];
}

std::uint8_t engine_whole_outputs(std::size_t kind) noexcept
{
    std::size_t index = entry_index(kind);
    const EngineKinds* kinds = installed_engine_kinds();
    return kinds == nullptr ? 0 : kinds->whole_outputs[index];
}

} // namespace tarnel::run
