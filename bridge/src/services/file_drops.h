#pragma once
// Files dragged in from the desktop, as a window's page hears of them: the event "drag_drop" with
// {type: "enter", paths, position}, {type: "over", position}, {type: "drop", paths, position} or
// {type: "leave"}, positions in CSS pixels of the page. This half follows one window's drag from the
// toolkit's signals; file_drops_gtk.cpp connects them. Main thread.

#include "bridge/src/platform/emitter.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bridge::services
{

inline constexpr std::string_view drag_drop_event = "drag_drop";

// The local path a file URI names, decoded: "file:///a%20b" and "file://localhost/a%20b" give "/a b". Any
// other URI, another host's file, a broken escape, an escaped '/' or NUL, or a path that is not UTF-8 gives
// none.
std::optional<std::string> path_of_file_uri(std::string_view uri);

// The paths of the file URIs among `uris`, in their order; the others are skipped.
std::vector<std::string> paths_of_uris(const std::vector<std::string>& uris);

struct DropPoint
{
    double x = 0;
    double y = 0;
};

// One window's drag. The toolkit hands over the dragged URIs only on request, so the page hears "enter" once
// they have arrived, and "drop" once they have arrived again at the drop. The toolkit also signals a leave
// just before every drop: a leave is only sent once settle_leave() finds no drop came after it.
class FileDrag
{
public:
    FileDrag(std::shared_ptr<const platform::Emitter> emitter, std::string label)
        : emitter_(std::move(emitter)), label_(std::move(label))
    {
    }

    enum class Step
    {
        // Ask the toolkit for the dragged URIs and hand them to received().
        request_uris,
        // Tell the source whether the window takes the drag (accepts()).
        report_status,
        nothing,
    };
    enum class Received
    {
        // The drag has entered: report the status.
        entered,
        // The drag is dropped: tell the source whether it took any file (accepts()).
        dropped,
        // Late or unasked: nothing to do.
        ignored,
    };

    Step motion(DropPoint point);
    // Whether settle_leave() should be called once the toolkit's current signals are handled.
    [[nodiscard]] bool leave();
    void settle_leave();
    // Without a drag to drop (nothing): the source is told the drop failed.
    Step drop(DropPoint point);
    Received received(const std::vector<std::string>& uris);

    // Whether the drag carries a file the page can take.
    bool accepts() const noexcept { return accepts_; }

private:
    enum class Phase
    {
        outside,
        entering,
        inside,
        dropping,
    };
    void send(std::string payload) const;

    std::shared_ptr<const platform::Emitter> emitter_;
    std::string label_;
    Phase phase_ = Phase::outside;
    bool leaving_ = false;
    bool accepts_ = false;
    DropPoint point_;
};

} // namespace bridge::services
