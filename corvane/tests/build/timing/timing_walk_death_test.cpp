// The stops of the extents and the timing walk: instances and inputs the caller must have timed, a clock a
// clip with beats keeps, and the build's promise that a clip it compiles resolves, can be timed and is known.

#include "base/testing/stop_pattern.h"
#include "corvane/src/build/timing/extents.h"
#include "corvane/src/build/timing/root_context.h"
#include "corvane/src/build/timing/timing_walk.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace build_timing_timing_walk_death_test
{

using namespace corvane::build::timing;
using namespace corvane::document;
using corvane_test::id_with;
using vessik_testing::stop_pattern;

// One way to make the walk stop. The work sits in a function so that nothing runs until the death
// test calls it.
struct StopCase
{
    const char* name;
    std::function<void()> stop;
    // Text the stop has to print, turned into a pattern before it is matched. It tells the
    // expected stop from any other crash.
    std::string message;
};

const ClipId parent = id_with<ClipId>(0x10, 1);
const ClipId child = id_with<ClipId>(0x10, 2);
const InstanceId layer = id_with<InstanceId>(0x40, 1);
// None of the documents below declares this input, so a source naming it can't be resolved. The
// other input, own_input, is declared wherever a case needs a valid one.
const ClipInputId missing = id_with<ClipInputId>(0x20, 9);
const ClipInputId own_input = id_with<ClipInputId>(0x20, 1);

InputPath core_path(const std::string& id)
{
    return InputPath{InputPath::CoreInput{CoreInputId::checked(id)}};
}

clip::core::AnyClipCore notes_core()
{
    using clip::core::timeline::Beats;
    return clip::core::AnyClipCore(*clip::core::notes::NotesCore::create(Beats{Beats::ticks_per_beat}));
}

// The parent timed as a root of the document, which left nothing out.
void time_parent(const corvane_test::DocumentFixture& f)
{
    const Document document = f.document();
    // The empty map claims that the build compiled every clip. An unresolved binding in the
    // document then contradicts the map, and the walk has to stop instead of recording an unknown
    // extent.
    const corvane::build::LeftOutMap left_out;
    TimingContext walk(document, left_out);
    const clip::Clip& clip = *document.clip(parent);
    (void)compute_timings(walk, parent, clip, root_input_context(parent, clip, 120.0f));
}

TEST(TimingWalkDeathTest, StopsOnBrokenInvariants)
{
    const std::vector<StopCase> cases = {
        {"an instance without a timing", [] { (void)instance_extent({}, layer); }, "no entry found for key"},
        {"notes without a clock",
         []
         {
             // The document is valid; the call is what breaks the rule. The last three arguments
             // of clip_own_extent are left empty, so the notes clip is asked for its extent
             // without a clock.
             const Document document = corvane_test::DocumentFixture().clip(parent, notes_core()).document();
             const corvane::build::LeftOutMap left_out;
             TimingContext walk(document, left_out);
             const clip::Clip& clip = *document.clip(parent);
             (void)clip_own_extent(walk, parent, clip, root_input_context(parent, clip, 120.0f), {}, {}, {});
         },
         "a clip with beats of its own keeps a clock"},
        {"a context without a value for an input",
         []
         {
             const Document document = corvane_test::DocumentFixture()
                                           .clip(child, corvane_test::stack_core())
                                           .clip(parent, corvane_test::stack_core())
                                           .input(parent, own_input, corvane_test::bool_input(true))
                                           .document();
             const corvane::build::LeftOutMap left_out;
             TimingContext walk(document, left_out);
             // The context is made from the child, which has no inputs, but is then used to time
             // the parent, which has one. Looking up own_input in it finds nothing.
             const InputContext context = root_input_context(parent, *document.clip(child), 120.0f);
             (void)compute_timings(walk, parent, *document.clip(parent), context);
         },
         "no entry found for key"},
        {"a compiled clip whose bpm dangles",
         []
         {
             corvane_test::DocumentFixture f;
             // The child is not played by the parent here, so the stop can only come from the
             // parent's own "bpm".
             f.clip(child, corvane_test::stack_core())
                 .clip(parent, notes_core())
                 .base(parent, core_path("bpm"), Source::input(missing));
             time_parent(f);
         },
         "the build leaves out a clip with an unresolved binding"},
        {"a compiled clip whose layer switch dangles",
         []
         {
             // The same dangling source as in the case before, but bound to a layer's switch. The
             // stack core has no "bpm" bound, so the walk gets as far as the layers and stops with
             // another message.
             corvane_test::DocumentFixture f;
             f.clip(child, corvane_test::stack_core())
                 .clip(parent, corvane_test::stack_core())
                 .instance(parent, layer, child)
                 .base(parent, core_path("enabled:" + layer.to_string()), Source::input(missing));
             time_parent(f);
         },
         "the build leaves out a clip with an unregistered asset or an unresolved binding"},
        {"a compiled clip of an unregistered asset",
         []
         {
             corvane_test::DocumentFixture f;
             // The fixture is never told of this asset. The message is the one of the layer switch
             // above, as it covers both causes.
             f.clip(parent, corvane_test::audio_core(id_with<AssetId>(0x30, 1), 0, 0, 1, 1));
             time_parent(f);
         },
         "the build leaves out a clip with an unregistered asset or an unresolved binding"},
        {"a compiled clip whose instance input dangles",
         []
         {
             corvane_test::DocumentFixture f;
             // The child does declare own_input, so the path from the parent to it is valid and
             // only the source at its other end is missing. Without this declaration the case
             // would test a bad path instead.
             f.clip(child, corvane_test::stack_core())
                 .input(child, own_input, corvane_test::decimal_input(0.5f, 0.0f, 1.0f))
                 .clip(parent, corvane_test::stack_core())
                 .instance(parent, layer, child)
                 .base(parent, InputPath{InputPath::InstanceInput{layer, own_input}}, Source::input(missing));
             time_parent(f);
         },
         "the build leaves out a clip with a binding it can't resolve"},
        {"an instance the clip does not hold",
         []
         {
             // The parent holds no instances, so looking up the layer in it fails before any child
             // is considered.
             const Document document =
                 corvane_test::DocumentFixture().clip(parent, corvane_test::stack_core()).document();
             const corvane::build::LeftOutMap left_out;
             TimingContext walk(document, left_out);
             const clip::Clip& clip = *document.clip(parent);
             // The parent's context is complete, and its tempo is passed on as the one handed to
             // the instance. That leaves the unknown instance as the only broken precondition.
             const InputContext context = root_input_context(parent, clip, 120.0f);
             (void)time_instance(walk, parent, clip, context, context.tempo, layer);
         },
         "no entry found for key"},
        {"an instance of a clip the document lacks",
         []
         {
             // The reverse of the case before: the parent holds the layer, but the child it names
             // was never added as a clip. The instance is found and the stop comes one step later,
             // at the played clip.
             const Document document = corvane_test::DocumentFixture()
                                           .clip(parent, corvane_test::stack_core())
                                           .instance(parent, layer, child)
                                           .document();
             const corvane::build::LeftOutMap left_out;
             TimingContext walk(document, left_out);
             const clip::Clip& clip = *document.clip(parent);
             const InputContext context = root_input_context(parent, clip, 120.0f);
             (void)time_instance(walk, parent, clip, context, context.tempo, layer);
         },
         "a clip's children are in the document"},
    };
    // EXPECT_DEATH runs each stop in a child process, so one case ending its process does not keep
    // the next from running. Documents built inside a stop are built there too and leave nothing
    // behind for other cases.
    for (const StopCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_DEATH(test.stop(), stop_pattern(test.message));
    }
}

} // namespace build_timing_timing_walk_death_test
