#pragma once
// UUID text forms of the JSON files and requests: the four accepted forms in, 36 lower-case characters out.
// Any thread; no state.

#include "base/src/result.h"
#include "base/src/uuid.h"

#include <string_view>

namespace base::json
{

// Simple (32 digits), hyphenated (36), braced (38) or URN (45, "urn:uuid:" in any case); hex digits in
// either case. The error is "UUID parsing failed: " and the first fault found.
Result<Uuid> parse_uuid(std::string_view text);

} // namespace base::json
