// The desktop's recycle bin through GIO. GIO reads the user's data folder once, at its first use in the
// process.

#include "backend/src/workspace/recycle_bin/recycle_bin.h"

#include <gio/gio.h>

#include <string>

namespace backend::workspace::recycle_bin
{

namespace
{

// "Error { domain: g-io-error-quark, code: 15, message: \"…\" }": the error as GIO reports it.
std::string gio_error_text(const GError& error)
{
    std::string text = "Error { domain: ";
    text += g_quark_to_string(error.domain);
    text += ", code: ";
    text += std::to_string(error.code);
    text += ", message: \"";
    text += error.message != nullptr ? error.message : "";
    text += "\" }";
    return text;
}

class GioRecycleBin final : public RecycleBin
{
public:
    base::Result<void, std::string> move_to_bin(const std::filesystem::path& path) override
    {
        GFile* file = g_file_new_for_path(path.c_str());
        GError* error = nullptr;
        const gboolean moved = g_file_trash(file, nullptr, &error);
        g_object_unref(file);
        if (moved)
            return {};
        std::string text = error != nullptr ? gio_error_text(*error) : std::string("Error { unknown }");
        if (error != nullptr)
            g_error_free(error);
        return base::fail(std::move(text));
    }
};

} // namespace

RecycleBin& system_recycle_bin()
{
    static GioRecycleBin bin;
    return bin;
}

} // namespace backend::workspace::recycle_bin
