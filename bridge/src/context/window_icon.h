#pragma once
// The default icon of the application's windows, loaded once while the application context is built: the
// application's PNG nearest the wanted size (bridge/icons/), scaled to it and decoded to RGBA. Any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace bridge::context
{

// Rows top first, four bytes a pixel: red, green, blue, alpha.
struct WindowIcon
{
    std::vector<std::uint8_t> rgba;
    int width = 0;
    int height = 0;
};

// One square PNG image of the application's icon.
struct IconImage
{
    int size = 0;
    std::span<const std::uint8_t> png;
};

// The application's icon images, smallest first; compiled into the program from bridge/icons/.
std::span<const IconImage> application_icon_images() noexcept;

// The icon at `metric` pixels square (below 1 counts as 32, the usual size where the system names none)
// from the image nearest above it, else the largest. An image whose every alpha byte is 0 is made opaque:
// it carries no transparency of its own. When there is no image or it does not decode,
// logs the warning and gives none.
std::optional<WindowIcon> load_window_icon(std::span<const IconImage> images, int metric);

// The same from the application's own images.
std::optional<WindowIcon> load_default_window_icon(int metric);

} // namespace bridge::context
