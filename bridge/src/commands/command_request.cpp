#include "bridge/src/commands/command_request.h"

#include "base/src/json/io.h"

namespace bridge::commands
{

base::Result<Command> deserialize_command(const base::json::Value& argument)
{
    return base::json::read_tree<Command>(argument, base::json::Flavour::direct);
}

} // namespace bridge::commands
