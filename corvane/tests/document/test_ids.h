#pragma once
// Identifiers with fixed bytes, so that tests can spell their texts.

#include "corvane/src/document/uuid_id.h"

#include <array>
#include <cstdint>

namespace corvane_test
{

// Every byte `byte`: id_of<ClipId>(0x1a) prints "1a1a1a1a-1a1a-1a1a-1a1a-1a1a1a1a1a1a".
template <class Id> Id id_of(std::uint8_t byte)
{
    std::array<std::uint8_t, 16> bytes;
    bytes.fill(byte);
    return Id{base::Uuid(bytes)};
}

} // namespace corvane_test
