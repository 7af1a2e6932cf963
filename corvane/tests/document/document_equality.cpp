// Field by field, in the records' order, down to the mixer's channels and the modulation targets.

#include "corvane/tests/document/document_equality.h"

#include "corvane/src/document/debug_text.h"

#include <string>

namespace corvane_test
{

namespace
{

using namespace corvane::document;

// The first difference found, as a path of names; empty while the two agree.
class Differences
{
public:
    // Compares with the type's own operator== and keeps only the first mismatch, so the order in
    // which callers list the parts decides which one a failure names. Once a text is held, the &&
    // skips later comparisons, though callers still build their path strings.
    template <class T> void field(const std::string& where, const T& expected, const T& actual)
    {
        if (found_.empty() && !(expected == actual))
            found_ = where + " differs";
    }
    void note(const std::string& what)
    {
        // Keeps the first text, as field does, so a missing key found later in the walk can't
        // replace a path already found.
        if (found_.empty())
            found_ = what;
    }
    // Non-empty text is the only mark of a difference, so a text handed to note must not be empty.
    bool any() const { return !found_.empty(); }
    const std::string& text() const { return found_; }

private:
    std::string found_;
};

// Keys of either map missing from the other, then each shared key's value through `compare`.
template <class Map, class Compare>
void compare_maps(Differences& out, const std::string& where, const Map& expected, const Map& actual,
                  Compare compare)
{
    // Shared keys met before a missing one are compared first, and a difference in them wins. In a
    // hash map with several differences, the iteration order therefore decides which is named.
    for (const auto& [key, value] : expected)
    {
        auto other = actual.find(key);
        if (other == actual.end())
            return out.note(where + " lacks " + debug_text(key));
        // The path grows with each level: a clip's key is joined to "clip", and an instance inside
        // it then adds " instance" and its own key.
        compare(where + " " + debug_text(key), value, other->second);
    }
    // Reached only when actual holds each expected key, so what remains to find is extras. With
    // expected {a} and actual {a, b}, the loop above passes a and this one names b.
    for (const auto& entry : actual)
        if (!expected.contains(entry.first))
            return out.note(where + " has an extra " + debug_text(entry.first));
}

void compare_mixers(Differences& out, const std::string& where, const clip::mixer::Mixer& expected,
                    const clip::mixer::Mixer& actual)
{
    // The order is compared apart from the records, so channels that were merely rearranged are
    // reported as an order difference and not as a changed channel.
    out.field(where + " channel order", expected.channels, actual.channels);
    out.field(where + " outputs", expected.outputs, actual.outputs);
    compare_maps(out, where + " channel", expected.channel_records, actual.channel_records,
                 [&](const std::string& at, const auto& a, const auto& b)
                 {
                     out.field(at + " name", a.name, b.name);
                     out.field(at + " input type", a.input_type, b.input_type);
                     out.field(at + " step count", a.steps.size(), b.steps.size());
                     // Stops at the shorter list to stay in bounds. With 3 steps against 2, "step
                     // count differs" is already held and the two shared steps can't replace it.
                     for (std::size_t i = 0; i < a.steps.size() && i < b.steps.size(); ++i)
                         out.field(at + " step " + std::to_string(i), a.steps[i], b.steps[i]);
                 });
}

// Goes from the clip's plain fields to its maps and passes one Differences down throughout, so the
// first difference in this order is the one reported for the clip.
void compare_clips(Differences& out, const std::string& where, const clip::Clip& a, const clip::Clip& b)
{
    out.field(where + " name", a.name, b.name);
    out.field(where + " description", a.description, b.description);
    out.field(where + " color", a.color, b.color);
    out.field(where + " public flag", a.is_public, b.is_public);
    out.field(where + " core", a.core, b.core);
    compare_maps(out, where + " core input value", a.core_input_values, b.core_input_values,
                 [&](const std::string& at, const auto& x, const auto& y) { out.field(at, x, y); });
    compare_maps(out, where + " instance", a.instances, b.instances,
                 [&](const std::string& at, const auto& x, const auto& y) { out.field(at, x, y); });
    out.field(where + " input order", a.inputs.order, b.inputs.order);
    compare_maps(out, where + " input", a.inputs.records, b.inputs.records,
                 [&](const std::string& at, const auto& x, const auto& y) { out.field(at, x, y); });
    out.field(where + " modulator order", a.modulators.order, b.modulators.order);
    compare_maps(out, where + " modulator", a.modulators.modulators, b.modulators.modulators,
                 [&](const std::string& at, const auto& x, const auto& y) { out.field(at, x, y); });
    compare_mixers(out, where + " mixer", a.mixer, b.mixer);
    compare_maps(out, where + " modulation of", a.connections.modulations, b.connections.modulations,
                 [&](const std::string& at, const auto& x, const auto& y) { out.field(at, x, y); });
    compare_maps(out, where + " route from", a.connections.outputs, b.connections.outputs,
                 [&](const std::string& at, const auto& x, const auto& y) { out.field(at, x, y); });
}

} // namespace

// The walk doesn't stop at a difference; later calls just leave the held text alone. Success needs
// both an empty walk and Document's own operator==, so a member added to Document without a line
// here still fails the comparison if that operator covers it, only with a vaguer message.
testing::AssertionResult documents_equal(const Document& expected, const Document& actual)
{
    Differences out;
    out.field("the document id", expected.id, actual.id);
    out.field("the name", expected.name, actual.name);
    out.field("the authors", expected.authors, actual.authors);
    out.field("the description", expected.description, actual.description);
    out.field("the sample rate", expected.sample_rate, actual.sample_rate);
    out.field("the context values", expected.context_values, actual.context_values);
    compare_maps(out, "asset", expected.assets.entries(), actual.assets.entries(),
                 [&](const std::string& at, const auto& a, const auto& b) { out.field(at, a, b); });
    // Compared as a whole, so a moved clip or a changed folder is named only as the tree.
    out.field("the clip tree", expected.clip_tree, actual.clip_tree);
    compare_maps(out, "clip", expected.clips, actual.clips,
                 [&](const std::string& at, const auto& a, const auto& b) { compare_clips(out, at, a, b); });
    // Whatever the walk above does not reach still counts.
    if (!out.any() && !(expected == actual))
        out.note("the documents differ in a part the comparison does not name");
    if (out.any())
        return testing::AssertionFailure() << out.text();
    return testing::AssertionSuccess();
}

} // namespace corvane_test
