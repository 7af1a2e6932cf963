#pragma once
// The stable ids of a project's live parameters: a key seen before keeps its id, a new key takes the
// counter's value. Lives as long as the project's build state and only grows; build thread.

#include "corvane/src/build/param_keys.h"
#include "tarnel/src/hir/id.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace corvane::build
{

class ParamRegistry
{
public:
    tarnel::hir::ParamId device(const DeviceParamKey& key) { return id_in(device_, key); }
    tarnel::hir::ParamId depth(const DepthParamKey& key) { return id_in(depth_, key); }
    tarnel::hir::ParamId modulator(const ModulatorParamKey& key) { return id_in(modulator_, key); }

    // Room for `count` more device parameter keys, so that a build entering many does not rehash the table
    // as it fills.
    void reserve_devices(std::size_t count) { device_.reserve(device_.size() + count); }

    // The id the next new key takes.
    std::uint64_t counter() const noexcept { return counter_; }

private:
    template <class Key>
    tarnel::hir::ParamId id_in(std::unordered_map<Key, tarnel::hir::ParamId>& map, const Key& key)
    {
        auto [at, added] = map.try_emplace(key, tarnel::hir::ParamId(counter_));
        if (added)
            ++counter_;
        return at->second;
    }

    std::unordered_map<DeviceParamKey, tarnel::hir::ParamId> device_;
    std::unordered_map<DepthParamKey, tarnel::hir::ParamId> depth_;
    std::unordered_map<ModulatorParamKey, tarnel::hir::ParamId> modulator_;
    std::uint64_t counter_ = 0;
};

} // namespace corvane::build
