#pragma once
// What the tests of the upgrade steps from version 8 on share: ids made from a number, a source of known
// ids, and the recording log sink. One test thread.

#include "base/src/uuid.h"
#include "corvane/src/document/storage/upgrade/id_source.h"
#include "corvane/tests/document/recording_log.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace corvane_test
{

// Distinct for each n below 65536 and ordered as n is.
inline base::Uuid uuid_of(int n)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = static_cast<std::uint8_t>(n >> 8);
    bytes[1] = static_cast<std::uint8_t>(n);
    bytes[6] = 0x40;
    bytes[8] = 0x80;
    return base::Uuid(bytes);
}

template <class Id> Id id_of(int n)
{
    return Id{uuid_of(n)};
}

// Hands out the ids it was given, in order; asking for one more fails the test.
class PinnedIds final : public corvane::document::storage::upgrade::IdSource
{
public:
    explicit PinnedIds(std::vector<base::Uuid> ids) : ids_(std::move(ids)) {}

    base::Uuid next() override
    {
        if (drawn_ >= ids_.size())
        {
            ADD_FAILURE() << "drew more ids than the test pinned";
            return {};
        }
        return ids_[drawn_++];
    }
    std::size_t drawn() const { return drawn_; }

private:
    std::vector<base::Uuid> ids_;
    std::size_t drawn_ = 0;
};

} // namespace corvane_test
