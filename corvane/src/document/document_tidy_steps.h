#pragma once
// The steps of opening a read project that work clip by clip, compiled apart from the document's own steps so
// that neither file parses every stored record and the live model at once. Control thread.

#include "base/src/result.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/input_path.h"
#include "corvane/src/document/uuid_id.h"

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace corvane::document::storage
{
struct DocumentLoadError;
}

namespace corvane::document
{

// What the clip-by-clip steps find while each clip is at hand, for the steps over the whole document.
struct ClipFindings
{
    // A modulation of an input of an instance its clip holds: whether the played clip declares that input
    // is known once every clip is read. The target is that instance's input.
    struct InstanceInputTarget
    {
        ClipId clip;
        InstanceId instance;
        ClipId played;
        ClipInputId input;
    };

    // Modulations whose target their clip does not hold.
    std::vector<std::pair<ClipId, InputPath>> dangling;
    std::vector<InstanceInputTarget> instance_inputs;
    // Every read clip's own inputs, ordered by clip and then input: the deferred targets are looked up here,
    // in one dense list, rather than in clips read long before. Each (clip, input) pair is kept as its ids'
    // bytes read as big-endian words, which order as the ids do and compare without a call per pair.
    std::vector<std::array<std::uint64_t, 4>> clip_inputs;
    // The clips holding a number that is not finite, in ascending order.
    std::vector<ClipId> non_finite;
};

// Each stored clip in ascending id order: refused for a channel listed twice or an instance without a voice
// key, converted, refused for an instance its core names but the clip lacks or names twice; then the
// instances the core does not name (with the routes from their outputs) and what the clip holds for inputs
// the core does not declare are dropped, each logged, and the clip is added, with what it holds for the two
// steps below noted in `findings`. The first refusal ends the walk, with the refused clip already in
// `clips`: a refused read keeps none of them.
base::Result<void, storage::DocumentLoadError>
tidy_clips(clip::ClipMap& clips, std::map<ClipId, storage::records::ClipV14>&& stored,
           ClipFindings& findings);

// Removes every modulation whose target its clip does not hold (an input of an instance whose played clip is
// missing stays), logged in clip and then target order after all removals. Only what `tidy_clips` noted in
// `findings` is looked at.
void drop_dangling_modulations(clip::ClipMap& clips, ClipFindings& findings);

// Whether the clip holds a number `bring_numbers_into_range` would look at: a decimal value, a modulation
// depth, a note's pitch or velocity or an LFO's frequency that is not finite.
bool holds_number_to_repair(const clip::Clip& clip);

// Every decimal value, modulation depth, note pitch and velocity and modulator parameter that is not finite
// brought into its declared range: an infinity to the nearer end (the largest finite float where nothing is
// declared), NaN to the declared default (0 for depths and where nothing is declared). One warning per
// clip that changed, in the ascending order of `candidates`, which name every clip holding such a number
// (document_tidy_numbers.cpp).
void bring_numbers_into_range(clip::ClipMap& clips, const std::vector<ClipId>& candidates);

} // namespace corvane::document
