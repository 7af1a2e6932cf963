#pragma once
// What the mapping's tests share: identifiers, build timing values and their views, a validation that counts
// its calls, and a build of a whole document. Test thread.

#include "backend/src/workspace/project/build/clip_timings.h"
#include "corvane/src/build/build.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace mapping_support
{

namespace answer = backend::protocol::answer;
using corvane::build::timing::Domain;
using corvane::build::timing::Extent;
using corvane::build::timing::Tempo;
using corvane::build::timing::TimeRange;
using corvane::build::timing::ValueKey;

inline corvane::document::ClipId clip_id(std::uint64_t n)
{
    return corvane_test::id_with<corvane::document::ClipId>(0xc0, n);
}

inline corvane::document::InstanceId instance_id(std::uint64_t n)
{
    return corvane_test::id_with<corvane::document::InstanceId>(0x40, n);
}

// A tempo of the document handed to `clip` as a root.
inline Tempo root_tempo(const corvane::document::ClipId& clip, double min_bpm, double max_bpm)
{
    return Tempo{ValueKey{ValueKey::RootTempo{clip}}, min_bpm, max_bpm};
}

inline TimeRange seconds(double min, double max)
{
    return TimeRange{Domain{Domain::Seconds{}}, min, max};
}

inline TimeRange beats(const Tempo& tempo, double min, double max)
{
    return TimeRange{Domain{Domain::Beats{tempo}}, min, max};
}

inline answer::TimingRangeView seconds_view(std::optional<double> min, std::optional<double> max)
{
    return answer::TimingRangeView{min, max, answer::SecondsDomain{}};
}

inline answer::TimingRangeView beats_view(std::optional<double> min, std::optional<double> max,
                                          std::uint32_t tempo)
{
    return answer::TimingRangeView{min, max, answer::BeatsDomain{tempo}};
}

// The real validation without asset scans, counted.
struct CountingValidation
{
    int calls = 0;

    backend::workspace::project::build::ValidateDocument hook()
    {
        return [this](const corvane::document::Document& document)
        {
            ++calls;
            return document.validate(nullptr);
        };
    }
};

inline corvane::build::Build compiled(const corvane::document::Document& document)
{
    corvane::build::BuildState state;
    auto built = corvane::build::compile_document(document, state);
    if (!built.ok())
    {
        ADD_FAILURE() << built.error().message();
        return {};
    }
    return std::move(*built);
}

} // namespace mapping_support
