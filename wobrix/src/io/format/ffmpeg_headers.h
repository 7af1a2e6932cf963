#pragma once
// What the platform decoder checks of a file beyond what the demuxer reports: the containers and codecs the
// application claims, and facts read from the file's own headers. Used by the thread that opens a reader.

#include "wobrix/src/io/format/ffmpeg.h"

#include <cstdint>
#include <optional>

namespace wobrix::io::format
{

// FLAC, Ogg, RIFF WAVE and Matroska.
bool is_claimed_container(const AVInputFormat& format);
// The same containers as the comma-separated demuxer names a format context's allow-list takes.
const char* claimed_container_list();
// PCM, IMA and MS ADPCM, FLAC and Vorbis.
bool is_claimed_codec(AVCodecID codec);

// The two scans read from the start of the file and leave the position wherever they stopped.
bool is_chained_ogg(AVIOContext* io);
std::optional<std::uint32_t> wave_fact_frames(AVIOContext* io);

} // namespace wobrix::io::format
