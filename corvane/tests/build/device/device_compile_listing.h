#pragma once
// The statements a compilation appended to a builder's body, one line each, so that tests compare emitted
// nodes with a table: "names: types = Kind/detail(operands) #state key". Operands are the names of the
// variables read, or F32 literals; the detail is "2" for a two-lane payload and the voice count of the
// subtractive operator; "#" appears only for a non-zero state key. Test thread.

#include "tarnel/src/hir/builder.h"

#include <string>
#include <vector>

namespace corvane_test
{

std::vector<std::string> body_listing(tarnel::hir::HirBuilder& builder);

// The name of the variable `expr` reads (a Var), or the literal's value.
std::string operand_text(const tarnel::hir::HirBuilder& builder, tarnel::hir::ExprId expr);

} // namespace corvane_test
