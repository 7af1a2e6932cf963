// The demo project's steps, each a front-end mutation given as its JSON text.

#include "bridge/tools/demo_project.h"

#include "backend/src/mutation/mutation_dispatch.h"
#include "base/src/json/value.h"
#include "base/src/json/writer.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <system_error>
#include <vector>

namespace bridge::tools
{
namespace
{

namespace fs = std::filesystem;
namespace ws = backend::workspace;
namespace cd = corvane::document;

constexpr std::uint32_t sample_rate = 48000;
constexpr double sine_hertz = 220.0;

void put_u16(std::string& out, std::uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>(value >> 8));
}

void put_u32(std::string& out, std::uint32_t value)
{
    put_u16(out, static_cast<std::uint16_t>(value & 0xffff));
    put_u16(out, static_cast<std::uint16_t>(value >> 16));
}

// One second of a sine at half scale, 16-bit mono PCM, with 10 ms fades so that it starts and ends silent.
std::string sine_wav()
{
    const std::uint32_t frames = sample_rate;
    const std::uint32_t fade = sample_rate / 100;
    std::string data;
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        const double edge = std::min({1.0, double(i) / fade, double(frames - 1 - i) / fade});
        const double value = 0.5 * edge * std::sin(2 * std::numbers::pi * sine_hertz * i / sample_rate);
        put_u16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * 32767))));
    }
    std::string wav = "RIFF";
    put_u32(wav, static_cast<std::uint32_t>(36 + data.size()));
    wav += "WAVEfmt ";
    put_u32(wav, 16);
    put_u16(wav, 1); // integer PCM
    put_u16(wav, 1); // mono
    put_u32(wav, sample_rate);
    put_u32(wav, sample_rate * 2);
    put_u16(wav, 2);
    put_u16(wav, 16);
    wav += "data";
    put_u32(wav, static_cast<std::uint32_t>(data.size()));
    return wav + data;
}

// A JSON string literal of `text`; null for a text the writer refuses (not UTF-8), which the mutation's
// reader then refuses with its reason.
std::string json_text(std::string_view text)
{
    base::json::Writer writer;
    writer.string(text);
    base::Result<std::string> written = std::move(writer).finish();
    return written ? std::move(*written) : std::string("null");
}

class Builder
{
public:
    explicit Builder(backend::protocol::ProjectId project) : project_(project) {}

    base::Result<void> new_project()
    {
        const auto settings = stores_.settings.read();
        auto made = backend::mutation::apply_workspace_mutation(stores_.workspace, *settings,
                                                                {ws::WorkspaceRequest::NewProject{project_}});
        if (!made)
            return base::fail_message(made.error().message());
        return {};
    }

    // One project mutation, given as the front end sends it.
    base::Result<void> mutate(const std::string& mutation)
    {
        base::Result<base::json::Value> value = base::json::parse_value(
            R"({"scope":"project","id":")" + project_.to_string() + R"(","mutation":)" + mutation + "}");
        if (!value)
            return base::fail(std::move(value).error());
        base::Result<backend::protocol::request::Mutation> read =
            backend::protocol::request::deserialize_mutation(*value);
        if (!read)
            return base::fail(std::move(read).error());
        auto outcome = backend::mutation::dispatch_mutation(
            {stores_.workspace, stores_.settings, stores_.recents, stores_.audio_engine}, std::move(*read));
        if (!outcome)
            return base::fail_message(std::move(outcome).error() + " (in " + mutation + ")");
        return {};
    }

    // The channel the clip's core feeds, made by the back end with the clip.
    cd::ChannelId output_channel(cd::ClipId clip) const
    {
        const auto workspace = ws::read_workspace_store(stores_.workspace);
        return workspace->find(project_)->document.clips.at(clip).mixer.outputs.front();
    }

private:
    struct Stores
    {
        ws::WorkspaceStore workspace = ws::make_workspace_store();
        backend::settings::SettingsStore settings = backend::settings::SettingsStore::create(
            backend::settings::settings_store_name, backend::settings::Settings{});
        backend::recents::RecentsStore recents = backend::recents::RecentsStore::create(
            backend::recents::recents_store_name, backend::recents::Recents{});
        backend::audio_engine::AudioEngineStore audio_engine =
            backend::audio_engine::make_audio_engine_store(backend::audio_engine::AudioEngine{});
    };

    backend::protocol::ProjectId project_;
    Stores stores_;
};

std::string id_text(const auto& id)
{
    return json_text(id.to_string());
}

#define DEMO_TRY(expression)                                                                                 \
    do                                                                                                       \
    {                                                                                                        \
        if (auto tried = (expression); !tried)                                                               \
            return tried;                                                                                    \
    } while (false)

base::Result<void> build_demo(Builder& builder, const fs::path& folder, const fs::path& wav)
{
    const auto asset = cd::AssetId::new_v4();
    const auto sine = cd::ClipId::new_v4();
    const auto phrase = cd::ClipId::new_v4();
    const auto stack = cd::ClipId::new_v4();

    DEMO_TRY(builder.new_project());
    // Imports go into a saved project's assets folder.
    DEMO_TRY(builder.mutate(R"({"action":"save_as","path":)" + json_text(folder.string()) + "}"));
    DEMO_TRY(builder.mutate(R"({"action":"document_set_name","name":"Demo"})"));
    DEMO_TRY(builder.mutate(R"({"action":"import_asset","id":)" + id_text(asset) + R"(,"path":)" +
                            json_text(wav.string()) + "}"));
    DEMO_TRY(builder.mutate(R"({"action":"document_insert_new_clip","id":)" + id_text(sine) +
                            R"(,"args":{"kind":"audio","asset_id":)" + id_text(asset) +
                            R"(},"parent":null,"index":null})"));

    DEMO_TRY(builder.mutate(R"({"action":"document_insert_new_clip","id":)" + id_text(phrase) +
                            R"(,"args":{"kind":"notes"},"parent":null,"index":null})"));
    DEMO_TRY(builder.mutate(R"({"action":"clip_rename","clip":)" + id_text(phrase) + R"(,"name":"Phrase"})"));
    struct Note
    {
        double start;
        double length;
        int pitch;
    };
    for (const Note& note : {Note{0, 0.5, 57}, Note{0.5, 0.5, 60}, Note{1, 0.5, 64}, Note{1.5, 1.5, 69}})
        DEMO_TRY(builder.mutate(R"({"action":"notes_insert","clip":)" + id_text(phrase) + R"(,"note":)" +
                                id_text(cd::clip::core::notes::NoteId::new_v4()) + R"(,"start_beats":)" +
                                std::to_string(note.start) + R"(,"length_beats":)" +
                                std::to_string(note.length) + R"(,"pitch":)" + std::to_string(note.pitch) +
                                R"(,"velocity":0.8})"));
    DEMO_TRY(builder.mutate(R"({"action":"mixer_insert_device","clip":)" + id_text(phrase) +
                            R"(,"channel":)" + id_text(builder.output_channel(phrase)) +
                            R"(,"kind":"subtractive","index":0,"step":)" + id_text(cd::StepId::new_v4()) +
                            "}"));

    DEMO_TRY(builder.mutate(R"({"action":"document_insert_new_clip","id":)" + id_text(stack) +
                            R"(,"args":{"kind":"stack"},"parent":null,"index":null})"));
    DEMO_TRY(builder.mutate(R"({"action":"clip_rename","clip":)" + id_text(stack) + R"(,"name":"Both"})"));
    std::uint32_t index = 0;
    for (const cd::ClipId& layer : {sine, phrase})
    {
        const auto instance = cd::InstanceId::new_v4();
        DEMO_TRY(builder.mutate(R"({"action":"stack_insert_layer","stack":)" + id_text(stack) +
                                R"(,"clip":)" + id_text(layer) + R"(,"instance":)" + id_text(instance) +
                                R"(,"index":)" + std::to_string(index++) + "}"));
        DEMO_TRY(builder.mutate(R"({"action":"connect_instance_outputs","clip":)" + id_text(stack) +
                                R"(,"instance":)" + id_text(instance) + "}"));
    }
    return builder.mutate(R"({"action":"save_as","path":)" + json_text(folder.string()) + "}");
}

#undef DEMO_TRY

} // namespace

base::Result<void> write_demo_project(const fs::path& folder)
{
    std::error_code error;
    const bool existed = fs::exists(folder, error);
    if (existed && !fs::is_empty(folder, error))
        return base::fail_message("the folder is not empty: " + folder.string());

    std::string pattern = (fs::temp_directory_path() / "vessik-demo-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return base::fail_message("no temporary folder for the generated audio");
    const fs::path scratch = pattern;
    const fs::path wav = scratch / "sine.wav";
    base::Result<void> written;
    {
        std::ofstream out(wav, std::ios::binary);
        out << sine_wav();
        if (!out.flush())
            written = base::fail_message("could not write " + wav.string());
    }
    if (written)
    {
        Builder builder(backend::protocol::ProjectId::new_v4());
        written = build_demo(builder, fs::absolute(folder), wav);
    }
    fs::remove_all(scratch, error);
    // A half-written project would be opened by the next run as if it were whole.
    if (!written && !existed)
        fs::remove_all(folder, error);
    return written;
}

} // namespace bridge::tools
