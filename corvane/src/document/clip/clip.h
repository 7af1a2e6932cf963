#pragma once
// A clip: its core and the child-clip instances the core plays, the values it holds for its core's inputs,
// its own inputs, its modulators, its mixer and the wiring between them, with the edits and look-ups the
// back end makes through them. Owned by the document; control thread only.

#include "base/src/flat_map.h"
#include "base/src/result.h"
#include "corvane/src/document/clip/clip_instance.h"
#include "corvane/src/document/clip/connections.h"
#include "corvane/src/document/clip/core/any_clip_core.h"
#include "corvane/src/document/clip/inputs/clip_inputs.h"
#include "corvane/src/document/clip/io/core_input_spec.h"
#include "corvane/src/document/clip/mixer/mixer.h"
#include "corvane/src/document/clip/modulation/modulation.h"
#include "corvane/src/document/clip/modulation/patch.h"
#include "corvane/src/document/input_path.h"
#include "corvane/src/document/source.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/uuid_id.h"
#include "corvane/src/document/value_kind.h"
#include "tarnel/src/data_type/scalar.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace corvane::document::asset
{
class AssetRegistry;
}
namespace corvane::document::storage::records
{
struct ClipV14;
struct ConnectionsV13;
} // namespace corvane::document::storage::records

namespace corvane::document::clip
{

class Clip;
class StoredValueKindMismatches;
struct ClipResolution;
struct NewClipArgs;
struct UnknownAsset;

// The document's clips by id: what the analyses look up the clips that instances play in.
using ClipMap = std::unordered_map<ClipId, Clip>;

struct ClipColor
{
    // An index into the front end's palette of 16 colours: at most 15.
    std::uint8_t palette_index = 0;

    friend bool operator==(const ClipColor&, const ClipColor&) = default;
};

// The bindings of an instance's inputs before anything is known about its surroundings: each input at its
// default, and the tempo handed to it.
struct InputIndex
{
    std::unordered_map<ClipInputId, io::InputBinding> inputs;
    io::InputBinding tempo;

    friend bool operator==(const InputIndex&, const InputIndex&) = default;
};

// Invariants kept by every edit: the core names each instance of `instances` exactly once and no other;
// `core_input_values` holds only inputs the core declares; no key of the modulation map names something the
// clip lacks (but an input of an instance whose played clip the document lacks); the palette index is at
// most 15.
class Clip
{
public:
    // A clip holding the default value of every input the core declares, and nothing else: no description,
    // palette index 0, not public, no instances, inputs, modulators, channels or wiring.
    static Clip create(std::optional<std::string> name, core::AnyClipCore core);
    // A complete clip of the requested kind in `color` (clip_new.cpp): audio and notes clips get an output
    // channel with its default steps, fed by the core's "output". Refused, with nothing changed, for an audio
    // clip on an asset `assets` lacks.
    static base::Result<Clip, UnknownAsset> from_new_clip_args(const NewClipArgs& args, ClipColor color,
                                                               const asset::AssetRegistry& assets);
    // The live clip of a stored one as read, texts trimmed (each change logged) and devices clamped; the
    // document's tidy drops what the core does not name or declare (clip_from_stored.cpp).
    static Clip from_stored(storage::records::ClipV14 stored);

    Clip(const Clip& other);
    Clip(Clip&& other) noexcept;
    Clip& operator=(const Clip& other);
    Clip& operator=(Clip&& other) noexcept;
    ~Clip();

    // In the order of the stored clip record.
    std::optional<std::string> name;
    std::string description;
    ClipColor color;
    // A public clip is expected to carry a name and not to put out notes.
    bool is_public = false;
    core::AnyClipCore core;
    base::FlatMap<CoreInputId, ScalarValue> core_input_values;
    base::FlatMap<InstanceId, ClipInstance> instances;
    inputs::ClipInputs inputs;
    modulation::Patch modulators;
    mixer::Mixer mixer;
    Connections connections;

    // The clip's own inputs. The edits check ids and indexes first; a broken precondition stops the program.
    const inputs::Input* input_entry(const ClipInputId& id) const noexcept;
    inputs::Input* input_entry(const ClipInputId& id) noexcept;
    // Stores the record and lists the id at `index`, at most the number of inputs; true when done. An id the
    // clip already has is refused (false, nothing changed), so that no id is listed twice.
    bool insert_input_at(const ClipInputId& id, inputs::Input input, std::size_t index);
    // The record and the position its id held; none for an id without a record.
    std::optional<std::pair<inputs::Input, std::size_t>> remove_input(const ClipInputId& id);
    // Puts the id at `index` of the order it ends in (below the number of inputs) and answers its former
    // position; none for an id not listed.
    std::optional<std::size_t> move_input(const ClipInputId& id, std::size_t index);
    // `value` for the input at that position as a Tarnel scalar (Bool, I32 or F32 by the input's kind); none
    // past the end or for a value of another kind. Parameter k of a voice is input k of its clip.
    std::optional<tarnel::data_type::Scalar> input_value_at(std::size_t position,
                                                            const ScalarValue& value) const;
    // The default bindings of an instance of this clip with `tempo` handed to it: each number input at its
    // default as the interval [default, default] from that instance's input, each bool input at its default.
    InputIndex input_index(const InstanceId& instance, float tempo) const;

    // The modulation map. An entry is held only while it has a base or a source.
    // Removes and answers the target's base.
    std::optional<Source> take_modulation_base(const InputPath& target);
    // Inserts the source at `index` of the target's sources (at most their number), making the entry if
    // needed; when the target holds that `Source` already, changes nothing and answers what stands there.
    [[nodiscard]] std::optional<modulation::AlreadyConnected>
    connect_modulation_source(const InputPath& target, std::size_t index,
                              modulation::ModulationSource source);
    // The removed connection and its former position.
    std::optional<std::pair<modulation::ModulationSource, std::size_t>>
    disconnect_modulation_source(const InputPath& target, const Source& source);
    const modulation::ModulationSource* modulation_source(const InputPath& target,
                                                          const Source& source) const;
    modulation::ModulationSource* modulation_source(const InputPath& target, const Source& source);
    // Empty when the target has no entry.
    std::span<const modulation::ModulationSource> modulation_sources(const InputPath& target) const;
    // Answers the base it replaces.
    std::optional<Source> set_modulation_base(const InputPath& target, Source source);

    // Program values for the build: none when the channel, the step, the device parameter or the modulator is
    // missing, the step is a send, or the value does not fit.
    // The F32 value the compiled program uses for `value` of a device parameter.
    std::optional<tarnel::data_type::Scalar> device_param_operator_value(const DeviceParamPath& path,
                                                                         const ScalarValue& value) const;
    // A modulation depth of a device parameter in program units, as an F32.
    std::optional<tarnel::data_type::Scalar> device_param_depth(const DeviceParamPath& path,
                                                                float depth) const;
    // An LFO's "frequency" as an F32; the only decimal parameter of a modulator.
    std::optional<tarnel::data_type::Scalar> modulator_param_decimal(const ModulatorId& modulator,
                                                                     const ModulatorParamId& param) const;

    // Analyses of the mixer and of what feeds it; none changes the clip. `clips` are the document's, where
    // the clips that instances play are found, and `assets` type audio cores. A named output: the id's text
    // is a UUID listed in the mixer's outputs with a channel record; the label is the channel's name or
    // "Output", the type the channel's output type.
    std::optional<core::OutputType> output_type(const OutputId& id) const;
    base::Result<data_type::ChannelType, mixer::SourceTypeError>
    source_data_type(const ClipMap& clips, const asset::AssetRegistry& assets,
                     const mixer::ChannelSource& source) const;
    // Every channel that has an input: its typed routed sources (in the routing map's order), then the sends
    // into it in channel and step order. Bypassed sends and sources without a type feed nothing; a channel's
    // sends stop at its first broken step.
    std::unordered_map<ChannelId, std::vector<mixer::ChannelInput>>
    channel_inputs(const ClipMap& clips, const asset::AssetRegistry& assets) const;
    // The inputs each channel cannot take, channels in processing order; empty when any channel's chain is
    // broken or the sends form a cycle, which are reported on their own. A send into a channel the mixer
    // lacks fails the analysis with the first such sending channel in list order.
    base::Result<std::vector<mixer::ChannelInputTypeMismatch>, mixer::DanglingSend>
    analyse_mixer(const ClipMap& clips, const asset::AssetRegistry& assets) const;
    // The stored values whose kind differs from what their target declares, one at a time.
    StoredValueKindMismatches stored_value_kind_mismatches(const ClipMap& clips) const;

    // Removes the held values of the listed ids that the core no longer declares and answers them in list
    // order, for undo (clip_core_values.cpp).
    std::vector<std::pair<CoreInputId, ScalarValue>>
    drop_undeclared_core_values(std::span<const CoreInputId> ids);
    // The clip in the clip view's form (clip_resolution.cpp); changes nothing.
    ClipResolution resolve_inputs() const;

    // The stored record (clip_to_stored.cpp): lists in their order, maps ordered by key. An input or
    // modulator listed without a record stops the program.
    storage::records::ClipV14 to_stored() const;
    // The modulations ordered by target and the routes ordered by source.
    static storage::records::ConnectionsV13 connections_to_stored(const Connections& connections);

    friend bool operator==(const Clip& a, const Clip& b);

private:
    Clip(std::optional<std::string> name, core::AnyClipCore core);
};

} // namespace corvane::document::clip
