// The upgrade chain: one function per stored version, each running that version's step and handing the
// result to the next version's, so that the list below reads as the order of the steps.

#include "corvane/src/document/storage/upgrade/upgrade.h"

#include "corvane/src/document/storage/records/document.h"
#include "corvane/src/document/storage/upgrade/chain_steps.h"
#include "corvane/src/document/storage/upgrade/upgrade_v2_to_v6.h"
#include "corvane/src/document/storage/upgrade/upgrade_v7_to_v8.h"
#include "corvane/src/document/storage/upgrade/upgrade_v8_to_v12.h"

#include <utility>
#include <variant>

namespace corvane::document::storage::upgrade
{

using namespace records;

// The step needs new ids, so it draws on the source this object was made with. Steps 8 to 9 and 10
// to 11 share that source, so the ids each one gets depend on which steps ran before it.
StoredDocumentV2 UpgradeSteps::v1_to_v2(DocumentV1 document)
{
    return upgrade_v1_to_v2(std::move(document), ids_);
}
StoredDocumentV3 UpgradeSteps::v2_to_v3(StoredDocumentV2 document)
{
    return upgrade_v2_to_v3(std::move(document));
}
StoredDocumentV4 UpgradeSteps::v3_to_v4(StoredDocumentV3 document)
{
    return upgrade_v3_to_v4(std::move(document));
}
StoredDocumentV5 UpgradeSteps::v4_to_v5(StoredDocumentV4 document)
{
    return upgrade_v4_to_v5(std::move(document));
}
StoredDocumentV6 UpgradeSteps::v5_to_v6(StoredDocumentV5 document)
{
    return upgrade_v5_to_v6(std::move(document));
}
StoredDocumentV7 UpgradeSteps::v6_to_v7(StoredDocumentV6 document)
{
    return upgrade_v6_to_v7(std::move(document));
}
// One of the two steps that can refuse a document; the error is handed back untouched for the
// chain to pass on.
base::Result<StoredDocumentV8, DocumentLoadError> UpgradeSteps::v7_to_v8(StoredDocumentV7 document)
{
    return upgrade_v7_to_v8(std::move(document));
}
// Despite its name the result is a version-12 document, so a replacement for this member must also
// do the work of versions 10 to 12.
base::Result<StoredDocumentV12, DocumentLoadError> UpgradeSteps::v8_to_v9(StoredDocumentV8 document)
{
    return upgrade_v8_to_v9(std::move(document), ids_);
}
StoredDocumentV10 UpgradeSteps::v9_to_v10(StoredDocumentV9 document)
{
    return upgrade_v9_to_v10(std::move(document));
}
StoredDocumentV11 UpgradeSteps::v10_to_v11(StoredDocumentV10 document)
{
    return upgrade_v10_to_v11(std::move(document), ids_);
}
StoredDocumentV12 UpgradeSteps::v11_to_v12(StoredDocumentV11 document)
{
    return upgrade_v11_to_v12(std::move(document));
}
StoredDocumentV13 UpgradeSteps::v12_to_v13(StoredDocumentV12 document)
{
    return upgrade_v12_to_v13(std::move(document));
}
StoredDocumentV14 UpgradeSteps::v13_to_v14(StoredDocumentV13 document)
{
    return upgrade_v13_to_v14(std::move(document));
}

namespace
{

using Upgraded = base::Result<StoredDocumentV14, DocumentLoadError>;

// From each version to the current one. The step 8 to 9 returns version 12, so versions 9 to 11 are only
// entered by documents stored in them.
struct Chain
{
    // Held by reference, and the calls through it are virtual, so a derived `UpgradeSteps` takes
    // part in the chain. The object has to outlive the visit.
    UpgradeSteps& steps;

    // The end of the chain. The overloads take a non-const reference so that they can move out of
    // the document held in the visited variant, which is left moved-from.
    Upgraded operator()(StoredDocumentV14& document) const { return std::move(document); }
    Upgraded operator()(StoredDocumentV13& document) const { return steps.v13_to_v14(std::move(document)); }
    Upgraded operator()(StoredDocumentV12& document) const
    {
        // The result needs a name of its own: the overloads take non-const lvalue references, to
        // which a temporary would not bind.
        StoredDocumentV13 next = steps.v12_to_v13(std::move(document));
        // The static type of `next` picks the overload, so a step's return type alone decides
        // where the chain continues.
        return (*this)(next);
    }
    Upgraded operator()(StoredDocumentV11& document) const
    {
        StoredDocumentV12 next = steps.v11_to_v12(std::move(document));
        return (*this)(next);
    }
    Upgraded operator()(StoredDocumentV10& document) const
    {
        StoredDocumentV11 next = steps.v10_to_v11(std::move(document));
        return (*this)(next);
    }
    Upgraded operator()(StoredDocumentV9& document) const
    {
        StoredDocumentV10 next = steps.v9_to_v10(std::move(document));
        return (*this)(next);
    }
    Upgraded operator()(StoredDocumentV8& document) const
    {
        auto next = steps.v8_to_v9(std::move(document));
        // The error is wrapped again because this step's result holds a different document type
        // from the chain's. Returning here means no later step runs.
        if (!next.ok())
            return base::fail(std::move(next).error());
        // `*next` is a version-12 document, so this call goes straight to the version-12 overload
        // and skips those for 9, 10 and 11.
        return (*this)(*next);
    }
    Upgraded operator()(StoredDocumentV7& document) const
    {
        auto next = steps.v7_to_v8(std::move(document));
        if (!next.ok())
            return base::fail(std::move(next).error());
        // Here `*next` is version 8, so a document from version 7 or earlier can still be refused
        // by the following step.
        return (*this)(*next);
    }
    Upgraded operator()(StoredDocumentV6& document) const
    {
        StoredDocumentV7 next = steps.v6_to_v7(std::move(document));
        return (*this)(next);
    }
    Upgraded operator()(StoredDocumentV5& document) const
    {
        StoredDocumentV6 next = steps.v5_to_v6(std::move(document));
        return (*this)(next);
    }
    Upgraded operator()(StoredDocumentV4& document) const
    {
        StoredDocumentV5 next = steps.v4_to_v5(std::move(document));
        return (*this)(next);
    }
    Upgraded operator()(StoredDocumentV3& document) const
    {
        StoredDocumentV4 next = steps.v3_to_v4(std::move(document));
        return (*this)(next);
    }
    Upgraded operator()(StoredDocumentV2& document) const
    {
        StoredDocumentV3 next = steps.v2_to_v3(std::move(document));
        return (*this)(next);
    }
    // The longest path: a version-1 document runs ten steps, seven from 1 up to 8, then
    // `v8_to_v9`, `v12_to_v13` and `v13_to_v14`. The members for 9 to 10, 10 to 11 and 11 to 12
    // are not called for it.
    Upgraded operator()(DocumentV1& document) const
    {
        StoredDocumentV2 next = steps.v1_to_v2(std::move(document));
        return (*this)(next);
    }
};

} // namespace

// The cast to the variant base gives `std::visit` an lvalue, which the overloads of `Chain` need.
// The document is this function's own parameter, so the caller's object is touched only if the
// caller moved it in.
Upgraded upgrade(StoredDocument document, UpgradeSteps& steps)
{
    return std::visit(Chain{steps}, static_cast<StoredDocument::variant&>(document));
}

Upgraded upgrade(StoredDocument document, IdSource& ids)
{
    // The steps live on this stack frame, which lasts until the whole chain has returned; `ids` is
    // only borrowed.
    UpgradeSteps steps(ids);
    return upgrade(std::move(document), steps);
}

} // namespace corvane::document::storage::upgrade
