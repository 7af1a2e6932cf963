/*
 * Asks the access list about an address and launches it only when the list agrees; the error of
 * either step goes back unchanged.
 */
#include "bridge/src/services/open_external.h"

#include "bridge/src/access/access_list.h"

namespace bridge::services
{

base::Result<void> open_external(const Launcher& launcher, std::string_view address)
{
    if (auto allowed = access::check_external_address(address); !allowed)
        return allowed;
    return launcher.launch(address);
}

} // namespace bridge::services
