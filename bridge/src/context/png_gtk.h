#pragma once
// Decodes a PNG image to RGBA at a given square size through GdkPixbuf, which the window layer links already.
// Any thread.

#include "base/src/result.h"
#include "bridge/src/context/window_icon.h"

#include <cstdint>
#include <span>

namespace bridge::context
{

// The image scaled to `size` × `size` unless it has that size already; an image without alpha gets 255. The
// error is GdkPixbuf's text.
base::Result<WindowIcon> decode_png_at_size(std::span<const std::uint8_t> png, int size);

} // namespace bridge::context
