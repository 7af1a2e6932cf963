// A complete new clip of each kind: its core with the core's defaults, and for audio and notes cores the
// output channel the core's signal feeds.

#include "base/src/stop.h"
#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/new_clip.h"
#include "corvane/src/document/text_case.h"

#include <string_view>

namespace corvane::document::clip
{

namespace
{

// The last component of a slash-separated path, passing over empty and "." components; none when nothing is
// left or it is "..".
std::optional<std::string_view> file_name_part(std::string_view path)
{
    while (!path.empty())
    {
        const std::size_t slash = path.rfind('/');
        const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (!last.empty() && last != ".")
            return last == ".." ? std::nullopt : std::optional(last);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    }
    return std::nullopt;
}

// The file name without its last extension; the whole name when it has no "." or only a leading one.
std::string_view file_stem(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return name;
    return name.substr(0, dot);
}

// The title-cased stem of the original file name; none without a file-name part, or when no letter or digit
// is left to name the clip with.
std::optional<std::string> audio_clip_name(std::string_view original_filename)
{
    const std::optional<std::string_view> file_name = file_name_part(original_filename);
    if (!file_name)
        return std::nullopt;
    std::string name = title_case(file_stem(*file_name));
    if (name.empty())
        return std::nullopt;
    return name;
}

constexpr core::timeline::Beats four_beats{4 * core::timeline::Beats::ticks_per_beat};

// The core's "output" feeds a new channel of its label and type, which becomes the mixer's output.
void add_output_channel(Clip& clip, const asset::AssetRegistry& assets)
{
    const OutputId output = OutputId::checked("output");
    const std::optional<core::OutputType> type = clip.core.output_type(output, assets);
    base::check(type.has_value(), "every audio and notes core declares its \"output\"");
    const ChannelId channel = ChannelId::new_v4();
    clip.mixer.push_channel(channel, mixer::MixerChannel::with_default_steps(type->label, type->type));
    clip.mixer.mark_output(channel);
    clip.connections.outputs.insert_or_assign(mixer::ChannelSource{mixer::ChannelSource::CoreOutput{output}},
                                              channel);
}

} // namespace

base::Result<Clip, UnknownAsset> Clip::from_new_clip_args(const NewClipArgs& args, ClipColor color,
                                                          const asset::AssetRegistry& assets)
{
    std::optional<Clip> made;
    if (const auto* audio = std::get_if<NewClipArgs::Audio>(&args.value))
    {
        const asset::AssetEntry* entry = assets.get(audio->asset_id);
        if (entry == nullptr)
            return base::fail(UnknownAsset{audio->asset_id});
        const auto frames =
            static_cast<std::int64_t>(std::get<asset::AudioAssetMeta>(entry->kind).duration_frames);
        core::audio::AudioCore core{audio->asset_id, core::audio::ClipRange{0, 0, frames, frames},
                                    core::audio::LoadMode{core::audio::LoadMode::InMemory{}}};
        made.emplace(create(audio_clip_name(entry->original_filename), core::AnyClipCore(core)));
        add_output_channel(*made, assets);
    }
    else if (std::holds_alternative<NewClipArgs::Sequence>(args.value))
        made.emplace(create(std::nullopt, core::AnyClipCore(core::sequence::SequenceCore{})));
    else if (const auto* choice = std::get_if<NewClipArgs::Choice>(&args.value))
        made.emplace(create(std::nullopt, core::AnyClipCore(core::choice::ChoiceCore{{}, choice->mode})));
    else if (std::holds_alternative<NewClipArgs::Loop>(args.value))
        made.emplace(create(std::nullopt, core::AnyClipCore(core::loop::LoopCore{
                                              std::nullopt, core::loop::LoopMode::forever})));
    else if (std::holds_alternative<NewClipArgs::Stack>(args.value))
        made.emplace(create(std::nullopt, core::AnyClipCore(core::stack::StackCore{})));
    else if (std::holds_alternative<NewClipArgs::Notes>(args.value))
    {
        made.emplace(
            create(std::nullopt, core::AnyClipCore(core::notes::NotesCore::create(four_beats).value())));
        add_output_channel(*made, assets);
    }
    else
    {
        core::timeline::Timeline timeline = core::timeline::Timeline::create(four_beats).value();
        timeline.insert_lane(0, std::get<NewClipArgs::Timeline>(args.value).first_lane,
                             core::timeline::Lane{});
        made.emplace(create(std::nullopt, core::AnyClipCore(std::move(timeline))));
    }
    made->color = color;
    return std::move(*made);
}

} // namespace corvane::document::clip
