// The build driver on small documents: which clips it leaves out and why, that the result does not depend
// on hash-map order, function ids and names, colliding ids, the optimise switch and the sweep limit; and
// the run harness over the stand-in clip functions and a program reaching an engine processor.

#include "corvane/src/build/build.h"

#include "base/src/log.h"
#include "corvane/src/build/binding_issues.h"
#include "corvane/src/build/function_ids.h"
#include "corvane/src/build/optimise.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/document_fixture.h"
#include "corvane/tests/build/support/run_clip.h"
#include "tarnel/src/hir/builder.h"
#include "tarnel/src/hir/lower/module.h"
#include "tarnel/src/mir/opt/pipeline.h"
#include "tarnel/src/mir/print.h"
#include "tarnel/src/mir/verify.h"
#include "tarnel/src/ops/engine.h"
#include "tarnel/tests/support/block_sizes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace build_build_test
{

using namespace corvane::document;
using corvane::build::Build;
using corvane::build::BuildState;
using corvane::build::LeaveOutReason;
using corvane_test::DocumentFixture;
using corvane_test::id_with;
using data_type::ChannelLayout;
using data_type::ChannelType;

// Compiles small documents made by DocumentFixture and compares the result with expectations
// written out by hand. The usual path is fixture, document(), build_of with a BuildState, then
// checks on the Build's reasons, functions and parameter tables; one table of cases serves both
// the leave-out test and the map-order test. BuildState carries kept functions and options from
// build to build, so a test starts with a new one unless reuse is its subject. Later tests run
// compiled functions block by block, or call the binding check and the parameter registry
// directly. Ids a to d ascend, which the sorted expectations rely on.
const ClipId a = id_with<ClipId>(0xa, 0xa);
const ClipId b = id_with<ClipId>(0xb, 0xb);
const ClipId c = id_with<ClipId>(0xc, 0xc);
const ClipId d = id_with<ClipId>(0xd, 0xd);
const ClipId absent = id_with<ClipId>(0xee, 0xee);
const AssetId asset = id_with<AssetId>(0xa55e7, 1);
const ChannelId mono_out = id_with<ChannelId>(0xc4, 1);
const ChannelId stereo_out = id_with<ChannelId>(0xc4, 2);

// The number is the low half of the id, so instance(3) sorts before instance(9), and instance(0)
// has a low half of zero, which a test below needs.
InstanceId instance(std::uint64_t n)
{
    return id_with<InstanceId>(0x1157, n);
}

// Records a failed build without ending the test, since a function that returns a value cannot use
// ASSERT, and hands back an empty Build for the checks that follow. The state stays with the
// caller, so a test can set options before the build and look at what was kept after it.
Build build_of(const Document& document, BuildState& state)
{
    auto build = corvane::build::compile_document(document, state);
    if (!build.ok())
        ADD_FAILURE() << build.error().message();
    return build.ok() ? std::move(*build) : Build{};
}

LeaveOutReason issue(DocumentIssue issue)
{
    return LeaveOutReason{LeaveOutReason::Issue{std::move(issue)}};
}
// The clips to name are those where the trouble starts, not the direct children: when d holds c
// and c holds a broken a, d is expected to name a.
LeaveOutReason depends(std::vector<ClipId> clips)
{
    return LeaveOutReason{LeaveOutReason::DependsOnLeftOut{std::move(clips)}};
}
const LeaveOutReason cycle = issue(DocumentIssue{DocumentIssue::DependencyCycle{}});

// An ordered copy compares, and prints on a failure, in id order however the source map iterates.
std::map<ClipId, LeaveOutReason> sorted(const corvane::build::LeftOutMap& map)
{
    return {map.begin(), map.end()};
}

// The module holds its functions through pointers, which differ between builds even when the
// functions are the same. Printing each one under its id lets two modules be compared by content.
std::map<std::uint64_t, std::string> printed(const tarnel::mir::MirModule& module)
{
    std::map<std::uint64_t, std::string> out;
    for (const auto& [id, function] : module.functions)
        out.emplace(id.value, tarnel::mir::print_function(*function));
    return out;
}

// Keeps the fixture rather than a finished document, so that each test can ask for the document
// with a seed of its own. The compiled list must be in ascending id order, as it is compared with
// a sorted vector.
struct LeaveOutCase
{
    const char* name;
    DocumentFixture fixture;
    std::map<ClipId, LeaveOutReason> left_out;
    std::vector<ClipId> compiled;
};

std::vector<LeaveOutCase> leave_out_cases()
{
    // Passes the four numbers on in the same order, always over the one shared asset; whether that
    // asset is registered, and with what length and rate, is up to each case.
    auto audio = [](std::int64_t h, std::int64_t bs, std::int64_t t, std::int64_t e)
    { return corvane_test::audio_core(asset, h, bs, t, e); };
    std::vector<LeaveOutCase> cases;
    cases.push_back({"empty document", DocumentFixture(), {}, {}});
    {
        // Clips a and b hold each other, so both get the cycle as their reason rather than naming
        // one another. Clip c holds a, and d holds only c, yet d is expected to name a as well.
        DocumentFixture f;
        f.clip(a, corvane_test::stack_core())
            .clip(b, corvane_test::stack_core())
            .clip(c, corvane_test::stack_core())
            .clip(d, corvane_test::stack_core())
            .instance(a, instance(1), b)
            .instance(b, instance(2), a)
            .instance(c, instance(3), a)
            .instance(d, instance(4), c);
        cases.push_back({"a cycle, its holder and the holder's holder name the cycle's clip",
                         f,
                         {{a, cycle}, {b, cycle}, {c, depends({a})}, {d, depends({a})}},
                         {}});
    }
    {
        // Instance 3 is added after instance 9 and points at the larger missing clip id, 0xef
        // against 0xee. Expecting 3 shows that the smallest instance id wins, not the first added
        // nor the smallest target. The three instances of a inside b must still give a single
        // entry, and c reaches a through b.
        DocumentFixture f;
        f.clip(a, corvane_test::sequence_core())
            .clip(b, corvane_test::stack_core())
            .clip(c, corvane_test::stack_core())
            .instance(a, instance(9), absent)
            .instance(a, instance(3), id_with<ClipId>(0xef, 0))
            .instance(b, instance(5), a)
            .instance(b, instance(6), a)
            .instance(b, instance(7), a)
            .instance(c, instance(8), b);
        cases.push_back({"dangling instances name the smallest; holders through a chain list the root once",
                         f,
                         {{a, issue(DocumentIssue{DocumentIssue::DanglingInstanceRef{instance(3)}})},
                          {b, depends({a})},
                          {c, depends({a})}},
                         {}});
    }
    {
        // The asset has 1000 frames: a range ending at 1000 fits, and 1001 is one too many. A
        // start of -1 and the unordered pair 20, 10 end well inside the asset but are reported as
        // the same issue.
        DocumentFixture f;
        f.asset(asset, 1000, 48000)
            .clip(a, audio(0, 10, 20, 1000))
            .clip(b, audio(0, 10, 20, 1001))
            .clip(c, audio(-1, 10, 20, 30))
            .clip(d, audio(0, 20, 10, 30));
        cases.push_back({"an audio range up to the asset's end compiles; past it, or unordered, is left out",
                         f,
                         {{b, issue(DocumentIssue{DocumentIssue::ClipRangePastAssetEnd{asset}})},
                          {c, issue(DocumentIssue{DocumentIssue::ClipRangePastAssetEnd{asset}})},
                          {d, issue(DocumentIssue{DocumentIssue::ClipRangePastAssetEnd{asset}})}},
                         {a}});
    }
    {
        // A stored registry may claim any length; a range the engine's rate could not hold is left out before
        // the operator would stop on it.
        const std::int64_t limit = std::int64_t{22050} << 31;
        // The asset claims 2^63 frames, more than the largest end used here, 2^63 - 1, so the
        // check against its length lets these ranges through and the rate limit has to decide.
        // That limit is 2^31 seconds at 22050 frames a second: an end one frame below it compiles,
        // an end exactly on it does not.
        DocumentFixture f;
        f.asset(asset, std::uint64_t{1} << 63, 22050)
            .clip(a, audio(0, 10, 20, limit - 1))
            .clip(b, audio(0, 10, 20, limit))
            .clip(c, audio(0, std::int64_t{1} << 62, std::int64_t{1} << 62,
                           std::numeric_limits<std::int64_t>::max()));
        cases.push_back({"a range whose end no engine rate could hold is left out",
                         f,
                         {{b, issue(DocumentIssue{DocumentIssue::ClipRangePastAssetEnd{asset}})},
                          {c, issue(DocumentIssue{DocumentIssue::ClipRangePastAssetEnd{asset}})}},
                         {a}});
    }
    {
        // The asset is registered, but with rate 0, and is expected to count as missing. Clip c
        // holds both broken clips and names both; d holds only c and must end up with the same
        // two.
        DocumentFixture f;
        f.asset(asset, 1000, 0)
            .clip(a, audio(0, 10, 20, 30))
            .clip(b, audio(0, 10, 20, 30))
            .clip(c, corvane_test::stack_core())
            .clip(d, corvane_test::stack_core())
            .instance(c, instance(1), a)
            .instance(c, instance(2), b)
            .instance(d, instance(3), c);
        cases.push_back(
            {"an asset of rate 0 is missing; holders found in the build loop list each child once",
             f,
             {{a, issue(DocumentIssue{DocumentIssue::MissingAsset{asset}})},
              {b, issue(DocumentIssue{DocumentIssue::MissingAsset{asset}})},
              {c, depends({a, b})},
              {d, depends({a, b})}},
             {}});
    }
    {
        DocumentFixture f;
        f.clip(a, audio(0, 10, 20, 30)).clip(b, corvane_test::stack_core()).instance(b, instance(1), a);
        cases.push_back({"an asset not in the registry",
                         f,
                         {{a, issue(DocumentIssue{DocumentIssue::MissingAsset{asset}})}, {b, depends({a})}},
                         {}});
    }
    {
        // A bool input as the base of an LFO's decimal frequency is a source-type issue.
        const ClipInputId flag = id_with<ClipInputId>(0xf1a9, 1);
        const ModulatorId wave = id_with<ModulatorId>(0x1f0, 1);
        const InputPath rate{InputPath::ModulatorParam{wave, ModulatorParamId::checked("frequency")}};
        // Adds the bool input and the modulator, then ties the input to the frequency. It returns
        // the fixture it was given, so a caller can go on chaining; without the two additions the
        // binding would name things the clip does not have.
        auto broken = [&](DocumentFixture& f, const ClipId& clip) -> DocumentFixture&
        {
            return f.input(clip, flag, corvane_test::bool_input(true))
                .modulator(clip, wave, corvane_test::lfo(1.0f, true))
                .base(clip, rate, Source::input(flag));
        };
        const LeaveOutReason rate_mismatch = issue(
            DocumentIssue{DocumentIssue::SourceTypeMismatch{rate, Source::input(flag), SourceRole::base}});
        {
            DocumentFixture f;
            f.asset(asset, 1000, 48000).clip(a, audio(0, 10, 20, 30));
            broken(f, a).clip(b, corvane_test::stack_core()).instance(b, instance(1), a);
            cases.push_back({"a broken binding leaves the clip out with its first issue",
                             f,
                             {{a, rate_mismatch}, {b, depends({a})}},
                             {}});
        }
        {
            // The clip has two faults, and a clip gets one reason: the missing asset has to be the
            // one reported.
            DocumentFixture f;
            f.clip(a, audio(0, 10, 20, 30));
            broken(f, a);
            cases.push_back({"a missing asset beats broken bindings",
                             f,
                             {{a, issue(DocumentIssue{DocumentIssue::MissingAsset{asset}})}},
                             {}});
        }
        {
            // The layer's "enabled" input is a bool: an integer stored for it is a stored-value issue, which
            // comes after the source-type issues whatever the targets' order.
            const std::string enabled = "enabled:" + instance(1).to_string();
            DocumentFixture f;
            f.clip(a, corvane_test::stack_core())
                .clip(b, corvane_test::stack_core())
                .instance(a, instance(1), b);
            // The key names instance 1, so it has to match the instance added just above. Clip b
            // still compiles in this case: being left out passes from a held clip to its holder,
            // never from holder to held.
            f.core_value(a, enabled, ScalarValue::integer(3));
            broken(f, a);
            cases.push_back(
                {"source-type issues come before stored-value issues", f, {{a, rate_mismatch}}, {b}});
        }
    }
    {
        // Clip c is reached twice, from a directly and through b, and must still compile to one
        // function; the size check on the module would catch a second copy.
        DocumentFixture f;
        f.clip(a, corvane_test::stack_core())
            .clip(b, corvane_test::sequence_core())
            .clip(c, corvane_test::stack_core())
            .instance(a, instance(1), b)
            .instance(a, instance(2), c)
            .instance(b, instance(3), c);
        cases.push_back({"a chain of holders compiles whole", f, {}, {a, b, c}});
    }
    return cases;
}

// Checks each case from both sides: the reasons against the expected map, and then the clip
// functions, the HIR, the compiled module and the heads against the clips that should have made
// it. A clip that is left out in one place but lingers in another fails here.
TEST(CompileDocument, LeavesOutClipsThatCannotBeBuiltWithTheirReasons)
{
    for (const LeaveOutCase& test : leave_out_cases())
    {
        SCOPED_TRACE(test.name);
        const Document document = test.fixture.document();
        BuildState state;
        const Build build = build_of(document, state);
        EXPECT_EQ(sorted(build.left_out), test.left_out);
        std::vector<ClipId> compiled;
        for (const auto& [id, function] : build.clip_functions)
            compiled.push_back(id);
        std::sort(compiled.begin(), compiled.end());
        EXPECT_EQ(compiled, test.compiled);
        // A left-out clip must not even have its function id declared, so a half-finished function
        // cannot stay behind in the HIR.
        for (const auto& [id, reason] : build.left_out)
        {
            EXPECT_FALSE(build.hir.is_declared(corvane::build::clip_function_id(id)));
            EXPECT_FALSE(build.heads.contains(id));
        }
        for (const ClipId& id : test.compiled)
        {
            EXPECT_NE(build.hir.function(corvane::build::clip_function_id(id)), nullptr);
            EXPECT_TRUE(build.module.functions.contains(corvane::build::clip_function_id(id)));
            // Has to be an ASSERT, because the next line reads the entry with at(), which throws
            // when the key is absent.
            ASSERT_TRUE(state.head_table.contains(id));
            EXPECT_EQ(build.heads.at(id), state.head_table.at(id).head);
        }
        // One function for each compiled clip and none besides. The tempo after it is the
        // fixture's default and is expected even when no clip compiled.
        EXPECT_EQ(build.module.functions.size(), test.compiled.size());
        EXPECT_EQ(build.tempo, 120.0f);
    }
}

TEST(CompileDocument, ShuffledMapsGiveTheSameBuild)
{
    for (const LeaveOutCase& test : leave_out_cases())
    {
        SCOPED_TRACE(test.name);
        BuildState first_state;
        // Each build gets a state of its own. With a shared one, the second build could agree
        // merely because it found what the first had kept.
        BuildState second_state;
        const Build first = build_of(test.fixture.document(11), first_state);
        const Build second = build_of(test.fixture.document(2027), second_state);
        EXPECT_EQ(sorted(first.left_out), sorted(second.left_out));
        EXPECT_EQ(printed(first.module), printed(second.module));
        // The printed functions alone would not be enough. ParamRegistry hands out ids by a
        // counter in the order keys are first asked for, so a visit order that followed the hash
        // maps could show up as different ids in these tables.
        EXPECT_EQ(first.module.params, second.module.params);
        EXPECT_EQ(*first.device_params, *second.device_params);
        EXPECT_EQ(*first.depth_params, *second.depth_params);
        EXPECT_EQ(*first.modulator_params, *second.modulator_params);
    }
}

TEST(CompileDocument, FunctionIdsAndNames)
{
    // 3f2a9c1b-0000-4000-8000-00000000ab01
    const ClipId unnamed = id_with<ClipId>(0x3f2a9c1b00004000ull, 0x800000000000ab01ull);
    EXPECT_EQ(corvane::build::clip_function_id(unnamed).value, 0x274b'67a6'ff1a'8295ull);
    // The head's id is the clip's id with a fixed non-zero constant XORed in, so the two can never
    // be equal for the same clip. The written-out numbers pin the mapping: a change to the mixing
    // fails here.
    EXPECT_EQ(corvane::build::head_function_id(unnamed).value,
              0x274b'67a6'ff1a'8295ull ^ 0x484541445f445552ull);
    EXPECT_EQ(corvane::build::clip_function_id(id_with<ClipId>(0, 0)).value, 0u);
    // Without a name, the function is called by the first eight hex digits of the clip's id. A
    // given name is lowered and its space becomes an underscore; "--" leaves nothing usable and
    // falls back to the digits.
    EXPECT_EQ(corvane::build::clip_function_name(std::nullopt, unnamed), "3f2a9c1b");
    EXPECT_EQ(corvane::build::clip_function_name(std::string("Drum Loop"), unnamed), "drum_loop");
    EXPECT_EQ(corvane::build::clip_function_name(std::string("--"), unnamed), "3f2a9c1b");

    DocumentFixture f;
    f.clip(unnamed, corvane_test::stack_core()).clip(a, corvane_test::stack_core(), "Drum Loop");
    BuildState state;
    const Build build = build_of(f.document(), state);
    EXPECT_EQ(build.hir.function(corvane::build::clip_function_id(unnamed))->name, "3f2a9c1b");
    EXPECT_EQ(build.hir.function(corvane::build::clip_function_id(a))->name, "drum_loop");
    std::vector<std::string> params;
    // Parameters are passed by position, so their order matters as much as their names. The clock
    // function built by hand further down declares the same four in the same order.
    for (tarnel::hir::VarId var : build.hir.function(corvane::build::clip_function_id(a))->params)
        params.push_back(
            *build.hir.function(corvane::build::clip_function_id(a))->variables[var.index()].name);
    EXPECT_EQ(params, (std::vector<std::string>{"body_dist", "trigger_key", "instance_key", "tempo"}));
}

// The inverse of the finaliser the function ids mix with, to make two ids meet on purpose.
std::uint64_t unmix_function_bits(std::uint64_t x)
{
    // Undoes x ^ x >> 31. The shifted terms go on at multiples of 31, and as 93 is past the 64
    // bits, 31 and 62 are enough; the same holds for 27 with 54 and for 30 with 60. Shifts bind
    // tighter than XOR, so no brackets are needed. The steps run in the reverse of the finaliser's
    // order.
    x ^= x >> 31 ^ x >> 62;
    // This factor and the one below are the inverses, modulo 2^64, of the finaliser's odd
    // multipliers, so each product restores the value from before the multiplication.
    x *= 0x319642b2d24d8ec3ull;
    x ^= x >> 27 ^ x >> 54;
    x *= 0x96de1b173f119089ull;
    x ^= x >> 30 ^ x >> 60;
    return x;
}

// Each pair shares one half, so an id made from the other half alone would still pass for that
// pair but fail for the second. Having both pairs in one document rules out dropping either half.
TEST(CompileDocument, IdsThatDifferOnlyInOneHalfCompileSideBySide)
{
    // As hand-made or imported ids may: the same low half, or the same high half.
    const ClipId a_low = id_with<ClipId>(2, 0x55);
    const ClipId b_low = id_with<ClipId>(1, 0x55);
    const ClipId a_high = id_with<ClipId>(0x1234, 1);
    const ClipId b_high = id_with<ClipId>(0x1234, 2);
    DocumentFixture f;
    for (const ClipId& id : {a_low, b_low, a_high, b_high})
        f.clip(id, corvane_test::stack_core());
    BuildState state;
    const Build build = build_of(f.document(), state);
    EXPECT_TRUE(build.left_out.empty());
    // A set drops repeats, so its size of 4 at the end proves that no two of the clips share a
    // function id.
    std::set<tarnel::hir::FunctionId> ids;
    for (const ClipId& id : {a_low, b_low, a_high, b_high})
    {
        ASSERT_TRUE(build.clip_functions.contains(id));
        EXPECT_NE(build.hir.function(build.clip_functions.at(id)), nullptr);
        ids.insert(build.clip_functions.at(id));
    }
    EXPECT_EQ(ids.size(), 4u);
}

TEST(CompileDocument, ACollidingFunctionIdLeavesTheLaterClipAndItsHoldersOut)
{
    // Unrelated clips go in descending id order: `first` compiles before `later`, whose id is made to fold
    // into the same number (the low half takes in what the high half mixes to).
    const std::uint64_t mixed_high =
        unmix_function_bits(corvane::build::clip_function_id(id_with<ClipId>(2, 0)).value);
    // With mix(0) = 0, the id of (2, 0) is mix(mix(2)), and unmixing it once gives mix(2). The low
    // half of `first` is 0x55 ^ mix(2), so folding in its high half cancels mix(2) and leaves
    // mix(0x55). For `later` the high half adds nothing, which gives mix(0x55) again.
    const ClipId first = id_with<ClipId>(2, 0x55 ^ mixed_high);
    const ClipId later = id_with<ClipId>(0, 0x55);
    const ClipId holder = id_with<ClipId>(0, 0x77);
    // Everything after this depends on the two ids really meeting, so the test ends here if the
    // hashing changes and the made-up id no longer collides.
    ASSERT_EQ(corvane::build::clip_function_id(first), corvane::build::clip_function_id(later));
    DocumentFixture f;
    f.clip(first, corvane_test::stack_core())
        .clip(later, corvane_test::stack_core())
        .clip(holder, corvane_test::stack_core())
        .instance(holder, instance(1), later);
    BuildState state;
    const Build build = build_of(f.document(), state);
    // The refused clip names the one that already owns the id. The holder names `later`, the clip
    // it cannot have, and not `first`, which compiled without trouble.
    EXPECT_EQ(sorted(build.left_out), (std::map<ClipId, LeaveOutReason>{
                                          {later, LeaveOutReason{LeaveOutReason::FunctionIdCollision{first}}},
                                          {holder, depends({later})}}));
    EXPECT_EQ(build.clip_functions.size(), 1u);
    EXPECT_EQ(build.clip_functions.at(first), corvane::build::clip_function_id(first));
}

// An id read from a file may end in eight zero bytes; its call keeps state under the replacement key
// instead of stopping the build.
TEST(CompileDocument, AnInstanceIdWithAZeroLowHalfIsCalledUnderTheReplacementKey)
{
    DocumentFixture f;
    f.clip(a, corvane_test::stack_core()).clip(b, corvane_test::stack_core()).instance(a, instance(0), b);
    BuildState state;
    const Build build = build_of(f.document(), state);
    ASSERT_TRUE(build.left_out.empty());
    std::vector<std::optional<tarnel::hir::StateKey>> keys;
    // Collects the key of every call in the function and not just the first, so an extra call, or
    // a call without a key, fails the comparison too.
    for (const tarnel::hir::Expr& expr : build.hir.function(corvane::build::clip_function_id(a))->exprs)
        if (const auto* call = expr.as<tarnel::hir::Call>())
            keys.push_back(call->shared_state);
    EXPECT_EQ(keys, std::vector{std::optional(tarnel::hir::StateKey(0x2545F4914F6CDD1Dull))});
}

TEST(CompileDocument, WithoutOptimiseTheModuleIsTheLoweringOutput)
{
    DocumentFixture f;
    f.clip(a, corvane_test::stack_core(), "A")
        .output(a, mono_out, ChannelType::audio(ChannelLayout::mono))
        .output(a, stereo_out, ChannelType::audio(ChannelLayout::stereo))
        .clip(b, corvane_test::stack_core())
        .output(b, mono_out, ChannelType::notes());
    BuildState state;
    state.options.optimize = false;
    const Build build = build_of(f.document(), state);
    // Lowers the same HIR a second time, outside the build driver, to have something independent
    // to compare with.
    auto lowered = tarnel::hir::lower::lower_module(build.hir);
    ASSERT_TRUE(lowered.ok());
    EXPECT_EQ(printed(build.module), printed(*lowered));
    // Two empty modules would also be equal; the count makes sure both clips were really compared.
    EXPECT_EQ(printed(build.module).size(), 2u);
    // The state must keep the functions of a build that skips the optimiser as well, in the same
    // form as the module has them.
    std::map<std::uint64_t, std::string> last;
    for (const auto& [id, function] : state.last_functions)
        last.emplace(id.value, tarnel::mir::print_function(*function));
    EXPECT_EQ(last, printed(build.module));
}

// The state's copies are assigned over the previous build's: whatever that build kept, each later build
// leaves exactly its own optimised functions, the clips it no longer has dropped and the changed ones
// replaced.
TEST(CompileDocument, EachBuildReplacesTheKeptFunctionsWithItsOwn)
{
    DocumentFixture two;
    two.clip(a, corvane_test::stack_core(), "A")
        .output(a, mono_out, ChannelType::audio(ChannelLayout::mono))
        .output(a, stereo_out, ChannelType::audio(ChannelLayout::stereo))
        .clip(b, corvane_test::stack_core())
        .output(b, mono_out, ChannelType::notes());
    DocumentFixture one;
    one.clip(a, corvane_test::stack_core(), "A").output(a, mono_out, ChannelType::audio(ChannelLayout::mono));
    BuildState state;
    // One state serves all three builds. Going from two to one, b has to disappear and a has to
    // lose its stereo output; going back, both have to return in full. Anything stale from the
    // build before would show in the comparison.
    for (DocumentFixture* fixture : {&two, &one, &two})
    {
        const Build build = build_of(fixture->document(), state);
        std::map<std::uint64_t, std::string> last;
        for (const auto& [id, function] : state.last_functions)
            last.emplace(id.value, tarnel::mir::print_function(*function));
        EXPECT_EQ(last, printed(build.module));
    }
}

// A build asked for its steps' times writes them with the functions it built and the sweeps the optimiser
// ran over them, which a second optimisation of the same lowering repeats; a build that does not optimise
// runs none.
TEST(CompileDocument, WritesItsStepTimesWithTheFunctionsAndSweepsWhenAsked)
{
    DocumentFixture f;
    f.clip(a, corvane_test::stack_core(), "A")
        .output(a, mono_out, ChannelType::audio(ChannelLayout::mono))
        .clip(b, corvane_test::stack_core())
        .output(b, mono_out, ChannelType::notes());
    for (const bool optimize : {true, false})
    {
        SCOPED_TRACE(optimize ? "optimised" : "not optimised");
        BuildState state;
        state.options.optimize = optimize;
        corvane::build::BuildPhaseTimes times;
        // Both counters start at a wrong value to prove that the build writes them. Without
        // optimising, the expected sweeps are 0, and a counter left alone would still read 99.
        times.functions = 99;
        times.sweeps = 99;
        state.phase_times = &times;
        const Build build = build_of(f.document(), state);
        EXPECT_EQ(times.functions, build.module.functions.size());
        std::uint64_t sweeps = 0;
        if (optimize)
        {
            tarnel::hir::lower::LoweringScratch scratch;
            auto lowered = tarnel::hir::lower::lower_functions(build.hir, scratch, {});
            ASSERT_TRUE(lowered.ok());
            // The passes take the same options as the build, and the loop below uses the same
            // sweep limit. Other settings could need another number of sweeps, and the totals
            // would differ for no good reason.
            const auto passes = tarnel::mir::opt::make_passes(tarnel::mir::opt::SimplifyOptions{
                state.options.assume_finite, state.options.ignore_zero_sign});
            for (auto& [id, function] : lowered->functions)
                sweeps +=
                    tarnel::mir::opt::optimise_function(function, passes, corvane::build::sweep_limit).sweeps;
            // Rules out a match of 0 with 0: each function takes at least one sweep, even when
            // that sweep finds nothing to change.
            EXPECT_GE(sweeps, build.module.functions.size());
        }
        EXPECT_EQ(times.sweeps, sweeps);
    }
}

// A pass that claims a change on every run, touching nothing.
class AlwaysChanges final : public tarnel::mir::opt::Pass
{
public:
    std::string_view name() const noexcept override { return "always_changes"; }
    // The result is the number of changes made, and a value above zero asks for another sweep. As
    // the function itself is left alone, it must still verify once the limit has ended the loop.
    std::uint64_t run(tarnel::mir::MirFunction&) const override { return 1; }
};

// Accepts records of every level but keeps only the warnings, as finished text, so the test can
// count them and search them for their fields. Records of other levels are dropped without a
// trace.
class CapturingSink final : public base::log::Sink
{
public:
    bool enabled(base::log::Level, std::string_view) const override { return true; }
    void write(const base::log::Record& record) override
    {
        if (record.level == base::log::Level::warn)
            warnings.push_back(base::log::format_plain(record));
    }
    std::vector<std::string> warnings;
};

TEST(CompileDocument, APassThatNeverSettlesEndsAtTheSweepLimitWithOneWarning)
{
    DocumentFixture f;
    f.clip(a, corvane_test::stack_core(), "Never Settles")
        .output(a, mono_out, ChannelType::audio(ChannelLayout::mono));
    BuildState state;
    // The build is only needed for its HIR. The optimiser is run by hand below, with the extra
    // pass added, so the driver's own optimisation is switched off.
    state.options.optimize = false;
    const Build build = build_of(f.document(), state);
    tarnel::hir::lower::LoweringScratch scratch;
    auto lowered = tarnel::hir::lower::lower_functions(build.hir, scratch, {});
    ASSERT_TRUE(lowered.ok());
    std::vector<std::unique_ptr<tarnel::mir::opt::Pass>> passes = tarnel::mir::opt::make_passes({});
    passes.push_back(std::make_unique<AlwaysChanges>());
    CapturingSink sink;
    // The sink is global, while this one lives on the test's stack, so it must be taken out again
    // before the test returns. No ASSERT may stand between the two calls: it would return early
    // and leave the logger with a dangling pointer.
    base::log::set_sink(&sink);
    const std::unordered_map<tarnel::hir::FunctionId, ClipId> clips{{corvane::build::clip_function_id(a), a}};
    std::uint64_t sweeps = 0;
    for (auto& [id, function] : lowered->functions)
        sweeps += corvane::build::optimise_function(id, function, passes, clips);
    base::log::set_sink(nullptr);
    // The function never settles, so it uses up the whole limit; one sweep fewer would mean that
    // the loop had stopped for another reason.
    EXPECT_EQ(sweeps, corvane::build::sweep_limit * lowered->functions.size());
    ASSERT_EQ(sink.warnings.size(), 1u);
    EXPECT_NE(sink.warnings[0].find("never_settles"), std::string::npos) << sink.warnings[0];
    EXPECT_NE(sink.warnings[0].find(a.to_string()), std::string::npos) << sink.warnings[0];
    // The number is written out, so this line has to change together with sweep_limit. The clip's
    // name and id are looked for as well, since they tell a reader of the log which clip is meant.
    EXPECT_NE(sink.warnings[0].find("sweeps=64"), std::string::npos) << sink.warnings[0];
    for (const auto& [id, function] : lowered->functions)
        EXPECT_TRUE(tarnel::mir::verify(function).ok());
}

TEST(RunClip, AStandInClipIsSilentOverTheBlockSizes)
{
    DocumentFixture f;
    f.clip(a, corvane_test::stack_core())
        .output(a, mono_out, ChannelType::audio(ChannelLayout::mono))
        .output(a, stereo_out, ChannelType::audio(ChannelLayout::stereo));
    BuildState state;
    const Build build = build_of(f.document(), state);
    // Sizes are run one after another with a fresh setting each, three blocks at a time, so that
    // something that only goes wrong from the second block on is caught too.
    for (std::size_t block : tarnel_test::block_sizes())
    {
        SCOPED_TRACE(testing::Message() << "block " << block);
        corvane_test::ClipRunSetting setting;
        setting.block_frames = block;
        setting.blocks = 3;
        const corvane_test::ClipRun run = corvane_test::run_clip(build, a, setting);
        ASSERT_EQ(run.blocks.size(), 3u);
        for (const corvane_test::ClipBlock& result : run.blocks)
        {
            // Comparing whole vectors checks the length along with the silence. The stereo output
            // further down has two samples a frame, hence 2 * block.
            EXPECT_EQ(result.tail, std::vector<float>(block, 0.0f));
            EXPECT_EQ(result.stage, 0);
            ASSERT_EQ(result.outputs.size(), 2u);
            EXPECT_EQ(result.outputs[0], std::vector<float>(block, 0.0f));
            EXPECT_EQ(result.outputs[1], std::vector<float>(2 * block, 0.0f));
        }
        // Besides its channels' levels, the clip reports once that it does not play, in its first block.
        std::vector<std::size_t> stops;
        for (const corvane_test::ClipEvent& event : run.events)
        {
            // Code 5 is set aside with the number of its block. Any other event must have a code
            // of 1024 or more, so an unexpected low code fails the test rather than passing
            // unseen.
            if (event.code == 5)
                stops.push_back(event.block);
            else
            {
                EXPECT_GE(event.code, 1024);
            }
        }
        EXPECT_EQ(stops, std::vector<std::size_t>{0});
    }
}

TEST(RunClip, AnEngineOperatorReachesItsProcessor)
{
    using tarnel::data_type::PrimitiveType;
    using tarnel::data_type::Timing;
    using tarnel::hir::Ty;
    const Ty f32s = Ty::scalar(PrimitiveType::f32, Timing::stream);
    // Makes a function by hand with the shape of a clip's: a tail for each frame and a stage for
    // each block as results, and the four parameters in the usual order.
    tarnel::hir::HirBuilder builder("clock", {f32s, Ty::scalar(PrimitiveType::i32, Timing::uniform)});
    const tarnel::hir::ExprId body = builder.add_param(f32s, "body_dist");
    builder.add_param(Ty::scalar(PrimitiveType::i64, Timing::stream), "trigger_key");
    builder.add_param(Ty::scalar(PrimitiveType::i64, Timing::stream), "instance_key");
    const tarnel::hir::ExprId tempo = builder.add_param(f32s, "tempo");
    tarnel::ops::TimelineClock clock{std::make_shared<const tarnel::ops::TimelineData>(), 0, 4.0};
    // The tempo is passed twice, once as the head's length and once as the tempo, so the single
    // value 120 stands for 120 frames and for 120 bpm. The state key lets the clock keep its state
    // from one block to the next.
    const tarnel::hir::ExprId apply = builder.push_expr(
        tarnel::hir::Apply{{body, tempo, tempo}, tarnel::ops::Operator(clock), tarnel::hir::StateKey(7)});
    // The operator gives three results and all of them must be bound with their types, although
    // only the first, the end distance, is returned.
    const std::vector<tarnel::hir::ExprId> values = builder.let_many(
        builder.body_stmts(),
        {{f32s, std::string("end")},
         {Ty::scalar(PrimitiveType::bool_, Timing::uniform), std::string("playing")},
         {Ty::atom_type(tarnel::hir::Atom{PrimitiveType::f32, std::uint16_t{2}}, Timing::uniform),
          std::string("playhead")}},
        apply);
    // A constant takes the place of the stage, because the function promises two results and only
    // the tail matters to this test.
    const tarnel::hir::ExprId stage = builder.push_expr(
        tarnel::hir::Literal{tarnel::data_type::ElementVec::from_elements({std::int32_t{2}})});
    tarnel::hir::HirModule module;
    module.declare_function(tarnel::hir::FunctionId(3));
    module.define_function(tarnel::hir::FunctionId(3), std::move(builder).finish({values[0], stage}));

    corvane_test::ClipRunSetting setting;
    setting.block_frames = 16;
    setting.blocks = 2;
    // The head is the tempo's 120 frames here: the body distance reaches it on frame 11 (119.5), on time.
    setting.body_dist = 130.5f;
    // The program is compiled for the same block length and sample rate that the run uses, both
    // read from one setting so that they cannot drift apart.
    std::optional<tarnel::program::Program> program =
        corvane_test::lower_and_compile(module, {setting.block_frames, setting.sample_rate});
    ASSERT_TRUE(program);
    const corvane_test::ClipRun run =
        corvane_test::run_function(*program, tarnel::hir::FunctionId(3), {}, setting);
    ASSERT_EQ(run.blocks.size(), 2u);
    // 4 beats at 120 bpm and 48 kHz are 96000 frames past the clock's first beat.
    for (std::size_t block = 0; block < 2; ++block)
        for (std::size_t frame = 0; frame < 16; ++frame)
        {
            // Frames are counted across both blocks, so frame 0 of the second block is 16. The
            // expected value is the largest float up to frame 10, 96119.5 at frame 11 and 96114.5
            // at frame 16. These halves are exact in a float, which is why plain equality works.
            const float j = float(block * 16 + frame);
            EXPECT_EQ(run.blocks[block].tail[frame],
                      j < 11 ? std::numeric_limits<float>::max() : 96000.0f + 119.5f - (j - 11.0f));
        }
}

TEST(ClipBindingIssues, ThreeGroupsInOrderWhateverTheMapOrder)
{
    const ClipInputId flag = id_with<ClipInputId>(0xf1a9, 1);
    const ModulatorId wave = id_with<ModulatorId>(0x1f0, 1);
    const InputPath rate{InputPath::ModulatorParam{wave, ModulatorParamId::checked("frequency")}};
    const InputPath polarity{InputPath::ModulatorParam{wave, ModulatorParamId::checked("bipolar")}};
    const CoreInputId enabled = CoreInputId::checked("enabled:" + instance(1).to_string());
    DocumentFixture f;
    f.clip(a, corvane_test::stack_core()).clip(b, corvane_test::stack_core()).instance(a, instance(1), b);
    // The stored value goes in first but must be reported last, so the result cannot simply follow
    // the order of the additions. The modulation on "bipolar" causes two issues, one for its
    // source's type and one for its mapping; on "frequency" the base causes the first and the
    // modulation without a mapping the second.
    f.core_value(a, enabled.to_string(), ScalarValue::integer(3))
        .input(a, flag, corvane_test::bool_input(true))
        .modulator(a, wave, corvane_test::lfo(1.0f, true))
        .base(a, rate, Source::input(flag))
        .modulation(a, rate, Source::modulator(wave), std::nullopt)
        .modulation(a, polarity, Source::modulator(wave), 1.0f);
    // "bipolar" sorts before "frequency".
    const std::vector<corvane::build::BindingIssue> expected{
        {polarity, DocumentIssue{DocumentIssue::SourceTypeMismatch{polarity, Source::modulator(wave),
                                                                   SourceRole::modulation}}},
        {rate, DocumentIssue{DocumentIssue::SourceTypeMismatch{rate, Source::input(flag), SourceRole::base}}},
        {polarity, DocumentIssue{DocumentIssue::MappingShapeMismatch{polarity, Source::modulator(wave)}}},
        {rate, DocumentIssue{DocumentIssue::MappingShapeMismatch{rate, Source::modulator(wave)}}},
        {InputPath{InputPath::CoreInput{enabled}}, DocumentIssue{DocumentIssue::StoredValueKindMismatch{
                                                       StoredValueTarget{StoredValueTarget::Core{enabled}}}}},
    };
    // The expected list is compared in order, so one seed could agree by luck; four seeds make it
    // unlikely that an order taken from the hash maps goes unnoticed.
    for (std::uint32_t seed : {1u, 2u, 3u, 4u})
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const Document document = f.document(seed);
        EXPECT_EQ(corvane::build::clip_binding_issues(document.clips.at(a), document), expected);
    }
}

TEST(ParamRegistry, KeysKeepTheirIdsAndTheCounterOnlyGrows)
{
    corvane::build::ParamRegistry registry;
    const ModulatorId modulator = id_with<ModulatorId>(1, 1);
    // The two keys differ in their clip alone, so a registry that ignored the clip would give both
    // the same id.
    const corvane::build::ModulatorParamKey first{a, modulator, ModulatorParamId::checked("frequency")};
    const corvane::build::ModulatorParamKey second{b, modulator, ModulatorParamId::checked("frequency")};
    EXPECT_EQ(registry.modulator(first).value, 0u);
    EXPECT_EQ(registry.modulator(second).value, 1u);
    // Asking again after another key has been added must give the old id and use up no new one:
    // the counter, which is the next free id, stays at 2 after three requests.
    EXPECT_EQ(registry.modulator(first).value, 0u);
    EXPECT_EQ(registry.counter(), 2u);
}

} // namespace build_build_test
