#pragma once
// Test-only rows of a pass table: "before" MIR functions written with the shared builders, checked against
// the printed "after" text. Test thread.

#include "tarnel/src/mir/function.h"
#include "tarnel/src/mir/opt/pass.h"
#include "tarnel/src/mir/print.h"
#include "tarnel/src/mir/verify.h"
#include "tarnel/tests/support/mir_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnel::mir::opt::test
{

using namespace tarnel_test::mir_support;

// The same type on every input and the output.
template <class P> ops::Operator uniform_op(ops::AtomType type, std::size_t inputs = 2)
{
    return element_wise<P>(type, inputs);
}

// One before/after row of a pass table. An empty `after` means the pass must leave the text unchanged.
struct PassCase
{
    std::string name;
    std::function<MirFunction()> before;
    std::string after;
    std::uint64_t changes;
    // Rows the verifier would refuse: the passes' own edge cases include functions no lowering makes.
    bool well_formed = true;
};

inline constexpr bool malformed = false;

inline constexpr const char* unchanged = "";

inline void expect_rewrite(const Pass& pass, const PassCase& row)
{
    SCOPED_TRACE(row.name);
    MirFunction function = row.before();
    const std::string before = print_function(function);
    if (const auto verified = verify(function); row.well_formed && !verified.ok())
        ADD_FAILURE() << "malformed before: " << verified.error();
    EXPECT_EQ(pass.run(function), row.changes);
    EXPECT_EQ(print_function(function), row.after.empty() ? before : row.after) << "before:\n" << before;
    const auto verified = verify(function);
    EXPECT_TRUE(!row.well_formed || verified.ok()) << (verified.ok() ? "" : verified.error()) << "\nbefore:\n"
                                                   << before;
}

inline std::string case_name(const ::testing::TestParamInfo<PassCase>& info)
{
    return info.param.name;
}

} // namespace tarnel::mir::opt::test
