// The neutral value of each channel type: a function returning it lowers, and it carries nothing.

#include "corvane/src/build/combine.h"

#include "tarnel/src/hir/builder.h"
#include "tarnel/src/hir/lower/module.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace build_combine_test
{

using corvane::build::channel_value_type;
using corvane::build::combine_node;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;
using namespace tarnel::hir;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;

// Checks that channel_value_type and combine_node agree for mono, stereo and notes channels. The
// test walks a table of cases, builds a function whose result is the channel's value type, and
// looks at the neutral expression while it still sits in the builder. It then moves the builder
// into a module and lowers the function, so the looks at the expression have to come before that
// move.
struct CombineCase
{
    const char* name;
    ChannelType type;
    Ty value_type;
};

TEST(Combine, FunctionReturningTheNeutralValueLowers)
{
    // The expected types are written out by hand, so channel_value_type is compared with something
    // other than itself.
    const Ty notes =
        Ty::tuple({Atom{PrimitiveType::i32, std::nullopt}, Atom{PrimitiveType::i64, std::nullopt},
                   Atom{PrimitiveType::f32, std::nullopt}, Atom{PrimitiveType::f32, std::nullopt}},
                  Timing::event);
    const std::vector<CombineCase> cases = {
        {"mono", ChannelType::audio(ChannelLayout::mono), Ty::scalar(PrimitiveType::f32, Timing::stream)},
        {"stereo", ChannelType::audio(ChannelLayout::stereo),
         Ty::atom_type(Atom{PrimitiveType::f32, 2}, Timing::stream)},
        {"notes", ChannelType::notes(), notes},
    };
    for (const CombineCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(channel_value_type(test.type), test.value_type);

        HirBuilder builder("silence", {channel_value_type(test.type)});
        const ExprId neutral = combine_node(test.type, builder);
        // The neutral must be the last entry of the expression list; in a list of one its index is
        // 0 and the size 1.
        ASSERT_EQ(neutral.index() + 1, builder.exprs().size()) << "one expression appended";
        EXPECT_TRUE(builder.body_stmts().empty()) << "not let-bound";
        const Expr& expr = builder.exprs()[neutral.index()];
        if (test.type.is_notes())
        {
            ASSERT_NE(expr.as<EmptyEvent>(), nullptr);
            EXPECT_EQ(expr.as<EmptyEvent>()->ty, test.value_type);
        }
        else
        {
            // Fatal, because the pointer is dereferenced on the next line.
            ASSERT_NE(expr.as<Literal>(), nullptr);
            const tarnel::data_type::ElementVec& zeros = expr.as<Literal>()->value;
            ASSERT_EQ(zeros.element_type(), PrimitiveType::f32);
            ASSERT_EQ(zeros.size(), test.value_type.atom()->channel_count());
            for (std::size_t i = 0; i < zeros.size(); ++i)
                EXPECT_EQ(zeros.elements<float>()[i], 0.0f);
        }

        HirModule module;
        module.declare_function(FunctionId(1));
        // Finishing consumes the builder, and expr refers into it, so expr must not be used from
        // here on.
        module.define_function(FunctionId(1), std::move(builder).finish({neutral}));
        const lower::Lowered<tarnel::mir::MirModule> lowered = lower::lower_module(module);
        std::ostringstream error;
        // The error is read only after a failed lowering; otherwise the message stays empty.
        if (!lowered.ok())
            error << lowered.error();
        EXPECT_TRUE(lowered.ok()) << error.str();
    }
}

} // namespace build_combine_test
