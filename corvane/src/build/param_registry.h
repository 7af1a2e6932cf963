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
    tarnel::hir::ParamId device(const document::ClipId& clip, const document::DeviceParamPath& path)
    {
        return id_in(device_[clip], path);
    }
    tarnel::hir::ParamId depth(const DepthParamKey& key) { return id_in(depth_, key); }
    tarnel::hir::ParamId modulator(const ModulatorParamKey& key) { return id_in(modulator_, key); }

    // Room for `count` device parameters of `clip`, so that a clip entering many does not rehash its table
    // as it fills; a clip built before has its room already.
    void reserve_devices(const document::ClipId& clip, std::size_t count) { device_[clip].reserve(count); }
    // Room for `count` more clips with device parameters.
    void reserve_device_clips(std::size_t count) { device_.reserve(device_.size() + count); }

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

    // Per clip: a project holds tens of thousands of device parameters, and a clip's are entered together,
    // so each lands in a small table of its clip rather than at a random place in one large one.
    std::unordered_map<document::ClipId, std::unordered_map<document::DeviceParamPath, tarnel::hir::ParamId>>
        device_;
    std::unordered_map<DepthParamKey, tarnel::hir::ParamId> depth_;
    std::unordered_map<ModulatorParamKey, tarnel::hir::ParamId> modulator_;
    std::uint64_t counter_ = 0;
};

} // namespace corvane::build
