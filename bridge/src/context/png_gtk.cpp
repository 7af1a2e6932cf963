#include "bridge/src/context/png_gtk.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <string>

namespace bridge::context
{
namespace
{

base::Unexpected<base::Error> take_gerror(GError* error)
{
    std::string message = error != nullptr ? error->message : "unknown image error";
    g_clear_error(&error);
    return base::fail_message(std::move(message));
}

} // namespace

base::Result<WindowIcon> decode_png_at_size(std::span<const std::uint8_t> png, int size)
{
    GError* error = nullptr;
    g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type("png", &error);
    if (loader == nullptr)
        return take_gerror(error);
    if (!gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error))
    {
        // The loader must be closed even when writing failed; that second error says nothing new.
        gdk_pixbuf_loader_close(loader, nullptr);
        return take_gerror(error);
    }
    if (!gdk_pixbuf_loader_close(loader, &error))
        return take_gerror(error);
    GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader);
    if (decoded == nullptr)
        return base::fail_message("the image holds no picture");

    g_autoptr(GdkPixbuf) scaled =
        gdk_pixbuf_get_width(decoded) == size && gdk_pixbuf_get_height(decoded) == size
            ? GDK_PIXBUF(g_object_ref(decoded))
            : gdk_pixbuf_scale_simple(decoded, size, size, GDK_INTERP_BILINEAR);
    if (scaled == nullptr)
        return base::fail_message("the image cannot be scaled to " + std::to_string(size) + " pixels");
    g_autoptr(GdkPixbuf) rgba = gdk_pixbuf_add_alpha(scaled, FALSE, 0, 0, 0);
    if (rgba == nullptr || gdk_pixbuf_get_bits_per_sample(rgba) != 8 || gdk_pixbuf_get_n_channels(rgba) != 4)
        return base::fail_message("the image cannot be read as 8-bit RGBA");

    WindowIcon icon;
    icon.width = gdk_pixbuf_get_width(rgba);
    icon.height = gdk_pixbuf_get_height(rgba);
    const std::size_t row_bytes = static_cast<std::size_t>(icon.width) * 4;
    const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(rgba));
    const guint8* pixels = gdk_pixbuf_read_pixels(rgba);
    icon.rgba.resize(row_bytes * static_cast<std::size_t>(icon.height));
    for (int y = 0; y < icon.height; ++y)
        std::memcpy(icon.rgba.data() + static_cast<std::size_t>(y) * row_bytes, pixels + y * stride,
                    row_bytes);
    return icon;
}

} // namespace bridge::context
