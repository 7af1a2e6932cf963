// The patch's edits keep order and map in step; modulator parameters clamp and refuse what does not apply.

#include "corvane/src/document/clip/modulation/patch.h"

#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace document_clip_modulation_patch_test
{

using namespace corvane::document;
using namespace corvane::document::clip::modulation;
using corvane_test::id_of;

// Edits a patch of three modulators and checks that its order and its map change together, then
// checks single modulators through their parameter keys. The patch tests keep a copy, make an
// edit, undo it with what the edit answered, and compare the whole patch. The parameter tests need
// no patch: they write a value, look at the previous value answered, and read the new one back or
// find the modulator unchanged. The helpers build the two kinds of modulator, and an LFO made here
// starts out bipolar.
Modulator lfo(float frequency, const char* name = nullptr)
{
    Modulator modulator{std::nullopt, LfoModulator{frequency, true}};
    if (name != nullptr)
        modulator.name = name;
    return modulator;
}

// Unlike the LFO helper, this one starts with the flag off and never has a name.
Modulator random_source(std::uint64_t seed)
{
    return Modulator{std::nullopt, RandomModulator{seed, false}};
}

ModulatorParamId param(std::string_view text)
{
    return ModulatorParamId::checked(text);
}

class PatchEdits : public ::testing::Test
{
protected:
    // Three modulators listed a, b, c.
    void SetUp() override
    {
        patch.insert_modulator_at(a, lfo(1.0f, "first"), 0);
        // c goes in at 1 first, and b, inserted at 1 after it, pushes it to 2. The order a, b, c
        // therefore depends on insertion and not on the sequence of calls.
        patch.insert_modulator_at(c, random_source(7), 1);
        patch.insert_modulator_at(b, lfo(2.0f), 1);
    }

    ModulatorId a = id_of<ModulatorId>(0xa1);
    ModulatorId b = id_of<ModulatorId>(0xb2);
    ModulatorId c = id_of<ModulatorId>(0xc3);
    Patch patch;
};

TEST_F(PatchEdits, InsertPlacesIdsAtTheirIndex)
{
    EXPECT_EQ(patch.order, (std::vector<ModulatorId>{a, b, c}));
    EXPECT_EQ(patch.modulators.size(), 3u);
    ASSERT_NE(patch.modulator(b), nullptr);
    EXPECT_EQ(patch.modulator(b)->content, ModulatorContent(LfoModulator{2.0f, true}));
    EXPECT_EQ(patch.modulator(id_of<ModulatorId>(0x01)), nullptr);
}

TEST_F(PatchEdits, RemoveAndReinsertRestoreTheOrder)
{
    for (const ModulatorId& id : {a, b, c})
    {
        SCOPED_TRACE(id.to_string());
        const Patch before = patch;
        // Answers the modulator and the index it had, and both go back in below. For b that index
        // is 1, so a removal that answered the end of the list would fail the comparison.
        auto removed = patch.remove_modulator(id);
        ASSERT_TRUE(removed.has_value());
        EXPECT_EQ(patch.order.size(), 2u);
        EXPECT_EQ(patch.modulator(id), nullptr);
        patch.insert_modulator_at(id, removed->first, removed->second);
        EXPECT_EQ(patch, before);
    }
    EXPECT_EQ(patch.remove_modulator(a)->second, 0u);
    // c began at 2 but stands at 1 once a has been removed, and the answer is the current place.
    EXPECT_EQ(patch.remove_modulator(c)->second, 1u);
    EXPECT_EQ(patch.order, (std::vector<ModulatorId>{b}));
}

TEST_F(PatchEdits, RemoveOfAnAbsentIdChangesNothing)
{
    const Patch before = patch;
    // An unknown id is answered with nothing. That differs from an id held in the map but missing
    // from the order, which stops the program.
    EXPECT_FALSE(patch.remove_modulator(id_of<ModulatorId>(0x01)).has_value());
    EXPECT_EQ(patch, before);
}

TEST_F(PatchEdits, RenameAnswersThePreviousNameAndRoundTrips)
{
    const Patch before = patch;
    EXPECT_EQ(patch.rename_modulator(a, "lead wobble"), std::optional<std::string>("first"));
    EXPECT_EQ(patch.modulator(a)->name, std::optional<std::string>("lead wobble"));
    EXPECT_EQ(patch.rename_modulator(a, "first"), std::optional<std::string>("lead wobble"));
    EXPECT_EQ(patch, before);

    // The modulator had no name, so the answer is empty although the rename took effect. Renaming
    // an unknown id below gives the same empty answer, so the answer alone does not tell the two
    // apart.
    EXPECT_EQ(patch.rename_modulator(b, "named"), std::nullopt);
    // Renaming to nothing removes the name, which brings b back to where it began.
    EXPECT_EQ(patch.rename_modulator(b, std::nullopt), std::optional<std::string>("named"));
    EXPECT_EQ(patch, before);

    EXPECT_EQ(patch.rename_modulator(id_of<ModulatorId>(0x01), "lost"), std::nullopt);
    EXPECT_EQ(patch, before);
}

struct FrequencyCase
{
    const char* name;
    float offered;
    float stored;
};

TEST(ModulatorParams, FrequencyIsClampedAndNonFiniteBecomesOne)
{
    // The range runs from 0.01 to 20. Infinity becomes 1 and not 20, so non-finite values must be
    // caught before the clamp; NaN could not be placed by comparisons at all.
    const FrequencyCase cases[] = {
        {"InRange", 3.5f, 3.5f},
        {"Zero", 0.0f, 0.01f},
        {"Negative", -5.0f, 0.01f},
        {"Above", 1000.0f, 20.0f},
        {"Bounds", 20.0f, 20.0f},
        {"Infinite", std::numeric_limits<float>::infinity(), 1.0f},
        {"NegativeInfinite", -std::numeric_limits<float>::infinity(), 1.0f},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), 1.0f},
    };
    for (const FrequencyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Modulator modulator = lfo(4.0f);
        // The answer is the 4.0 held before the write, whatever is offered; the adjusted value is
        // seen only by reading it back.
        EXPECT_EQ(modulator.set_param_value(param("frequency"), ScalarValue::decimal(c.offered)),
                  ScalarValue::decimal(4.0f));
        EXPECT_EQ(modulator.param_value(param("frequency")), ScalarValue::decimal(c.stored));
    }
}

struct RefusedCase
{
    const char* name;
    // Kept as the reference: the test writes to a copy and compares it with this one.
    Modulator modulator;
    std::string_view param;
    ScalarValue offered;
};

TEST(ModulatorParams, WhatDoesNotApplyAnswersNoneAndChangesNothing)
{
    // Three reasons to refuse: the key belongs to the other kind, as with frequency on a random
    // source; the scalar has the wrong type, such as integer 1 for a flag; or the key is no
    // parameter of the modulator at all.
    const RefusedCase cases[] = {
        {"FrequencyOnRandom", random_source(3), "frequency", ScalarValue::decimal(2.0f)},
        {"BipolarWithInteger", lfo(1.0f), "bipolar", ScalarValue::integer(1)},
        {"BipolarWithDecimal", random_source(3), "bipolar", ScalarValue::decimal(1.0f)},
        {"FrequencyWithInteger", lfo(1.0f), "frequency", ScalarValue::integer(2)},
        {"Seed", random_source(3), "seed", ScalarValue::integer(2)},
        {"Unknown", lfo(1.0f), "rate", ScalarValue::decimal(2.0f)},
    };
    for (const RefusedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Modulator modulator = c.modulator;
        EXPECT_FALSE(modulator.set_param_value(param(c.param), c.offered).has_value());
        EXPECT_EQ(modulator, c.modulator);
    }
    // The seed is part of the modulator's content but is not offered as a parameter, so it can be
    // neither read nor written by key.
    EXPECT_FALSE(random_source(3).param_value(param("seed")).has_value());
    EXPECT_FALSE(random_source(3).param_value(param("frequency")).has_value());
}

TEST(ModulatorParams, BipolarOnEitherKind)
{
    // The LFO starts with the flag on and the random source with it off, so both directions of the
    // switch are tried.
    for (Modulator modulator : {lfo(1.0f), random_source(9)})
    {
        // The value is dereferenced without a check, so both kinds must know the key and hold a
        // boolean under it.
        bool before = *modulator.param_value(param("bipolar"))->as_bool();
        EXPECT_EQ(modulator.set_param_value(param("bipolar"), ScalarValue::boolean(!before)),
                  ScalarValue::boolean(before));
        EXPECT_EQ(modulator.param_value(param("bipolar")), ScalarValue::boolean(!before));
    }
}

} // namespace document_clip_modulation_patch_test
