// Decoding 60-second 44.1 kHz stereo WAV and FLAC files to f32 through the reader, against FFmpeg's own
// decode loop over the same file (packets in, decoded frames out, no conversion). The files are written to
// a temporary folder when the benchmark starts. Benchmark thread only.

#include "wobrix/src/io/format/ffmpeg.h"
#include "wobrix/src/io/format/reader.h"

#include "base/src/stop.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace format_reader_bench
{

// The first call of files() synthesises one signal and stores it twice, as a WAV written field by
// field and as a FLAC encoded and muxed through FFmpeg's libraries. Each benchmark picks one of
// the two paths by its argument before timing starts. Every iteration then opens the file, decodes
// it to the end and releases the decoder, so set-up cost counts on both sides. The decode
// functions return their frame counts, and the sum is checked against the known length times the
// iterations.
constexpr int sample_rate = 44100;
constexpr int channels = 2;
// 2,646,000 frames per channel, so 5,292,000 interleaved samples.
constexpr std::size_t frames = 60 * sample_rate;

// A mixture of tones with a little noise, so the lossless encoder has realistic work.
std::vector<std::int16_t> make_signal()
{
    std::vector<std::int16_t> interleaved(frames * channels);
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            // A linear congruential step, wrapping modulo 2^32. The fixed seed gives the same
            // signal on every run, and the upper 16 bits are used below because the low bits of
            // such a generator repeat quickly.
            noise = noise * 1664525u + 1013904223u;
            double t = static_cast<double>(i) / sample_rate;
            // The amplitudes add up to at most 0.61, about 19,988 after scaling, so the cast to 16
            // bits cannot overflow. The first tone is 220 Hz on channel 0 and 330 Hz on channel 1.
            double value = 0.4 * std::sin(2 * M_PI * (220.0 + 110.0 * c) * t) +
                           0.2 * std::sin(2 * M_PI * 1375.0 * t) +
                           0.01 * (static_cast<double>(noise >> 16) / 32768.0 - 1.0);
            interleaved[i * channels + c] = static_cast<std::int16_t>(std::lround(value * 32767.0));
        }
    return interleaved;
}

void put_u32(std::FILE* file, std::uint32_t value)
{
    // Shifting fixes the order as least significant byte first whatever the host, as the WAV
    // header needs.
    unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                              static_cast<unsigned char>(value >> 16),
                              static_cast<unsigned char>(value >> 24)};
    std::fwrite(bytes, 1, 4, file);
}

void put_u16(std::FILE* file, std::uint16_t value)
{
    unsigned char bytes[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    std::fwrite(bytes, 1, 2, file);
}

void write_wav(const std::string& path, const std::vector<std::int16_t>& samples)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    base::check(file != nullptr, "format_reader_bench: cannot write the WAV file");
    auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, file);
    // 36 is the rest of the header after this field: 4 + 24 + 8 bytes.
    put_u32(file, 36 + data_bytes);
    std::fwrite("WAVEfmt ", 1, 8, file);
    put_u32(file, 16);
    put_u16(file, 1); // PCM
    put_u16(file, channels);
    put_u32(file, sample_rate);
    // Bytes per second, 44100 * 2 * 2 = 176,400; the next field is the bytes per frame, 4.
    put_u32(file, sample_rate * channels * 2);
    put_u16(file, channels * 2);
    put_u16(file, 16);
    std::fwrite("data", 1, 4, file);
    put_u32(file, data_bytes);
    std::fwrite(samples.data(), 2, samples.size(), file); // little-endian host
    std::fclose(file);
}

// Sends one frame and takes out every packet the encoder has ready. The receive loop ends when the
// encoder wants more input or, after a null frame, when it is fully drained.
void write_packets(AVCodecContext* encoder, AVFormatContext* output, AVFrame* frame)
{
    base::check(avcodec_send_frame(encoder, frame) >= 0, "format_reader_bench: FLAC encoding failed");
    AVPacket* packet = av_packet_alloc();
    while (avcodec_receive_packet(encoder, packet) >= 0)
    {
        // The muxer may change the stream's time base when it writes the header, so timestamps are
        // converted from the encoder's.
        av_packet_rescale_ts(packet, encoder->time_base, output->streams[0]->time_base);
        packet->stream_index = 0;
        // This call takes over the packet's reference and leaves it blank, so the same packet can
        // be received into again without an unref.
        base::check(av_interleaved_write_frame(output, packet) >= 0,
                    "format_reader_bench: FLAC muxing failed");
    }
    av_packet_free(&packet);
}

void write_flac(const std::string& path, const std::vector<std::int16_t>& samples)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_FLAC);
    AVFormatContext* output = nullptr;
    base::check(codec && avformat_alloc_output_context2(&output, nullptr, "flac", path.c_str()) >= 0,
                "format_reader_bench: no FLAC encoder or muxer");
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    // Packed 16-bit samples have the same interleaved layout as `samples`, so a plain copy fills a
    // frame.
    encoder->sample_fmt = AV_SAMPLE_FMT_S16;
    encoder->sample_rate = sample_rate;
    // One tick per audio frame, which lets the frame index serve as the timestamp.
    encoder->time_base = AVRational{1, sample_rate};
    av_channel_layout_default(&encoder->ch_layout, channels);
    base::check(avcodec_open2(encoder, codec, nullptr) >= 0,
                "format_reader_bench: cannot open the FLAC encoder");
    AVStream* stream = avformat_new_stream(output, nullptr);
    // Copied after the encoder is opened, because opening it fills in the stream information that
    // the muxer puts in the header.
    avcodec_parameters_from_context(stream->codecpar, encoder);
    stream->time_base = encoder->time_base;
    base::check(avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
                    avformat_write_header(output, nullptr) >= 0,
                "format_reader_bench: cannot write the FLAC file");

    AVFrame* frame = av_frame_alloc();
    // frame_size is set by avcodec_open2, so the step is known only now. The last frame may be
    // shorter.
    for (std::size_t at = 0; at < frames; at += static_cast<std::size_t>(encoder->frame_size))
    {
        int count = static_cast<int>(std::min<std::size_t>(encoder->frame_size, frames - at));
        // av_frame_get_buffer sizes its allocation from the sample count, format and layout.
        // av_frame_unref clears these at the end of each pass, so they are set again every time.
        frame->nb_samples = count;
        frame->format = encoder->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
        frame->sample_rate = sample_rate;
        base::check(av_frame_get_buffer(frame, 0) >= 0, "format_reader_bench: out of memory");
        std::copy_n(samples.data() + at * channels, static_cast<std::size_t>(count) * channels,
                    reinterpret_cast<std::int16_t*>(frame->data[0]));
        frame->pts = static_cast<std::int64_t>(at);
        write_packets(encoder, output, frame);
        av_frame_unref(frame);
    }
    // The null frame flushes packets the encoder still holds; this must come before the trailer.
    write_packets(encoder, output, nullptr);
    // The trailer still writes through output->pb, so the file is closed only after it. Freeing
    // the format context does not close pb, hence the separate avio_closep.
    av_write_trailer(output);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    avio_closep(&output->pb);
    avformat_free_context(output);
}

// The two files, written once.
struct Files
{
    std::string wav;
    std::string flac;

    Files()
    {
        // mkdtemp replaces the X's in place, so this has to be a writable array.
        char folder[] = "/tmp/format_reader_bench.XXXXXX";
        base::check(mkdtemp(folder) != nullptr, "format_reader_bench: cannot make a temporary folder");
        wav = std::string(folder) + "/sixty.wav";
        flac = std::string(folder) + "/sixty.flac";
        auto samples = make_signal();
        write_wav(wav, samples);
        write_flac(flac, samples);
    }
    ~Files()
    {
        std::remove(wav.c_str());
        std::remove(flac.c_str());
        // Cuts "/sixty.wav" off to get the folder, which can be removed only once both files are
        // gone.
        std::remove(wav.substr(0, wav.rfind('/')).c_str());
    }

    const std::string& path(std::int64_t which) const { return which == 0 ? wav : flac; }
};

const Files& files()
{
    // Made on first use and destroyed at normal exit, so the benchmarks share one pair of files.
    static const Files made;
    return made;
}

// FFmpeg alone: every packet of the file through its decoder, frames counted.
std::int64_t decode_with_ffmpeg(const std::string& path)
{
    AVFormatContext* format = nullptr;
    base::check(avformat_open_input(&format, path.c_str(), nullptr, nullptr) >= 0 &&
                    avformat_find_stream_info(format, nullptr) >= 0,
                "format_reader_bench: cannot open the file");
    int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[index]->codecpar);
    // Only a request: a decoder without planar float output keeps its own format, and nothing here
    // converts it.
    decoder->request_sample_fmt = AV_SAMPLE_FMT_FLTP;
    base::check(avcodec_open2(decoder, codec, nullptr) >= 0, "format_reader_bench: cannot open the decoder");
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::int64_t decoded = 0;
    while (av_read_frame(format, packet) >= 0)
    {
        if (packet->stream_index == index && avcodec_send_packet(decoder, packet) >= 0)
            while (avcodec_receive_frame(decoder, frame) >= 0)
            {
                benchmark::DoNotOptimize(frame->extended_data[0][0]);
                decoded += frame->nb_samples;
            }
        // av_read_frame hands over a new reference each time, so packets of other streams are
        // released too.
        av_packet_unref(packet);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return decoded;
}

// The caller provides `buffer`, so its allocation stays outside the timing and it is reused across
// iterations.
std::int64_t decode_with_reader(const std::string& path, wobrix::core::AudioBuffer& buffer)
{
    using namespace wobrix::io::format;
    auto source = FileSource::open(path);
    base::check(source.ok(), "format_reader_bench: cannot open the file");
    auto reader = open_audio_source(std::move(source).value(), std::nullopt);
    base::check(reader.ok(), "format_reader_bench: cannot open the reader");
    std::int64_t decoded = 0;
    for (;;)
    {
        auto got = reader->read_frames(buffer.whole());
        // An error is kept apart from the end of the file, which is a successful read of zero
        // frames.
        base::check(got.ok(), "format_reader_bench: read failed");
        if (*got == 0)
            return decoded;
        // Makes the compiler treat the samples as used, so the writes to the buffer are not
        // dropped.
        benchmark::DoNotOptimize(buffer.samples().data());
        benchmark::ClobberMemory();
        decoded += static_cast<std::int64_t>(*got);
    }
}

void BM_format_reader_baseline(benchmark::State& state)
{
    const std::string& path = files().path(state.range(0));
    std::int64_t decoded = 0;
    for (auto _ : state)
        decoded += decode_with_ffmpeg(path);
    // Ten iterations, for example, must add up to 26,460,000 frames.
    base::check(decoded == static_cast<std::int64_t>(frames * state.iterations()),
                "format_reader_bench: FFmpeg decoded the wrong number of frames");
    state.SetItemsProcessed(decoded);
    state.SetLabel(state.range(0) == 0 ? "wav" : "flac");
}

void BM_format_reader(benchmark::State& state)
{
    const std::string& path = files().path(state.range(0));
    wobrix::core::AudioBuffer buffer(channels, 4096);
    std::int64_t decoded = 0;
    for (auto _ : state)
        decoded += decode_with_reader(path, buffer);
    base::check(decoded == static_cast<std::int64_t>(frames * state.iterations()),
                "format_reader_bench: the reader decoded the wrong number of frames");
    // `decoded` already covers all iterations, so it is not multiplied again.
    state.SetItemsProcessed(decoded);
    state.SetLabel(state.range(0) == 0 ? "wav" : "flac");
}

// Argument: 0 = WAV, 1 = FLAC.
BENCHMARK(BM_format_reader_baseline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_format_reader)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace format_reader_bench
