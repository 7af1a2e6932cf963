// The HIR module's function slots. Build thread only.

#include "tarnel/src/hir/module.h"

#include "base/src/rebuild_assign.h"
#include "base/src/stop.h"
#include "tarnel/src/hir/messages.h"

namespace tarnel::hir
{

// Keeps the module's function slots in a map where a null pointer means declared but not yet
// defined. A slot is declared first and then filled once by define_function, after which it is not
// replaced. Looking up an absent slot and an empty one both give null, so a caller that must tell
// them apart needs is_declared. The copy and move members of Expr and Stmt are defined here as
// well.
void HirModule::declare_function(FunctionId id)
{
    auto found = functions_.find(id);
    if (found == functions_.end())
    {
        functions_.emplace(id, nullptr);
        return;
    }
    base::check(found->second == nullptr, messages::function_already_defined);
}

void HirModule::define_function(FunctionId id, HirFunction function)
{
    define_function(id, std::make_shared<const HirFunction>(std::move(function)));
}

void HirModule::define_function(FunctionId id, std::shared_ptr<const HirFunction> function)
{
    base::check(function != nullptr, messages::function_is_null);
    auto found = functions_.find(id);
    // Must come before the next check, which reads through the iterator.
    base::check(found != functions_.end(), messages::function_not_declared);
    base::check(found->second == nullptr, messages::function_already_defined);
    found->second = std::move(function);
}

const HirFunction* HirModule::function(FunctionId id) const
{
    auto found = functions_.find(id);
    if (found == functions_.end())
        return nullptr;
    return found->second.get();
}

bool HirModule::all_defined() const
{
    // A module with no slots counts as fully defined.
    for (const auto& [id, slot] : functions_)
        if (!slot)
            return false;
    return true;
}

Expr::Expr(const Expr&) = default;
Expr::Expr(Expr&&) noexcept = default;
Expr& Expr::operator=(const Expr& other)
{
    return base::rebuild_assign(*this, other);
}
Expr& Expr::operator=(Expr&& other) noexcept
{
    return base::rebuild_assign(*this, std::move(other));
}
Expr::~Expr() = default;

Stmt::Stmt(const Stmt&) = default;
Stmt::Stmt(Stmt&&) noexcept = default;
Stmt& Stmt::operator=(const Stmt&) = default;
Stmt& Stmt::operator=(Stmt&&) noexcept = default;
Stmt::~Stmt() = default;

} // namespace tarnel::hir
