#pragma once
// Hands a web or mail address to the system's default handler. Only http, https and mailto addresses pass:
// a page that could open any address could launch local files and programs. Main thread.

#include "base/src/result.h"

#include <memory>
#include <string_view>

namespace bridge::services
{

class Launcher
{
public:
    virtual ~Launcher() = default;
    // Opens the address with the handler the desktop has for its scheme; the error says why none did.
    [[nodiscard]] virtual base::Result<void> launch(std::string_view address) const = 0;
};

// GIO's default handler for each scheme.
std::shared_ptr<Launcher> make_system_launcher();

// Launches `address` when it is a web or mail address; any other is refused and reaches no launcher.
[[nodiscard]] base::Result<void> open_external(const Launcher& launcher, std::string_view address);

} // namespace bridge::services
