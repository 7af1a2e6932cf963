// The platform decoder's own checks of a file: claimed containers and codecs, chained Ogg files and the
// RIFF WAVE "fact" chunk, read through the demuxer's byte stream.

#include "wobrix/src/io/format/ffmpeg_headers.h"

#include <cstring>
#include <string_view>

namespace wobrix::io::format
{

// The containers and codecs the application claims: FLAC, Ogg Vorbis, PCM and ADPCM in RIFF WAVE, and
// Matroska audio of those codecs. Others are refused rather than half read: a codec whose state spans blocks
// (GSM, for one) could not be seeked exactly.
bool is_claimed_container(const AVInputFormat& format)
{
    std::string_view name = format.name;
    return name == "wav" || name == "flac" || name == "ogg" || name == "matroska,webm";
}

const char* claimed_container_list()
{
    return "wav,flac,ogg,matroska,webm";
}

bool is_claimed_codec(AVCodecID codec)
{
    switch (codec)
    {
    case AV_CODEC_ID_PCM_U8:
    case AV_CODEC_ID_PCM_S8:
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_S16BE:
    case AV_CODEC_ID_PCM_S24LE:
    case AV_CODEC_ID_PCM_S24BE:
    case AV_CODEC_ID_PCM_S32LE:
    case AV_CODEC_ID_PCM_S32BE:
    case AV_CODEC_ID_PCM_F32LE:
    case AV_CODEC_ID_PCM_F32BE:
    case AV_CODEC_ID_PCM_F64LE:
    case AV_CODEC_ID_PCM_F64BE:
    case AV_CODEC_ID_ADPCM_IMA_WAV:
    case AV_CODEC_ID_ADPCM_MS:
    case AV_CODEC_ID_FLAC:
    case AV_CODEC_ID_VORBIS:
        return true;
    default:
        return false;
    }
}

// Whether an Ogg file holds a stream that begins after another one's pages: a chained file. The demuxer would
// read it as one stream whose declared length is only the last link's. Walks the page headers from the start;
// damage ends the walk (the reader skips damaged pages later on its own).
bool is_chained_ogg(AVIOContext* io)
{
    if (avio_seek(io, 0, SEEK_SET) < 0)
        return false;
    bool stream_pages_seen = false;
    for (;;)
    {
        std::uint8_t header[27];
        std::uint8_t lacing[255];
        if (avio_read(io, header, sizeof header) != static_cast<int>(sizeof header) ||
            std::memcmp(header, "OggS", 4) != 0)
            return false;
        bool begins_stream = (header[5] & 0x02) != 0;
        if (begins_stream && stream_pages_seen)
            return true;
        stream_pages_seen = stream_pages_seen || !begins_stream;
        int segments = header[26];
        if (avio_read(io, lacing, segments) != segments)
            return false;
        std::int64_t body = 0;
        for (int i = 0; i < segments; ++i)
            body += lacing[i];
        if (avio_skip(io, body) < 0)
            return false;
    }
}

// The frame count of a RIFF WAVE file's "fact" chunk, when it has one. The demuxer ignores a count far below
// what the data could hold, yet a compressed file shorter than one block holds exactly that.
std::optional<std::uint32_t> wave_fact_frames(AVIOContext* io)
{
    std::uint8_t header[12];
    if (avio_seek(io, 0, SEEK_SET) < 0 ||
        avio_read(io, header, sizeof header) != static_cast<int>(sizeof header) ||
        std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return std::nullopt;
    for (;;)
    {
        std::uint8_t chunk[8];
        if (avio_read(io, chunk, sizeof chunk) != static_cast<int>(sizeof chunk))
            return std::nullopt;
        std::uint32_t size = AV_RL32(chunk + 4);
        if (std::memcmp(chunk, "fact", 4) == 0 && size >= 4)
            return static_cast<std::uint32_t>(avio_rl32(io));
        // Chunks are padded to even sizes.
        if (avio_skip(io, static_cast<std::int64_t>(size) + (size & 1)) < 0)
            return std::nullopt;
    }
}

} // namespace wobrix::io::format
