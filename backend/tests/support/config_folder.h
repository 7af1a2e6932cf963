#pragma once
// A test's own per-user configuration folder: XDG_CONFIG_HOME points at a fresh temporary folder while the
// object lives, so that a back end built meanwhile reads and writes its settings and recent projects there
// and never in the user's home. The earlier value comes back at the end. Test thread, while no other thread
// of the test reads the environment.

#include "backend/src/app_data/app_data.h"
#include "backend/tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace backend_test
{

class ScopedConfigFolder
{
public:
    ScopedConfigFolder()
    {
        if (const char* value = std::getenv("XDG_CONFIG_HOME"))
            previous_ = value;
        ::setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
    }
    ~ScopedConfigFolder()
    {
        if (previous_)
            ::setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    ScopedConfigFolder(const ScopedConfigFolder&) = delete;
    ScopedConfigFolder& operator=(const ScopedConfigFolder&) = delete;

    // Where the back end keeps settings.json and recents.json.
    std::filesystem::path app_folder() const { return dir_.path() / backend::app_data::app_id(); }

private:
    TempDir dir_;
    std::optional<std::string> previous_;
};

} // namespace backend_test
