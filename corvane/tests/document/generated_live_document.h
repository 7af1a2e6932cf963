#pragma once
// A sound document of many clips for the benchmarks: groups of four, a notes clip and three stacks each
// playing the one before it twice, every clip with inputs, modulators, four channels of devices and sends,
// and modulations of device, modulator, core and instance targets; a tempo of 120 and a sample rate of
// 48000. The identifiers come from a seeded sequence, the same on every run, so that what a benchmark
// builds from the document can be compared between two builds of the program; the clips are not placed in
// the tree.

#include "base/src/uuid.h"
#include "corvane/src/document/document.h"

#include <cstdint>

namespace corvane_test
{

// Version-4 ids drawn from a fixed seed (splitmix64): in no particular order, like random ones, but the
// same sequence on every run.
class SeededIds
{
public:
    explicit SeededIds(std::uint64_t seed = 0x5eed'1d5u) : state_(seed) {}

    base::Uuid next_uuid();
    template <class Id> Id next() { return Id{next_uuid()}; }

private:
    std::uint64_t next_word();

    std::uint64_t state_;
};

// Draws its ids from `ids`; the overload without starts a sequence of the default seed.
corvane::document::Document generated_live_document(std::int64_t clip_count, SeededIds& ids);
corvane::document::Document generated_live_document(std::int64_t clip_count);

} // namespace corvane_test
