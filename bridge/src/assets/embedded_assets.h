#pragma once
// The table of the front end built with the program. Its definition is generated into a target of its own
// that only the program (and the tests and benchmarks of the real table) link, so the bridge library builds
// without the front end.

#include "bridge/src/assets/asset_table.h"

namespace bridge::assets
{

AssetTable embedded_asset_table() noexcept;

} // namespace bridge::assets
