// Project files, documents and hand-made builds for the build-taking tests. Test thread.

#include "audio_runtime/tests/runtime/set_build_support.h"

#include "corvane/src/build/build.h"
#include "corvane/src/document/document.h"
#include "tarnel/src/compile/module_compiler.h"
#include "tarnel/src/hir/builder.h"
#include "tarnel/src/hir/lower/module.h"
#include "tarnel/src/program/program.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

namespace audio_runtime::testing
{
namespace
{

namespace format = wobrix::io::format;
using tarnel::data_type::ElementVec;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;
using tarnel::hir::ExprId;
using tarnel::hir::Ty;

class BytesSource final : public format::ByteSource
{
public:
    explicit BytesSource(const std::vector<std::byte>& bytes) : bytes_(bytes) {}

    base::Result<std::size_t, format::DecoderError> read(std::span<std::byte> into) override
    {
        const std::size_t n = std::min<std::size_t>(into.size(), bytes_.size() - position_);
        std::memcpy(into.data(), bytes_.data() + position_, n);
        position_ += n;
        return n;
    }
    base::Result<std::uint64_t, format::DecoderError> seek(format::SeekOrigin origin,
                                                           std::int64_t offset) override
    {
        const std::int64_t from = origin == format::SeekOrigin::start ? 0
                                  : origin == format::SeekOrigin::current
                                      ? static_cast<std::int64_t>(position_)
                                      : static_cast<std::int64_t>(bytes_.size());
        if (from + offset < 0)
            return base::fail(format::DecoderError::seek(format::SeekErrorReason::out_of_range));
        position_ = std::min<std::size_t>(static_cast<std::size_t>(from + offset), bytes_.size());
        return std::uint64_t{position_};
    }
    bool is_seekable() const override { return true; }
    std::optional<std::uint64_t> byte_len() const override { return bytes_.size(); }

private:
    const std::vector<std::byte>& bytes_;
    std::size_t position_ = 0;
};

void put(std::vector<std::byte>& out, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::byte*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

void put32(std::vector<std::byte>& out, std::uint32_t value)
{
    put(out, &value, 4); // the host is little-endian, as WAV is
}

void put16(std::vector<std::byte>& out, std::uint16_t value)
{
    put(out, &value, 2);
}

std::vector<std::byte> wav_file(const std::vector<float>& samples, std::uint32_t rate)
{
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 4);
    std::vector<std::byte> out;
    put(out, "RIFF", 4);
    put32(out, 36 + data_bytes);
    put(out, "WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 3); // IEEE float
    put16(out, 1);
    put32(out, rate);
    put32(out, rate * 4);
    put16(out, 4);
    put16(out, 32);
    put(out, "data", 4);
    put32(out, data_bytes);
    put(out, samples.data(), data_bytes);
    return out;
}

corvane::document::AssetId asset_id(std::uint8_t n)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[15] = n;
    return corvane::document::AssetId{base::Uuid(bytes)};
}

// As the build names a clip's function: bytes 8 to 15 of the clip's id, big-endian.
tarnel::hir::FunctionId function_of(const ClipId& clip)
{
    std::uint64_t id = 0;
    for (std::size_t i = 8; i < 16; ++i)
        id = id << 8 | clip.uuid.bytes()[i];
    return tarnel::hir::FunctionId(id);
}

ExprId literal(tarnel::hir::HirBuilder& b, ElementVec value)
{
    return b.push_expr(tarnel::hir::Literal{std::move(value)});
}

Ty f32_stream()
{
    return Ty::scalar(PrimitiveType::f32, Timing::stream);
}

Ty note_event()
{
    using tarnel::hir::Atom;
    return Ty::structured_event(
        {Atom{PrimitiveType::i32, std::nullopt}, Atom{PrimitiveType::i64, std::nullopt},
         Atom{PrimitiveType::f32, std::nullopt}, Atom{PrimitiveType::f32, std::nullopt}});
}

tarnel::hir::HirFunction clip_function(const ClipSpec& spec)
{
    std::vector<Ty> outputs{f32_stream(), Ty::scalar(PrimitiveType::i32, Timing::uniform)};
    if (spec.stand_in)
        outputs.push_back(note_event());
    else if (spec.audio)
        outputs.push_back(f32_stream());
    for (std::size_t i = 0; i < spec.parameter_outputs.size(); ++i)
        outputs.push_back(f32_stream());
    tarnel::hir::HirBuilder b("clip", outputs);
    const ExprId body = b.add_param(f32_stream(), "body_dist");
    b.add_param(Ty::scalar(PrimitiveType::i64, Timing::stream), "trigger_key");
    b.add_param(Ty::scalar(PrimitiveType::i64, Timing::stream), "instance_key");
    b.add_param(f32_stream(), "tempo");
    for (std::uint64_t i = 0; i < spec.voice_params; ++i)
        b.add_param(Ty::scalar(PrimitiveType::f32, Timing::uniform), "param_" + std::to_string(i));
    if (spec.latch)
        b.let_in_body(Ty::scalar(PrimitiveType::f32, Timing::uniform),
                      b.push_expr(tarnel::hir::Apply{{literal(b, ElementVec::zeroed(PrimitiveType::f32, 1))},
                                                     tarnel::ops::Operator(tarnel::ops::Latch{
                                                         std::nullopt, Timing::uniform, PrimitiveType::f32}),
                                                     tarnel::hir::StateKey(2)}),
                      "latch");
    std::vector<ExprId> values;
    if (spec.audio)
    {
        const ExprId clip = b.push_expr(
            tarnel::hir::Apply{{body}, tarnel::ops::Operator(*spec.audio), tarnel::hir::StateKey(1)});
        std::vector<ExprId> ports = b.let_many(
            b.body_stmts(),
            {{f32_stream(), "tail"},
             {Ty::scalar(PrimitiveType::bool_, Timing::uniform), "active"},
             {f32_stream(), "output"},
             {Ty::atom_type(tarnel::hir::Atom{PrimitiveType::f32, 2}, Timing::uniform), "position"}},
            clip);
        values = {
            ports[0],
            b.push_expr(tarnel::hir::Cast{tarnel::hir::Atom{PrimitiveType::i32, std::nullopt}, ports[1]}),
            ports[2]};
    }
    else
    {
        values = {b.push_expr(tarnel::hir::ToStream{literal(b, ElementVec::zeroed(PrimitiveType::f32, 1))}),
                  literal(b, ElementVec::from_elements<std::int32_t>({1}))};
        if (spec.stand_in)
            values.push_back(b.push_expr(tarnel::hir::EmptyEvent{note_event()}));
    }
    for (std::uint64_t parameter : spec.parameter_outputs)
        values.push_back(b.param_stream(tarnel::hir::ParamId(parameter)));
    return std::move(b).finish(std::move(values));
}

// A function whose entry block takes a parameter, which the module compiler refuses.
tarnel::mir::MirFunction broken_function()
{
    tarnel::mir::MirFunction function(
        "broken",
        {tarnel::ops::PortType(tarnel::ops::AtomType{PrimitiveType::f32, std::nullopt, Timing::stream})});
    const tarnel::mir::ValueId value = function.new_value(
        tarnel::ops::PortType(tarnel::ops::AtomType{PrimitiveType::f32, std::nullopt, Timing::stream}));
    const tarnel::mir::BlockId entry = function.declare_block();
    function.entry = entry;
    EXPECT_TRUE(function
                    .define_block(entry, tarnel::mir::Block{{value},
                                                            {},
                                                            std::nullopt,
                                                            tarnel::mir::Terminator(tarnel::mir::Return{{}})})
                    .ok());
    return function;
}

} // namespace

ClipId named_clip(std::string_view name)
{
    // The first eight bytes spell the name; the last eight, which name the clip's function, hash it.
    std::array<std::uint8_t, 16> bytes{};
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 8), bytes.begin());
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (char c : name)
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 0x100000001b3ull;
    for (std::size_t i = 0; i < 8; ++i)
        bytes[15 - i] = static_cast<std::uint8_t>(hash >> (8 * i));
    return ClipId{base::Uuid(bytes)};
}

std::vector<float> sine(double pitch, std::uint32_t rate, std::size_t frames)
{
    std::vector<float> samples(frames);
    for (std::size_t k = 0; k < frames; ++k)
        samples[k] = static_cast<float>(
            0.5 * std::sin(2.0 * std::numbers::pi * pitch * static_cast<double>(k) / rate));
    return samples;
}

base::Result<std::unique_ptr<format::ByteSource>, format::DecoderError>
MemoryFiles::open(const std::string& path) const
{
    opens_.fetch_add(1);
    auto found = files_.find(path);
    if (found == files_.end())
        return base::fail(format::DecoderError::io(format::IoErrorKind::not_found, "no such file: " + path));
    return std::unique_ptr<format::ByteSource>(std::make_unique<BytesSource>(found->second));
}

namespace
{

void add_asset(corvane::document::Document& document, MemoryFiles& files, std::uint8_t n,
               const std::vector<float>& samples, std::uint32_t rate)
{
    const std::string name = std::to_string(n) + ".wav";
    std::vector<std::byte> bytes = wav_file(samples, rate);
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    corvane::document::asset::AudioAssetMeta meta;
    meta.container = "wav";
    meta.sample_rate = rate;
    meta.channel_layout = corvane::document::data_type::ChannelLayout::mono;
    meta.duration_frames = samples.size();
    document.assets.insert(asset_id(n), corvane::document::asset::AssetEntry{
                                            corvane::document::asset::BundlePath::from_text(name).value(),
                                            name,
                                            {},
                                            corvane::document::asset::ContentHash(digest),
                                            bytes.size(),
                                            meta});
    files.add("assets/" + name, std::move(bytes));
}

} // namespace

TestProject::TestProject(std::uint32_t rate, std::size_t frames)
    : files(std::make_shared<MemoryFiles>()), samples(sine(440.0, rate, frames)), rate(rate),
      document_(std::make_unique<corvane::document::Document>(
          corvane::document::Document::new_with_fresh_id(48000)))
{
    if (frames != 0)
        add_asset(*document_, *files, 1, samples, rate);
}

TestProject::TestProject(TestProject&&) noexcept = default;
TestProject::~TestProject() = default;

ClipSpec TestProject::clip(const ClipId& id) const
{
    return ClipSpec{id, play_asset(1, samples.size(), rate)};
}

TestBuild::TestBuild(std::unique_ptr<corvane::build::Build> build) : build_(std::move(build)) {}
TestBuild::TestBuild(TestBuild&&) noexcept = default;
TestBuild::~TestBuild() = default;

std::string compile_error_text(const tarnel::compile::ModuleCompileError& error)
{
    return tarnel::compile::debug_text(error);
}

std::size_t pipeline_count(const tarnel::program::Program& program)
{
    return program.pipelines.size();
}

tarnel::ops::AudioOperator play_asset(std::uint8_t n, std::uint64_t frames, std::uint32_t rate,
                                      tarnel::ops::LoadMode mode)
{
    return tarnel::ops::AudioOperator{mode, asset_id(n).uuid, 0, 0, frames, frames, rate, false};
}

TestBuild make_build(const std::vector<ClipSpec>& clips, const std::map<std::uint64_t, float>& parameters,
                     bool broken)
{
    auto build = std::make_unique<corvane::build::Build>();
    for (const auto& [id, value] : parameters)
        build->hir.parameters.emplace(tarnel::hir::ParamId(id), tarnel::data_type::Scalar::f32(value));
    for (const ClipSpec& spec : clips)
    {
        build->hir.declare_function(function_of(spec.clip));
        build->hir.define_function(function_of(spec.clip), clip_function(spec));
        build->clip_functions.emplace(spec.clip, function_of(spec.clip));
        build->input_defaults.emplace(
            spec.clip,
            std::vector<tarnel::data_type::Scalar>(spec.voice_params, tarnel::data_type::Scalar::f32(0.0f)));
    }
    build->tempo = 120.0f;
    auto lowered = tarnel::hir::lower::lower_module(build->hir);
    if (!lowered.ok())
    {
        ADD_FAILURE() << lowered.error();
        return TestBuild(std::move(build));
    }
    build->module = std::move(*lowered);
    if (broken)
        build->module.functions.emplace(tarnel::mir::FunctionId(1), broken_function());
    return TestBuild(std::move(build));
}

} // namespace audio_runtime::testing
