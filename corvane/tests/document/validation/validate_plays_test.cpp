// Which clips the whole-document validation finds on cycles and unable to play through what they play: the
// same as the clip graph gives, over random documents of clips playing each other.

#include "corvane/src/document/dependency/clip_graph.h"
#include "corvane/tests/document/validation/validation_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <unordered_set>
#include <utility>
#include <vector>

namespace document_validation_validate_plays_test
{

using namespace corvane::document;
using namespace corvane_test;
using D = Diagnostic;

const ClipId absent = id_of<ClipId>(0xee);

struct Drawn
{
    Document document;
    std::vector<Diagnostic> dangling;
};

// `count` stack clips, each playing up to `most` clips drawn at random (itself included) and, now and then,
// a clip the document lacks.
Drawn random_document(std::mt19937& random, int count, int most)
{
    Drawn drawn;
    std::uint8_t next_instance = 1;
    for (int i = 0; i < count; ++i)
    {
        const ClipId id = id_of<ClipId>(static_cast<std::uint8_t>(i + 1));
        std::vector<std::pair<InstanceId, ClipId>> plays;
        const auto played = static_cast<int>(random() % static_cast<unsigned>(most + 1));
        for (int p = 0; p < played; ++p)
            plays.emplace_back(id_of<InstanceId>(next_instance++),
                               id_of<ClipId>(static_cast<std::uint8_t>(1 + random() % count)));
        if (random() % 6 == 0)
        {
            const InstanceId dangling = id_of<InstanceId>(next_instance++);
            plays.emplace_back(dangling, absent);
            drawn.dangling.push_back(D::DanglingInstanceRef{id, dangling, absent});
        }
        drawn.document.clips.emplace(id, stack_clip(plays));
    }
    return drawn;
}

// The findings as the clip graph gives them: the dangling instances, the cycle groups, and every clip that
// plays a clip with one of those faults or on a cycle.
std::vector<Diagnostic> through_the_clip_graph(const Drawn& drawn)
{
    std::vector<Diagnostic> expected = drawn.dangling;
    const dependency::ClipGraph graph = dependency::build_clip_graph(drawn.document);
    std::unordered_set<ClipId> excluded = graph.missing;
    for (std::vector<ClipId>& group : dependency::clip_cycle_groups(graph))
    {
        excluded.insert(group.begin(), group.end());
        expected.push_back(D::DependencyCycle{std::move(group)});
    }
    std::map<ClipId, std::vector<ClipId>> causes;
    for (const ClipId& fault : excluded)
        for (const ClipId& player : dependency::clip_dependents_closure(graph, {fault}))
            if (!excluded.contains(player))
                causes[player].push_back(fault);
    for (auto& [player, because] : causes)
    {
        std::sort(because.begin(), because.end());
        expected.push_back(D::Unavailable{player, std::move(because)});
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Diagnostic& a, const Diagnostic& b)
                     { return Diagnostic::location_order(a, b) < 0; });
    return expected;
}

TEST(ValidatePlays, CyclesAndUnavailableClipsMatchTheClipGraph)
{
    std::mt19937 random(11);
    for (int round = 0; round < 60; ++round)
    {
        SCOPED_TRACE(round);
        // Sparse documents have chains and few cycles, dense ones large cycle groups.
        const Drawn drawn = random_document(random, 20, 1 + round % 3);
        expect_same_findings(through_the_clip_graph(drawn), drawn.document.validate(nullptr));
    }
}

} // namespace document_validation_validate_plays_test
