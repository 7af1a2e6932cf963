/*
 * Follows one window's drag through its phases and tells the page of each change as a JSON event.
 * The first motion asks for the URIs, and their arrival sends "enter"; later motions send "over".
 * A drop asks for the URIs again, and their arrival sends "drop" and ends the drag. A leave is
 * only marked, then sent or forgotten once it is known whether a drop followed.
 */
#include "bridge/src/services/file_drops.h"

#include "base/src/ascii_case.h"
#include "base/src/json/utf8.h"
#include "base/src/json/writer.h"
#include "base/src/log.h"

#include <glib.h>

namespace bridge::services
{
namespace
{
namespace file_drops_local
{

void write_point(base::json::Writer& writer, DropPoint point)
{
    writer.key("position");
    writer.begin_object();
    writer.key("x");
    writer.f64(point.x);
    writer.key("y");
    writer.f64(point.y);
    writer.end_object();
}

// Null `paths` or no `point` leaves that member out, whereas an empty list is still written as an
// empty array. Paths must be UTF-8 already, which path_of_file_uri sees to.
std::string payload(std::string_view type, const std::vector<std::string>* paths,
                    std::optional<DropPoint> point)
{
    base::json::Writer writer;
    writer.begin_object();
    writer.key("type");
    writer.string(type);
    if (paths != nullptr)
    {
        writer.key("paths");
        writer.begin_array();
        for (const std::string& path : *paths)
            writer.string(path);
        writer.end_array();
    }
    if (point)
        write_point(writer, *point);
    writer.end_object();
    return *std::move(writer).finish();
}

} // namespace file_drops_local
} // namespace

std::optional<std::string> path_of_file_uri(std::string_view uri)
{
    // GLib refuses an escaped '/' or NUL rather than change the path; a raw NUL would cut the text short.
    if (uri.find('\0') != std::string_view::npos)
        return std::nullopt;
    // GLib needs a terminated string, which a view does not promise.
    const std::string text(uri);
    gchar* host = nullptr;
    gchar* decoded = g_filename_from_uri(text.c_str(), &host, nullptr);
    std::optional<std::string> path;
    if (decoded != nullptr && (host == nullptr || base::equal_ignoring_ascii_case(host, "localhost")))
        path = std::string(decoded);
    g_free(decoded);
    g_free(host);
    // An escape such as %FF decodes into a byte that is not UTF-8, so the check has to follow the
    // decoding.
    if (!path || !base::json::is_valid_utf8(*path))
        return std::nullopt;
    return path;
}

std::vector<std::string> paths_of_uris(const std::vector<std::string>& uris)
{
    std::vector<std::string> paths;
    for (const std::string& uri : uris)
        if (auto path = path_of_file_uri(uri))
            paths.push_back(std::move(*path));
    return paths;
}

FileDrag::Step FileDrag::motion(DropPoint point)
{
    // Kept in every phase, so that "enter" carries the newest position and not that of the motion
    // which asked for the URIs.
    point_ = point;
    switch (phase_)
    {
    case Phase::outside:
        phase_ = Phase::entering;
        return Step::request_uris;
    case Phase::inside:
        send(file_drops_local::payload("over", nullptr, point));
        return Step::report_status;
    // The URIs are already on their way; asking at each motion would pile up requests.
    case Phase::entering:
    case Phase::dropping:
        return Step::nothing;
    }
    return Step::nothing;
}

// Leaves the phase alone, so that a drop right after it still finds its drag.
bool FileDrag::leave()
{
    leaving_ = phase_ == Phase::entering || phase_ == Phase::inside;
    return leaving_;
}

void FileDrag::settle_leave()
{
    if (!leaving_)
        return;
    leaving_ = false;
    // While still entering, the page has heard no "enter", so it gets no "leave" either. URIs that
    // arrive after this are ignored.
    if (phase_ == Phase::inside)
        send(file_drops_local::payload("leave", nullptr, std::nullopt));
    phase_ = Phase::outside;
}

FileDrag::Step FileDrag::drop(DropPoint point)
{
    // Cancels the marked leave: a settle_leave() still to come then does nothing.
    leaving_ = false;
    if (phase_ != Phase::entering && phase_ != Phase::inside)
        return Step::nothing;
    point_ = point;
    phase_ = Phase::dropping;
    return Step::request_uris;
}

// The phase alone decides what the URIs answer. If the drop came before the first request was
// answered, the first arrival counts as the drop, and a second one finds the phase outside and is
// ignored.
FileDrag::Received FileDrag::received(const std::vector<std::string>& uris)
{
    if (phase_ != Phase::entering && phase_ != Phase::dropping)
        return Received::ignored;
    const std::vector<std::string> paths = paths_of_uris(uris);
    // Without a usable path the page still hears the event, with an empty list; only accepts()
    // turns false.
    accepts_ = !paths.empty();
    if (phase_ == Phase::entering)
    {
        phase_ = Phase::inside;
        send(file_drops_local::payload("enter", &paths, point_));
        return Received::entered;
    }
    phase_ = Phase::outside;
    send(file_drops_local::payload("drop", &paths, point_));
    return Received::dropped;
}

// A failed send is only logged, and the drag's phases go on as if it had arrived.
void FileDrag::send(std::string payload) const
{
    if (auto sent = emitter_->emit_to(label_, std::string(drag_drop_event), std::move(payload)); !sent)
        base::log::warn("bridge::services", "could not tell a page of files dragged over it",
                        {{"window", label_}, {"error", sent.error().message}});
}

} // namespace bridge::services
