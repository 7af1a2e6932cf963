#pragma once
// FFmpeg's C headers, which the project includes from here only. Their libavutil/common.h refuses a C++
// compile unless the integer constant macros (UINT64_C and the like) are defined before it, and a file that
// compiled only because a neighbour in its batch had included <cstdint> first would break when the batches
// change.

#include <cstdint>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
}
