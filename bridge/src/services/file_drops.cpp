#include "bridge/src/services/file_drops.h"

#include "base/src/json/utf8.h"
#include "base/src/json/writer.h"
#include "base/src/log.h"

namespace bridge::services
{
namespace
{
namespace file_drops_local
{

constexpr std::string_view file_scheme = "file://";

char lower_letter(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower_letter(a[i]) != lower_letter(b[i]))
            return false;
    return true;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percent_decoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            out += text[i];
            continue;
        }
        const int high = i + 2 < text.size() ? hex_digit(text[i + 1]) : -1;
        const int low = high >= 0 ? hex_digit(text[i + 2]) : -1;
        if (low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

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
    using namespace file_drops_local;
    if (uri.size() < file_scheme.size() ||
        !equal_ignoring_case(uri.substr(0, file_scheme.size()), file_scheme))
        return std::nullopt;
    const std::string_view rest = uri.substr(file_scheme.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !equal_ignoring_case(host, "localhost"))
        return std::nullopt;
    auto path = percent_decoded(rest.substr(slash));
    if (!path || path->find('\0') != std::string::npos || !base::json::is_valid_utf8(*path))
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
    point_ = point;
    switch (phase_)
    {
    case Phase::outside:
        phase_ = Phase::entering;
        return Step::request_uris;
    case Phase::inside:
        send(file_drops_local::payload("over", nullptr, point));
        return Step::report_status;
    case Phase::entering:
    case Phase::dropping:
        return Step::nothing;
    }
    return Step::nothing;
}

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
    if (phase_ == Phase::inside)
        send(file_drops_local::payload("leave", nullptr, std::nullopt));
    phase_ = Phase::outside;
}

FileDrag::Step FileDrag::drop(DropPoint point)
{
    leaving_ = false;
    if (phase_ != Phase::entering && phase_ != Phase::inside)
        return Step::nothing;
    point_ = point;
    phase_ = Phase::dropping;
    return Step::request_uris;
}

FileDrag::Received FileDrag::received(const std::vector<std::string>& uris)
{
    if (phase_ != Phase::entering && phase_ != Phase::dropping)
        return Received::ignored;
    const std::vector<std::string> paths = paths_of_uris(uris);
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

void FileDrag::send(std::string payload) const
{
    if (auto sent = emitter_->emit_to(label_, std::string(drag_drop_event), std::move(payload)); !sent)
        base::log::warn("bridge::services", "could not tell a page of files dragged over it",
                        {{"window", label_}, {"error", sent.error().message}});
}

} // namespace bridge::services
