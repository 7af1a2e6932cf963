#include "bridge/src/context/app_context.h"

#ifndef VESSIK_APP_ID
#error "the build defines VESSIK_APP_ID, the application's identifier"
#endif

namespace bridge::context
{

std::string_view application_identifier() noexcept
{
    return VESSIK_APP_ID;
}

AppContext make_app_context(assets::AssetTable table)
{
    return {std::string(application_identifier()), std::make_shared<const assets::TableAssetProvider>(table),
            load_default_window_icon(0)};
}

} // namespace bridge::context
