// The smoke tests' playing application: the program's own run and set-up with the real back end and audio
// host, over a fixture page instead of the front end, and one command more, "smoke_report", whose text it
// prints as a line "smoke: <text>" on standard output for the test to read.

#include "bridge/src/assets/asset_provider.h"
#include "bridge/src/commands/invoke_handler.h"
#include "bridge/src/context/app_context.h"
#include "bridge/src/startup/run.h"
#include "bridge/src/startup/shell.h"
#include "bridge/tests/smoke/play_page.h"

#include <cstdio>

namespace
{

// The page for every path: the project window's route included.
class PlayPageProvider final : public bridge::assets::AssetProvider
{
public:
    bridge::assets::AssetResponse serve(std::string_view) const override
    {
        return {200, "text/html; charset=utf-8", {}, std::string(bridge_smoke::play_page)};
    }
};

bridge::context::AppContext play_context()
{
    return {std::string(bridge::context::application_identifier()), std::make_shared<PlayPageProvider>(),
            std::nullopt};
}

void set_up(bridge::platform::App& app)
{
    bridge::startup::set_up_shell(app);
    bridge::platform::InvokeHandler commands = bridge::commands::application_invoke_handler(
        app.handle(), bridge::commands::layer_services(
                          app.handle(), std::string(bridge::context::application_identifier())));
    app.on_invoke(
        [commands = std::move(commands)](bridge::platform::Invocation invocation)
        {
            if (invocation.command != "smoke_report")
                return commands(std::move(invocation));
            const base::json::Value& text = invocation.args.member("text");
            std::printf("smoke: %s\n", text.kind() == base::json::Value::Kind::string
                                           ? text.as_string().c_str()
                                           : "(no text)");
            std::fflush(stdout);
            invocation.resolver.resolve("null");
        });
}

} // namespace

int main(int argc, char** argv)
{
    return bridge::startup::main_entry(play_context, set_up, argc, argv);
}
