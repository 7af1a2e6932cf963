// Document changes turned into the views a window needs again.

#include "backend/src/mapping/document_views.h"

#include "backend/src/mapping/clip_views.h"
#include "backend/src/mapping/tree_views.h"

#include <algorithm>
#include <type_traits>
#include <unordered_set>
#include <variant>
#include <vector>

namespace backend::mapping
{

namespace
{

namespace answer = protocol::answer;
namespace cd = corvane::document;
using Change = workspace::project::document::DocumentChange;

// What a list of changes asks to be shown again.
struct TouchedViews
{
    bool properties = false;
    bool tree = false;
    // In the order of first touch, which becomes the order of the clips in the update.
    std::vector<cd::ClipId> clips;
    // Holds the same ids as `clips`, for a quick duplicate test. Add ids through `touch` only, or
    // the two drift apart.
    std::unordered_set<cd::ClipId> seen;

    // A clip is listed once however many changes name it: changes to A, B and A leave A, B.
    void touch(const cd::ClipId& clip)
    {
        if (seen.insert(clip).second)
            clips.push_back(clip);
    }
};

// Every clip whose core plays the asset, by identifier, so that an update does not depend on hash order.
void touch_audio_clips_on(TouchedViews& touched, const cd::Document& document, const cd::AssetId& asset)
{
    // Gathered apart from `touched.clips`, so that sorting orders only these clips and leaves
    // those touched by earlier changes in their place.
    std::vector<cd::ClipId> playing;
    for (const auto& [id, clip] : document.clips)
        if (const auto* audio = std::get_if<cd::clip::core::audio::AudioCore>(&clip.core.value());
            audio != nullptr && audio->asset_id == asset)
            playing.push_back(id);
    std::sort(playing.begin(), playing.end());
    for (const cd::ClipId& id : playing)
        touched.touch(id);
}

template <class C, class... Kinds> constexpr bool is_one_of = (std::is_same_v<C, Kinds> || ...);

// Folds all the changes into one set of flags and clips, so a long list still asks for each view
// at most once. It notes only what to show again; the views are built later, from the document.
TouchedViews touched_by(const cd::Document& document, std::span<const Change> changes)
{
    TouchedViews touched;
    for (const Change& change : changes)
        std::visit(
            [&](const auto& kind)
            {
                using C = std::decay_t<decltype(kind)>;
                // Chosen at compile time by the change's type. A new kind of change that no branch
                // names reaches the static_assert at the end and does not compile, so its effect
                // on the views has to be decided here.
                if constexpr (is_one_of<C, Change::NameChanged, Change::AuthorsChanged,
                                        Change::DescriptionChanged, Change::SampleRateChanged,
                                        Change::ContextValueChanged>)
                    touched.properties = true;
                else if constexpr (is_one_of<C, Change::ClipPlaced, Change::FolderRemoved,
                                             Change::FolderInserted, Change::EntryMoved,
                                             Change::FolderRenamed>)
                    touched.tree = true;
                else if constexpr (is_one_of<C, Change::ClipInserted, Change::ClipRemoved>)
                {
                    // Inserting or removing a clip alters the tree as well as the clip's own view.
                    // A removed clip is touched too, so that the update can report it as gone.
                    touched.touch(kind.id);
                    touched.tree = true;
                }
                else if constexpr (std::is_same_v<C, Change::AssetReplaced>)
                    touch_audio_clips_on(touched, document, kind.id);
                else if constexpr (std::is_same_v<C, Change::Clip>)
                    touched.touch(kind.clip);
                else
                    // An asset added or removed changes no view: the clips on it change on their own.
                    static_assert(is_one_of<C, Change::AssetInserted, Change::AssetRemoved>);
            },
            change.value);
    return touched;
}

} // namespace

// Copies the properties whole; a change to any one of them sends them all again.
protocol::answer::DocumentPropertiesView document_properties_view(const cd::Document& document)
{
    answer::DocumentPropertiesView view{
        document.name, document.authors, document.description, document.sample_rate, {}};
    // The map is ordered by context kind.
    view.context_values.reserve(document.context_values.size());
    for (const auto& [context, value] : document.context_values)
        view.context_values.push_back(answer::ContextValueView{context, value});
    return view;
}

// Expects `document` to be the state after `changes`, since the changes say only which views to
// build and the content is read from the document. No changes give an update with nothing in it.
base::Result<DocumentUpdate, protocol::answer::QueryError> map_document_views(const cd::Document& document,
                                                                              std::span<const Change> changes)
{
    const TouchedViews touched = touched_by(document, changes);
    DocumentUpdate update;
    update.clips.entries.reserve(touched.clips.size());
    for (const cd::ClipId& id : touched.clips)
    {
        const cd::clip::Clip* clip = document.clip(id);
        // The lookup decides, not the kind of change: a clip inserted and then removed within one
        // list is absent now and gets a single entry without a view.
        if (clip == nullptr)
        {
            update.clips.entries.emplace_back(id, std::nullopt);
            continue;
        }
        auto view = map_clip_details(id, *clip, document.assets);
        // One clip that cannot be mapped fails the whole update; the views built before it are
        // dropped with it.
        if (!view.ok())
            return base::fail(std::move(view).error());
        update.clips.entries.emplace_back(id, std::move(*view));
    }
    if (touched.properties)
        update.properties = document_properties_view(document);
    // The tree is mapped as a whole, even when a single folder was renamed.
    if (touched.tree)
        update.tree = map_clip_tree(document.clip_tree);
    return update;
}

// Null has two meanings here. For "properties" and "tree" it says that nothing changed, while
// under "clips" it says that the clip is gone; an unchanged clip has no key. Removing one clip
// thus gives null properties, a full tree and that clip's id with null.
void serialize_document_update(base::json::Writer& writer, const DocumentUpdate& update)
{
    writer.begin_object();
    writer.key("properties");
    if (update.properties)
        answer::serialize_document_properties(writer, *update.properties);
    else
        writer.null_value();
    writer.key("tree");
    if (update.tree)
        answer::serialize_clip_tree_view(writer, *update.tree);
    else
        writer.null_value();
    // Written even when no clip was touched, as an empty object, so all three keys are present in
    // each update.
    writer.key("clips");
    writer.begin_object();
    for (const auto& [clip, view] : update.clips)
    {
        writer.uuid_key(clip.uuid);
        if (view)
            answer::serialize_clip_view(writer, *view);
        else
            writer.null_value();
    }
    writer.end_object();
    writer.end_object();
}

} // namespace backend::mapping
