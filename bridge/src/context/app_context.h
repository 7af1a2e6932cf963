#pragma once
// The application context: the fixed description of the application that the window layer takes once, at
// start, before any window exists. Built on the shell's context thread, then owned by the window layer.

#include "backend/src/app_data/build_info.h"
#include "bridge/src/assets/asset_provider.h"
#include "bridge/src/assets/asset_table.h"
#include "bridge/src/context/window_icon.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace bridge::context
{

struct AppContext
{
    // Reverse-domain; names the application to the system and its per-user folders.
    std::string identifier;
    std::shared_ptr<const assets::AssetProvider> assets;
    std::optional<WindowIcon> default_window_icon;
};

struct SemanticVersion
{
    int major = 0;
    int minor = 0;
    int patch = 0;
};

// The application's constants that the window layer and the pages do not act on here.
struct ApplicationInfo
{
    std::string_view product_name;
    std::string_view version;
    SemanticVersion semantic_version;
    std::string_view authors;
    std::string_view description;
    std::string_view module_name;
    // Development builds of the shell load their pages from here instead of the embedded table.
    std::string_view development_server;
    // A Linux build has no release channel: the updater is given no address and no key, so it never runs.
    std::span<const std::string_view> update_endpoints;
    std::string_view update_public_key;
};

inline constexpr ApplicationInfo application_info{
    .product_name = "Corvane Vessik",
    // The back end's own text; its header needs nothing linked.
    .version = backend::app_data::build_info::version,
    .semantic_version = {0, 22, 0},
    .authors = "The Corvane Vessik developers",
    .description = "The bridge between Corvane Vessik's front end and its back end.",
    .module_name = "vessik",
    .development_server = "http://127.0.0.1:1420/",
    .update_endpoints = {},
    .update_public_key = "",
};

// The identifier the build gives the application.
std::string_view application_identifier() noexcept;

// The context over `table` (the embedded front end in the program): its identifier, a provider serving the
// table, and the default window icon at the usual size, since Linux names none.
AppContext make_app_context(assets::AssetTable table);

} // namespace bridge::context
