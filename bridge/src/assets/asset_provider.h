#pragma once
// What serves a window's requests for the application's own content. The shell's scheme handler holds one,
// shared through the application context; tests give their own over fixture pages. Any thread: serving
// changes nothing.

#include "bridge/src/assets/asset_table.h"
#include "bridge/src/assets/serve.h"

#include <string_view>

namespace bridge::assets
{

class AssetProvider
{
public:
    virtual ~AssetProvider() = default;
    virtual AssetResponse serve(std::string_view request_path) const = 0;
};

// Serves a table compiled into the program (the embedded front end, or a test's own).
class TableAssetProvider final : public AssetProvider
{
public:
    explicit TableAssetProvider(AssetTable table) : table_(table) {}
    AssetResponse serve(std::string_view request_path) const override
    {
        return assets::serve(table_, request_path);
    }

private:
    AssetTable table_;
};

} // namespace bridge::assets
