// The program `vessik`: the application around the back end, over the front end built into it. Each argument
// is a project folder to open.

#include "bridge/src/assets/embedded_assets.h"
#include "bridge/src/context/app_context.h"
#include "bridge/src/startup/run.h"
#include "bridge/src/startup/shell.h"

int main(int argc, char** argv)
{
    return bridge::startup::main_entry(
        [] { return bridge::context::make_app_context(bridge::assets::embedded_asset_table()); },
        &bridge::startup::set_up_shell, argc, argv);
}
