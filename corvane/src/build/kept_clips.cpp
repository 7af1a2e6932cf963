// The inputs of a clip's compile, copied and compared.

#include "corvane/src/build/kept_clips.h"

#include "corvane/src/document/document.h"

#include <algorithm>

namespace corvane::build
{

namespace
{

using document::ClipId;
using document::clip::Clip;

// The clips `clip` plays, each once, by id.
std::vector<ClipId> played_clips(const Clip& clip)
{
    std::vector<ClipId> children;
    children.reserve(clip.instances.size());
    for (const auto& [id, instance] : clip.instances)
        children.push_back(instance.clip);
    std::sort(children.begin(), children.end());
    children.erase(std::unique(children.begin(), children.end()), children.end());
    return children;
}

std::optional<document::clip::core::OutputType> typed_output(const Clip& clip,
                                                             const document::ChannelId& channel)
{
    return clip.output_type(document::OutputId::checked(channel.to_string()));
}

std::optional<document::asset::AssetEntry> audio_asset(const Clip& clip, const document::Document& document)
{
    const auto* core = std::get_if<document::clip::core::audio::AudioCore>(&clip.core.value());
    if (core == nullptr)
        return std::nullopt;
    const document::asset::AssetEntry* entry = document.assets.get(core->asset_id);
    if (entry == nullptr)
        return std::nullopt;
    return *entry;
}

bool same_asset(const std::optional<document::asset::AssetEntry>& kept, const Clip& clip,
                const document::Document& document)
{
    const auto* core = std::get_if<document::clip::core::audio::AudioCore>(&clip.core.value());
    if (core == nullptr)
        return !kept.has_value();
    const document::asset::AssetEntry* entry = document.assets.get(core->asset_id);
    return entry == nullptr ? !kept.has_value() : kept.has_value() && *kept == *entry;
}

// A child the driver compiled before its holder; anything else is no match.
struct ChildNow
{
    const Clip* clip = nullptr;
    const HeadEntry* head = nullptr;
    const FunctionId* function = nullptr;
};

ChildNow child_now(const ClipId& id, const document::Document& document, const HeadTable& heads,
                   const std::unordered_map<ClipId, FunctionId>& functions)
{
    const auto head = heads.find(id);
    const auto function = functions.find(id);
    return ChildNow{document.clip(id), head == heads.end() ? nullptr : &head->second,
                    function == functions.end() ? nullptr : &function->second};
}

bool same_child(const ChildSignature& kept, const ChildNow& now)
{
    if (now.clip == nullptr || now.head == nullptr || now.function == nullptr ||
        kept.function != *now.function || !(kept.head == *now.head) || !(kept.inputs == now.clip->inputs) ||
        kept.outputs.size() != now.clip->mixer.outputs.size())
        return false;
    for (std::size_t i = 0; i < kept.outputs.size(); ++i)
        if (kept.outputs[i].first != now.clip->mixer.outputs[i] ||
            kept.outputs[i].second != typed_output(*now.clip, now.clip->mixer.outputs[i]))
            return false;
    return true;
}

} // namespace

CompileInputs compile_inputs(const Clip& clip, const document::Document& document, const HeadTable& heads,
                             const std::unordered_map<ClipId, FunctionId>& functions,
                             const HeadEntry& own_head, const CompileSetting& setting)
{
    CompileInputs inputs{clip,     audio_asset(clip, document), {},
                         own_head, setting.probes_before,       setting.options};
    for (const ClipId& id : played_clips(clip))
    {
        const ChildNow now = child_now(id, document, heads, functions);
        // A child missing from a table cannot match any later build: its signature stays empty.
        ChildSignature& child = inputs.children.emplace_back();
        child.clip = id;
        if (now.clip == nullptr || now.head == nullptr || now.function == nullptr)
            continue;
        child.function = *now.function;
        child.inputs = now.clip->inputs;
        for (const document::ChannelId& channel : now.clip->mixer.outputs)
            child.outputs.emplace_back(channel, typed_output(*now.clip, channel));
        child.head = *now.head;
    }
    return inputs;
}

bool same_compile_inputs(const CompileInputs& kept, const Clip& clip, const document::Document& document,
                         const HeadTable& heads, const std::unordered_map<ClipId, FunctionId>& functions,
                         const CompileSetting& setting)
{
    if (kept.probes_before != setting.probes_before || !(kept.options == setting.options) ||
        !(kept.clip == clip) || !same_asset(kept.asset, clip, document))
        return false;
    const std::vector<ClipId> children = played_clips(clip);
    if (children.size() != kept.children.size())
        return false;
    for (std::size_t i = 0; i < children.size(); ++i)
        if (kept.children[i].clip != children[i] ||
            !same_child(kept.children[i], child_now(children[i], document, heads, functions)))
            return false;
    return true;
}

} // namespace corvane::build
