#pragma once
// The keys under which a build keeps the live parameters of its clips: device parameters, modulation depths
// and modulator parameters, each with the clip it belongs to. Plain values, hashed by their parts.

#include "corvane/src/document/input_path.h"
#include "corvane/src/document/source.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/uuid_id.h"

#include <cstddef>
#include <functional>

namespace corvane::build
{

struct DeviceParamKey
{
    document::ClipId clip;
    document::DeviceParamPath path;

    friend bool operator==(const DeviceParamKey&, const DeviceParamKey&) = default;
    std::size_t hash() const noexcept;
};

// Equal when the clips, the targets (same kind, equal identifiers) and the sources are equal.
struct DepthParamKey
{
    document::InputPath target;
    document::ClipId clip;
    document::Source source;

    friend bool operator==(const DepthParamKey&, const DepthParamKey&) = default;
    std::size_t hash() const noexcept;
};

struct ModulatorParamKey
{
    document::ClipId clip;
    document::ModulatorId modulator;
    document::ModulatorParamId param;

    friend bool operator==(const ModulatorParamKey&, const ModulatorParamKey&) = default;
    std::size_t hash() const noexcept;
};

} // namespace corvane::build

// Not declared noexcept, unlike the others: the standard library then keeps each key's hash in its table
// node, so a table of a whole project's device parameters (tens of thousands) compares stored hashes as
// it walks a bucket and grows without hashing every key's text again.
template <> struct std::hash<corvane::build::DeviceParamKey>
{
    std::size_t operator()(const corvane::build::DeviceParamKey& key) const { return key.hash(); }
};
template <> struct std::hash<corvane::build::DepthParamKey>
{
    std::size_t operator()(const corvane::build::DepthParamKey& key) const noexcept { return key.hash(); }
};
template <> struct std::hash<corvane::build::ModulatorParamKey>
{
    std::size_t operator()(const corvane::build::ModulatorParamKey& key) const noexcept { return key.hash(); }
};
