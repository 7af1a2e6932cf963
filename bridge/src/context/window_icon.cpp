/*
 * Picks one PNG from a set of sizes, has it scaled and decoded to RGBA, and then settles its alpha
 * channel. A missing image and a failed decode both end in one warning and an empty result, so
 * neither reaches the caller as an error.
 */
#include "bridge/src/context/window_icon.h"

#include "base/src/log.h"
#include "bridge/src/context/png_gtk.h"

#include <algorithm>
#include <string>

namespace bridge::context
{
namespace
{

constexpr std::string_view icon_log_target = "bridge::context";
constexpr std::string_view icon_failed =
    "failed to load the default window icon from the application icon resource: ";
constexpr int fallback_icon_size = 32;

// Null only for an empty set. With images of 16, 32 and 48, a size of 24 picks 32 and a size of 64
// falls back to 48. Input order matters only between equal sizes, where the first stays.
const IconImage* nearest_image(std::span<const IconImage> images, int size)
{
    const IconImage* nearest = nullptr;
    const IconImage* largest = nullptr;
    for (const IconImage& image : images)
    {
        if (image.size >= size && (nearest == nullptr || image.size < nearest->size))
            nearest = &image;
        if (largest == nullptr || image.size > largest->size)
            largest = &image;
    }
    return nearest != nullptr ? nearest : largest;
}

void make_opaque_without_alpha(WindowIcon& icon)
{
    // Alpha is the fourth byte of each pixel: 3, 7, 11 and so on. One non-zero value returns
    // before anything is written.
    for (std::size_t i = 3; i < icon.rgba.size(); i += 4)
    {
        if (icon.rgba[i] != 0)
            return;
    }
    for (std::size_t i = 3; i < icon.rgba.size(); i += 4)
        icon.rgba[i] = 255;
}

} // namespace

std::optional<WindowIcon> load_window_icon(std::span<const IconImage> images, int metric)
{
    const int size = metric < 1 ? fallback_icon_size : metric;
    const IconImage* image = nearest_image(images, size);
    if (image == nullptr)
    {
        base::log::warn(icon_log_target, std::string(icon_failed) + "the application has no icon image");
        return std::nullopt;
    }
    base::Result<WindowIcon> icon = decode_png_at_size(image->png, size);
    if (!icon.ok())
    {
        base::log::warn(icon_log_target, std::string(icon_failed) + icon.error().message);
        return std::nullopt;
    }
    make_opaque_without_alpha(*icon);
    return std::move(icon).value();
}

std::optional<WindowIcon> load_default_window_icon(int metric)
{
    return load_window_icon(application_icon_images(), metric);
}

} // namespace bridge::context
