#pragma once
// A stored document of any version carried to the current version: each step from its version on runs once,
// in version order, and the first refusal ends the chain. Called once per opened project, on the thread that
// opens it; no state.

#include "base/src/result.h"
#include "corvane/src/document/storage/errors.h"
#include "corvane/src/document/storage/upgrade/id_source.h"

namespace corvane::document::storage::records
{
struct DocumentV1;
struct StoredDocument;
struct StoredDocumentV2;
struct StoredDocumentV3;
struct StoredDocumentV4;
struct StoredDocumentV5;
struct StoredDocumentV6;
struct StoredDocumentV7;
struct StoredDocumentV8;
struct StoredDocumentV9;
struct StoredDocumentV10;
struct StoredDocumentV11;
struct StoredDocumentV12;
struct StoredDocumentV13;
struct StoredDocumentV14;
} // namespace corvane::document::storage::records

namespace corvane::document::storage::upgrade
{

// The steps the chain calls, one member each, so that a test can watch or replace one. Each calls the step
// of that name; ids come from the source it was made with. The step 8 to 9 goes on to version 12 itself.
class UpgradeSteps
{
public:
    explicit UpgradeSteps(IdSource& ids) : ids_(ids) {}
    virtual ~UpgradeSteps() = default;
    UpgradeSteps(const UpgradeSteps&) = delete;
    UpgradeSteps& operator=(const UpgradeSteps&) = delete;

    virtual records::StoredDocumentV2 v1_to_v2(records::DocumentV1 document);
    virtual records::StoredDocumentV3 v2_to_v3(records::StoredDocumentV2 document);
    virtual records::StoredDocumentV4 v3_to_v4(records::StoredDocumentV3 document);
    virtual records::StoredDocumentV5 v4_to_v5(records::StoredDocumentV4 document);
    virtual records::StoredDocumentV6 v5_to_v6(records::StoredDocumentV5 document);
    virtual records::StoredDocumentV7 v6_to_v7(records::StoredDocumentV6 document);
    virtual base::Result<records::StoredDocumentV8, DocumentLoadError>
    v7_to_v8(records::StoredDocumentV7 document);
    virtual base::Result<records::StoredDocumentV12, DocumentLoadError>
    v8_to_v9(records::StoredDocumentV8 document);
    virtual records::StoredDocumentV10 v9_to_v10(records::StoredDocumentV9 document);
    virtual records::StoredDocumentV11 v10_to_v11(records::StoredDocumentV10 document);
    virtual records::StoredDocumentV12 v11_to_v12(records::StoredDocumentV11 document);
    virtual records::StoredDocumentV13 v12_to_v13(records::StoredDocumentV12 document);
    virtual records::StoredDocumentV14 v13_to_v14(records::StoredDocumentV13 document);

private:
    IdSource& ids_;
};

// A version-14 document comes back as it was read.
base::Result<records::StoredDocumentV14, DocumentLoadError> upgrade(records::StoredDocument document,
                                                                    IdSource& ids);
base::Result<records::StoredDocumentV14, DocumentLoadError> upgrade(records::StoredDocument document,
                                                                    UpgradeSteps& steps);

} // namespace corvane::document::storage::upgrade
