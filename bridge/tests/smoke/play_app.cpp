// The smoke tests' playing application: the program's own run and set-up with the real back end and audio
// host, over a fixture page instead of the front end, and one command more, "smoke_report", whose text it
// prints as a line "smoke: <text>" on standard output for the test to read. VESSIK_SMOKE_PAGE chooses the
// page: none is the demo's play page, "while_open" and "after_close" the two windows' page in that mode,
// "examples" the example list's.

#include "bridge/src/assets/asset_provider.h"
#include "bridge/src/commands/invoke_handler.h"
#include "bridge/src/context/app_context.h"
#include "bridge/src/startup/run.h"
#include "bridge/src/startup/shell.h"
#include "bridge/tests/smoke/play_page.h"
#include "bridge/tests/smoke/road_pages.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

// A page running `script` after the helpers, reporting a failure, as the play page does.
std::string page_with(std::string_view script)
{
    return "<!doctype html>\n<html lang=\"en\"><head><meta "
           "charset=\"utf-8\"><title>smoke</title></head><body>"
           "<script>\n(async () => {" +
           std::string(bridge_smoke::page_helpers) + "  try {\n" + std::string(script) +
           "  } catch (error) {\n    await report(\"failed \" + String(error));\n    await "
           "report(\"done\");\n  }\n})();\n</script></body></html>\n";
}

std::string chosen_page()
{
    const char* chosen = std::getenv("VESSIK_SMOKE_PAGE");
    const std::string name = chosen == nullptr ? "" : chosen;
    if (name == "examples")
        return page_with(bridge_smoke::examples_script);
    if (name == "while_open" || name == "after_close")
    {
        std::string script(bridge_smoke::two_windows_script);
        script.replace(script.find("%MODE%"), 6, name);
        return page_with(script);
    }
    return std::string(bridge_smoke::play_page);
}

// The page for every path: the project window's route included.
class PlayPageProvider final : public bridge::assets::AssetProvider
{
public:
    bridge::assets::AssetResponse serve(std::string_view) const override
    {
        return {200, "text/html; charset=utf-8", {}, page_};
    }

private:
    std::string page_ = chosen_page();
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
