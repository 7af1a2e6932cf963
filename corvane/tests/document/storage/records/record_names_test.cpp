// Every stored record and struct variant under the name and field count its errors print, against the record
// and union tables themselves: a misspelt name or a field added or lost fails here.

#include "base/src/json/io.h"
#include "base/src/json/messages.h"
#include "base/src/json/record.h"
#include "base/src/json/union.h"
#include "corvane/src/document/storage/clipboard/records.h"
#include "corvane/src/document/storage/records/device.h"
#include "corvane/src/document/storage/records/document.h"
#include "corvane/src/document/storage/records/inputs.h"
#include "corvane/src/document/storage/records/inputs_v8.h"
#include "corvane/src/document/storage/records/modulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace document_storage_records_record_names_test
{

using namespace corvane::document::storage::records;
namespace clipboard = corvane::document::storage::clipboard;
namespace json = base::json;

// The counted form, as an array too short for the record prints it; the plain form is its head.
template <class T> std::string record_text()
{
    // The tag carries the type without building a record, and the unqualified call lets
    // argument-dependent lookup find the declaration beside the type.
    constexpr auto declaration = json_record(std::type_identity<T>{});
    // The empty second part of the subject marks a plain record; `add_variants` fills it with the
    // variant's name. For `ClipV14` and its 11 fields the result is `struct ClipV14 with 11
    // elements`.
    return json::count_text(json::Subject{declaration.name, {}}.text(), declaration.heads.size());
}

// Appends one text per type in the order given. The order carries no meaning, because the test
// sorts before comparing.
template <class... T> void add_records(std::vector<std::string>& out)
{
    (out.push_back(record_text<T>()), ...);
}

// The variants whose content is a record of named fields, under the union's name and the variant's wire name
// as the reader prints them; newtype and unit variants have no text of their own.
template <class U, std::size_t... I, std::size_t... P>
void add_variants(std::vector<std::string>& out, const json::UnionDeclaration<U, I...>& declaration,
                  std::index_sequence<P...>)
{
    // The two numbers serve different lookups: `Index` selects the C++ alternative of the union,
    // `Position` the row in the declaration's variant table. Both packs are expanded in step, so
    // they must have equal length.
    auto add = [&]<std::size_t Index, std::size_t Position>()
    {
        using A = json::detail::Alternative<U, Index>;
        // Has to be decided at compile time, because the body names `record_table<A>`, which is
        // only to be used for alternatives that have one.
        if constexpr (json::HasRecordTable<A>)
        {
            // Such a variant wraps a record that reports errors under its own struct name.
            // `DeviceParamPathV5` is therefore listed among the records, and `InputPathV5` lists
            // just `InstanceInput` and `ModulatorParam`.
            if (declaration.variants[Position].newtype_record)
                return;
            out.push_back(
                json::count_text(json::Subject{declaration.name, declaration.variants[Position].name}.text(),
                                 json::record_table<A>.fields.size()));
        }
    };
    (add.template operator()<I, P>(), ...);
}

template <class... U> void add_unions(std::vector<std::string>& out)
{
    // A template lambda gives each union its own instantiation. The declaration must be
    // `constexpr` there, since the number of its variants becomes a template argument that
    // generates the row positions.
    auto one = [&]<class V>()
    {
        constexpr auto declaration = json_union(std::type_identity<V>{});
        add_variants(out, declaration, std::make_index_sequence<declaration.variants.size()>{});
    };
    (one.template operator()<U>(), ...);
}

// Produces the side of the comparison that comes from the code. A new record or union takes part
// once it is named here, and its printed name and count must then be added to the lists below and
// the total in the test raised.
std::vector<std::string> from_tables()
{
    std::vector<std::string> out;
    add_records<AssetRegistryV1, AssetEntryV1, AudioAssetMetaV1, InstanceV1, PatchV1, ModulatorV1,
                LfoModulatorV1, MixerV1, ChannelV1, StepV1, DocumentV1, ClipTreeV1, TreeNodeV1, ClipV1,
                ConnectionsV1, DeviceParamPathV1, ModulationSourceV1>(out);
    add_records<DocumentMetaV2, ClipTreeV2, ClipV2, ConnectionsV2, DeviceParamPathV2, MixerV2, ChannelV2,
                StepV2, ClipV3, ClipV4, ConnectionsV4>(out);
    add_records<ClipV5, ConnectionsV5, DeviceParamPathV5, PatchV5, ModulatorV5, RandomModulatorV5, MixerV5,
                ChannelV5, StepV5, NoteV5, ClipV6, MixerV6, ChannelV6, StepV6, ClipTreeV7, FolderV7>(out);
    add_records<ClipV8, InstanceV8, MixerV8, ChannelV8, ConnectionsV8, ModulationSourceV8, StepV8, InputV8,
                ModulatorV8, AssetEntryV9, AudioAssetMetaV9, ClipV9, MixerV9, ChannelV9, StepV9>(out);
    // The printed name can differ from the C++ name used here: `NotesV10` and `TimelineV10` appear
    // in the list as `UncheckedNotesV10` and `UncheckedTimelineV10`.
    add_records<ClipV10, NotesV10, LaneV10, TimelineV10, DocumentMetaV11, ClipV11, ConnectionsV11,
                ModulationSourceV11, InstanceV11, ClipV12, DocumentMetaV13, ClipV13, ConnectionsV13,
                ModulationV13, ClipV14, InputV14, MixerV14, ChannelV14, StepV14>(out);
    // These have no version group of their own in the list. `NumberInputV1` prints as `Fields`,
    // and the `Clipboard` template prints without its argument.
    add_records<NumberInputV1, clipboard::Clipboard<clipboard::Envelope>, clipboard::FormatProbe,
                clipboard::Envelope, StoredDevice>(out);
    add_unions<ModulationMappingV1, ModulatorContentV1, DeviceV1, TreeNodeKindV1, ChannelSourceV1,
               AnyClipCoreV1, InputPathV2, AnyClipCoreV3, LoadModeV3, InputPathV5, ModulatorContentV5,
               DeviceV5, AnyClipCoreV5, DeviceV6, DeviceV8, AnyClipCoreV8, ChoiceModeV8, InputKindV8,
               DeviceV9, AnyClipCoreV10, InputPathV11, AnyClipCoreV12, DeviceV14>(out);
    return out;
}

// The list of record type names, with the number of fields of each.
const char* const listed_records = R"(
1: AssetRegistryV1 1, AssetEntryV1 6, AudioAssetMetaV1 8, InstanceV1 2, PatchV1 2, ModulatorV1 2, LfoModulatorV1 2,
   MixerV1 2, ChannelV1 4, StepV1 4, DocumentV1 6, ClipTreeV1 2, TreeNodeV1 1, ClipV1 9, ConnectionsV1 2,
   DeviceParamPathV1 3, ModulationSourceV1 2
2: DocumentMetaV2 3, ClipTreeV2 2, ClipV2 9, ConnectionsV2 2, DeviceParamPathV2 3, MixerV2 2, ChannelV2 4, StepV2 5
3: ClipV3 9
4: ClipV4 9, ConnectionsV4 3
5: ClipV5 9, ConnectionsV5 3, DeviceParamPathV5 3, PatchV5 2, ModulatorV5 2, RandomModulatorV5 2, MixerV5 2,
   ChannelV5 4, StepV5 5, NoteV5 4
6: ClipV6 9, MixerV6 2, ChannelV6 4, StepV6 5
7: ClipTreeV7 1, FolderV7 3
8: ClipV8 10, InstanceV8 2, MixerV8 2, ChannelV8 4, ConnectionsV8 3, ModulationSourceV8 2, StepV8 5, InputV8 3,
   ModulatorV8 3
9: AssetEntryV9 6, AudioAssetMetaV9 7, ClipV9 10, MixerV9 2, ChannelV9 4, StepV9 5
10: ClipV10 10, UncheckedNotesV10 2, LaneV10 3, UncheckedTimelineV10 2
11: DocumentMetaV11 5, ClipV11 10, ConnectionsV11 3, ModulationSourceV11 2, InstanceV11 3
12: ClipV12 10
13: DocumentMetaV13 6, ClipV13 10, ConnectionsV13 2, ModulationV13 2
14: ClipV14 11, InputV14 4, MixerV14 2, ChannelV14 4, StepV14 5
none: Fields 4, Clipboard 1, FormatProbe 1, Envelope 2, StoredDevice 4
)";

// The variants with fields, under their enumeration.
const char* const listed_variants = R"(
ModulationMappingV1: Number 1. ModulatorContentV1: BoolInput 1, Random 1. DeviceV1: Gain 1, Filter 2, Delay 2,
Chorus 5, Flanger 5, Pan 1, Tremolo 2, Compressor 6. TreeNodeKindV1: Folder 2. ChannelSourceV1: InstanceOutput 2.
AnyClipCoreV1: Audio 2, Sequence 1, Choice 1, Loop 1, Stack 1.
InputPathV2: InstanceInput 2, ModulatorParam 2.
AnyClipCoreV3: Audio 3, Sequence 1, Choice 1, Loop 1, Stack 1. LoadModeV3: Stream 1.
InputPathV5: InstanceInput 2, ModulatorParam 2. ModulatorContentV5: BoolInput 1. DeviceV5: Gain 1, Filter 3, Delay 2,
Chorus 5, Flanger 5, Pan 1, Tremolo 2, Instrument 5, Compressor 6. AnyClipCoreV5: Audio 3, Sequence 1, Choice 1,
Loop 1, Notes 2, Stack 1.
DeviceV6: Gain 1, Filter 3, Delay 2, Chorus 5, Flanger 5, Pan 1, Tremolo 2, Subtractive 15, Compressor 6.
DeviceV8: Gain 1, Filter 3, Delay 2, Chorus 5, Flanger 5, Pan 1, Tremolo 2, Subtractive 15, Compressor 6.
AnyClipCoreV8: Audio 3, Sequence 1, Choice 2, Loop 1, Notes 2, Stack 1. ChoiceModeV8: Random 1. InputKindV8: Bool 1.
DeviceV9: Gain 1, Filter 3, Delay 3, Chorus 4, Flanger 5, Pan 1, Tremolo 2, Distortion 5, Subtractive 15,
Compressor 6.
AnyClipCoreV10: Audio 3, Sequence 1, Choice 2, Loop 1, Stack 1.
InputPathV11: InstanceInput 2, ModulatorParam 2, InstanceContext 2.
AnyClipCoreV12: Audio 3, Sequence 1, Choice 2, Loop 2, Stack 1.
DeviceV14: Gain 1, Filter 3, Delay 3, Chorus 4, Flanger 5, Pan 1, Tremolo 2, Distortion 5, Bitcrusher 3,
Subtractive 15, Compressor 6.
)";

// Splits at spaces, line breaks and commas, and runs of them yield no empty words. Colons and
// periods stay attached, because `from_list` uses the colon to recognise a heading.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::string word;
    // The added space ends the final word, which would otherwise be lost in a text without a
    // trailing separator.
    for (char c : text + " ")
    {
        if (c == ' ' || c == '\n' || c == ',')
        {
            if (!word.empty())
                out.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it must be cleared before the next
            // word is collected.
            word.clear();
        }
        else
            word += c;
    }
    return out;
}

// Rebuilds the texts from the two hand-written lists. The words must alternate strictly between a
// name and its number, apart from headings; a name followed by something that is not a number
// makes `std::stoul` throw.
std::vector<std::string> from_list()
{
    std::vector<std::string> out;
    const std::vector<std::string> records = words(listed_records);
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        // Version labels such as `14:` and `none:` are for the reader of the list and do not enter
        // the text.
        if (records[i].ends_with(':'))
            continue;
        out.push_back(json::count_text("struct " + records[i], std::stoul(records[i + 1])));
        // Steps over the count just used, so that together with the loop's own increment the next
        // word is a name or a label.
        ++i;
    }
    std::string union_name;
    const std::vector<std::string> variants = words(listed_variants);
    for (std::size_t i = 0; i < variants.size(); ++i)
    {
        if (variants[i].ends_with(':'))
        {
            // The union name applies to every variant up to the next heading. `DeviceV14:`
            // followed by `Gain 1` becomes the text for `struct variant DeviceV14::Gain` with a
            // count of 1.
            union_name = variants[i].substr(0, variants[i].size() - 1);
            continue;
        }
        std::string count = variants[i + 1];
        // The last variant of a union carries the sentence's period on its number, so `6.` becomes
        // `6`.
        if (count.ends_with('.'))
            count.pop_back();
        out.push_back(
            json::count_text("struct variant " + union_name + "::" + variants[i], std::stoul(count)));
        ++i;
    }
    return out;
}

TEST(StoredRecordNames, EveryListedNameAndCountIsWhatTheTablesPrint)
{
    std::vector<std::string> listed = from_list();
    std::vector<std::string> tables = from_tables();
    // The total is 83 records and 104 variants. It catches an entry dropped from the list and the
    // tables together, which would leave both differences empty.
    EXPECT_EQ(listed.size(), 187u);
    // `std::set_difference` requires both ranges sorted. It also respects repeats, so a text
    // present twice on one side and once on the other is still reported.
    std::sort(listed.begin(), listed.end());
    std::sort(tables.begin(), tables.end());
    // Two separate results show the direction of a mismatch. A field added to a record appears in
    // both: the old count as only listed, the new count as only in the tables.
    std::vector<std::string> only_listed;
    std::vector<std::string> only_tables;
    std::set_difference(listed.begin(), listed.end(), tables.begin(), tables.end(),
                        std::back_inserter(only_listed));
    std::set_difference(tables.begin(), tables.end(), listed.begin(), listed.end(),
                        std::back_inserter(only_tables));
    EXPECT_EQ(only_listed, std::vector<std::string>{});
    EXPECT_EQ(only_tables, std::vector<std::string>{});
}

// The readers print the same texts, with the place of the value.
TEST(StoredRecordNames, ReadersPrintTheListedTexts)
{
    struct Case
    {
        std::string text;
        // The erased function type lets readers for different record types share one vector.
        std::function<std::string(const std::string&)> read;
        std::string error;
    };
    // The type arrives as an argument so that the lambda can deduce it. The returned reader
    // captures nothing and can safely outlive this call.
    auto error_of = []<class T>(std::type_identity<T>)
    {
        return [](const std::string& text)
        {
            auto read = json::read_text<T>(text);
            // A successful read yields `read`, which matches no expected error, so input accepted
            // by mistake fails the comparison.
            return read.ok() ? std::string("read") : read.error().message;
        };
    };
    // A value of the wrong type prints the plain name, an array that is too short the counted one,
    // with `element` in the singular for one field. The column is that of the value's last
    // character: in the variant case the closing bracket is the 17th character.
    const std::vector<Case> cases = {
        {R"("x")", error_of(std::type_identity<ClipV5>{}),
         R"(invalid type: string "x", expected struct ClipV5 at line 1 column 3)"},
        {"[]", error_of(std::type_identity<ClipV14>{}),
         "invalid length 0, expected struct ClipV14 with 11 elements at line 1 column 2"},
        {"[]", error_of(std::type_identity<ClipTreeV7>{}),
         "invalid length 0, expected struct ClipTreeV7 with 1 element at line 1 column 2"},
        {R"({"subtractive":[]})", error_of(std::type_identity<DeviceV14>{}),
         "invalid length 0, expected struct variant DeviceV14::Subtractive with 15 elements at line 1 column "
         "17"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.read(c.text), c.error);
    }
}

} // namespace document_storage_records_record_names_test
