// Tests of the HIR module's function slots and of the origin list carried by calls and emissions, inline and
// boxed.

#include "tarnel/src/hir/module.h"

#include <gtest/gtest.h>

#include <memory>

namespace tarnel::hir
{
namespace hir_module_test
{

// Only the name is set, which is enough to tell two functions apart when a slot is read back.
HirFunction named(std::string name)
{
    HirFunction function;
    function.name = std::move(name);
    return function;
}

TEST(HirModule, SlotsAreDeclaredThenDefined)
{
    HirModule module;
    module.declare_function(FunctionId(1));
    module.declare_function(FunctionId(2));
    module.declare_function(FunctionId(1)); // declaring a declared slot again does nothing
    EXPECT_TRUE(module.is_declared(FunctionId(1)));
    EXPECT_FALSE(module.is_declared(FunctionId(3)));
    // A slot that is declared but not yet defined reads as null, so a caller has to check before
    // using the pointer.
    EXPECT_EQ(module.function(FunctionId(1)), nullptr);
    EXPECT_FALSE(module.all_defined());

    module.define_function(FunctionId(2), named("b"));
    // Slot 1 is still empty here: one definition out of two is not enough, and the order of
    // definition need not follow that of declaration.
    EXPECT_FALSE(module.all_defined());
    module.define_function(FunctionId(1), named("a"));
    EXPECT_TRUE(module.all_defined());
    ASSERT_NE(module.function(FunctionId(1)), nullptr);
    EXPECT_EQ(module.function(FunctionId(1))->name, "a");
    // Three declarations were made but two of them named slot 1, so two slots exist.
    EXPECT_EQ(module.functions().size(), 2u);
}

// A function defined in two modules is one function: neither module copies it, and a copy of a module shares
// its functions too.
TEST(HirModule, SharesAFunctionDefinedInSeveralModules)
{
    const auto shared = std::make_shared<const HirFunction>(named("kept"));
    HirModule first;
    HirModule second;
    for (HirModule* module : {&first, &second})
    {
        module->declare_function(FunctionId(7));
        module->define_function(FunctionId(7), shared);
    }
    const HirModule copy = first;
    // The tests compare addresses, since equal contents would also hold for a function that had
    // been copied.
    EXPECT_EQ(first.function(FunctionId(7)), shared.get());
    EXPECT_EQ(second.function(FunctionId(7)), shared.get());
    EXPECT_EQ(copy.function(FunctionId(7)), shared.get());
    EXPECT_TRUE(copy.all_defined());
}

TEST(HirModuleDeathTest, RefusesSlotMisuse)
{
    struct Case
    {
        const char* name;
        void (*misuse)();
        const char* expected;
    };
    // Each pattern starts with ^ and ends with a newline, so the message must be the whole first
    // line of the error output, with nothing printed before it.
    const Case cases[] = {
        {"DefineUndeclared", [] { HirModule().define_function(FunctionId(1), named("a")); },
         "^Function ID not declared\n"},
        {"DefineNull",
         []
         {
             HirModule module;
             module.declare_function(FunctionId(1));
             module.define_function(FunctionId(1), std::shared_ptr<const HirFunction>());
         },
         "^a function defined in a module is not null\n"},
        {"DefineTwice",
         []
         {
             HirModule module;
             module.declare_function(FunctionId(1));
             module.define_function(FunctionId(1), named("a"));
             module.define_function(FunctionId(1), named("a"));
         },
         "^Function ID already defined\n"},
        {"DeclareDefined",
         []
         {
             HirModule module;
             module.declare_function(FunctionId(1));
             module.define_function(FunctionId(1), named("a"));
             // Declaring twice is harmless while the slot is empty, but once it holds a function
             // the same call stops the program.
             module.declare_function(FunctionId(1));
         },
         "^Function ID already defined\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.misuse(), c.expected);
    }
}

// Several fields depend on the index, so a comparison that skips some of them can still tell items
// apart. For index 3 the kind is 1, and both the first identifier byte and the index are 3.
OriginItem item(std::uint32_t index)
{
    OriginItem result;
    result.kind = index % 2;
    result.identifier[0] = static_cast<std::uint8_t>(index);
    result.index = index;
    return result;
}

TEST(Origin, KeepsEightItemsInlineThenSpillsInOrder)
{
    Origin origin;
    for (std::uint32_t i = 0; i < Origin::inline_capacity; ++i)
        origin.push_back(item(i));
    // A list filled exactly to its capacity must still be inline; the next push is the one that
    // spills.
    EXPECT_FALSE(origin.spilled());
    origin.push_back(item(8));
    origin.push_back(item(9));
    EXPECT_TRUE(origin.spilled());
    ASSERT_EQ(origin.size(), 10u);
    // Reading all ten back covers both the items stored before the spill and the two added around
    // it, so moving them must keep their order.
    for (std::uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(origin[i], item(i));

    const Origin copy = origin;
    EXPECT_EQ(copy, origin);
    EXPECT_NE(copy, (Origin{item(0)}));
    EXPECT_EQ((Origin{item(3), item(4)}), (Origin{item(3), item(4)}));
    // The same two items in another order make a different list, since origins compare by
    // position.
    EXPECT_NE((Origin{item(3), item(4)}), (Origin{item(4), item(3)}));
}

// Calls and emissions hold their list behind a pointer: a copy must be a list of its own, and an empty one
// reads as the empty list.
TEST(BoxedOrigin, CopiesAreIndependentAndEmptyReadsAsEmptyList)
{
    const BoxedOrigin none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none, Origin{});
    // Boxing an empty list must give the same state as a box that was never filled.
    EXPECT_TRUE(BoxedOrigin(Origin{}).empty());

    // Ten items are more than a list keeps inline, so the copies below are made from a spilled
    // list.
    Origin long_list;
    for (std::uint32_t i = 0; i < 10; ++i)
        long_list.push_back(item(i));
    const BoxedOrigin boxed(long_list);
    EXPECT_EQ(boxed, long_list);
    ASSERT_EQ(boxed.size(), 10u);
    EXPECT_EQ(boxed[9], item(9));

    BoxedOrigin copy = boxed;
    // Growing the copy to 11 must leave the source at 10; a shared pointer to one list would
    // change both.
    copy.push_back(item(10));
    EXPECT_EQ(boxed.size(), 10u);
    EXPECT_EQ(copy.size(), 11u);
    EXPECT_NE(copy, boxed);

    BoxedOrigin assigned;
    assigned = boxed;
    EXPECT_EQ(assigned, boxed);
    // Assigning an empty box over a filled one must drop the ten items it held.
    assigned = none;
    EXPECT_TRUE(assigned.empty());

    // The first push has to create the list, because an empty box starts without items.
    BoxedOrigin grown;
    grown.push_back(item(1));
    EXPECT_EQ(grown, (Origin{item(1)}));
    // Binding to a const reference checks that a box can be read wherever a plain list is
    // expected.
    const Origin& read = grown;
    EXPECT_EQ(read, (Origin{item(1)}));
}

} // namespace hir_module_test
} // namespace tarnel::hir
