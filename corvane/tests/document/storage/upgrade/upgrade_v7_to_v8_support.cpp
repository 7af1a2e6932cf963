/*
 * Builds the ids, documents and numbers that the version 7 to 8 tests feed to the upgrade, and
 * runs one-clip upgrades for them. Clip numbers turn into ids through uuid_of, document_of keys
 * the clips by them, and upgraded_clip sends such a document through the step. reference_whole and
 * awkward_numbers serve the sweep over float picks.
 */
#include "corvane/tests/document/storage/upgrade/upgrade_v7_to_v8_support.h"

#include "corvane/src/document/storage/upgrade/upgrade_v7_to_v8.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace corvane_test::v7_to_v8
{

using namespace corvane::document;
using namespace corvane::document::storage::records;

// Only the low 16 bits of n survive, so numbers must stay within 0..65535 to remain distinct:
// 0x0102 gives first byte 1 and last byte 2.
base::Uuid uuid_of(int n)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = static_cast<std::uint8_t>(n >> 8);
    bytes[6] = 0x40;
    bytes[15] = static_cast<std::uint8_t>(n);
    return base::Uuid(bytes);
}

StoredDocumentV7 document_of(std::vector<std::pair<int, ClipV6>> clips)
{
    StoredDocumentV7 document;
    document.meta = {"Song", {"Ann"}, 48000};
    // A number given twice keeps its first clip, since emplace does not overwrite.
    for (auto& [n, clip] : clips)
        document.clips.emplace(id_of<ClipId>(n), std::move(clip));
    return document;
}

ClipV8 upgraded_clip(ClipV6 clip)
{
    std::vector<std::pair<int, ClipV6>> clips;
    clips.emplace_back(1, std::move(clip));
    auto upgraded = storage::upgrade::upgrade_v7_to_v8(document_of(std::move(clips)));
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
    // The empty clip below lets the caller carry on without touching a failed result.
    EXPECT_TRUE(upgraded) << upgraded.error().message();
    if (!upgraded || upgraded->clips.size() != 1)
        return {};
    return std::move(upgraded->clips.begin()->second);
}

std::int64_t reference_whole(float x, std::int64_t lowest, std::int64_t highest)
{
    if (std::isnan(x))
        return 0;
    // In float, 0.49999997 plus a half would round up to 1; the wider type keeps the sum below 1,
    // so the floor is 0.
    const long double magnitude = std::floor(std::fabs(static_cast<long double>(x)) + 0.5L);
    const long double whole = std::signbit(x) ? -magnitude : magnitude;
    // Both bounds are tested before the cast, as converting a value outside the integer's range is
    // undefined. The infinities end here too.
    if (whole >= static_cast<long double>(highest))
        return highest;
    if (whole <= static_cast<long double>(lowest))
        return lowest;
    return static_cast<std::int64_t>(whole);
}

std::vector<float> awkward_numbers()
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    std::vector<float> numbers = {nan,   inf,    -inf,  0.0F,   -0.0F,      0.49999997F, 2.4F,
                                  0.5F,  -0.5F,  1.5F,  2.5F,   -2.5F,      3.5F,        4.5F,
                                  1e10F, -1e10F, 1e30F, -1e30F, 8388607.5F, -8388607.5F};
    // The largest float below 2^31, then 2^31 itself, then -2^31 and the next float below it.
    numbers.push_back(2147483520.0F);
    numbers.push_back(2147483648.0F);
    numbers.push_back(-2147483648.0F);
    numbers.push_back(-2147483904.0F);
    numbers.push_back(std::numeric_limits<float>::denorm_min());
    // Every quarter from -7 to 7, which covers each option, the halves between them and positions
    // past both ends.
    for (int quarter = -28; quarter <= 28; ++quarter)
        numbers.push_back(static_cast<float>(quarter) / 4.0F);
    // The fixed seed gives the same numbers on each run, so a failure can be repeated.
    std::mt19937 random(83);
    for (int i = 0; i < 300; ++i)
        numbers.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
    return numbers;
}

} // namespace corvane_test::v7_to_v8
