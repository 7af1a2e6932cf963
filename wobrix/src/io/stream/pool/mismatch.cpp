// Display texts of the shape and rate mismatches, exactly as the system prints them.

#include "wobrix/src/io/stream/pool/mismatch.h"

namespace wobrix::io::stream::pool
{
namespace
{

// One and two channels read as words; other counts, zero included, as a number, so 0 gives "0
// channels".
std::string channels_text(std::uint64_t count)
{
    if (count == 1)
        return "mono";
    if (count == 2)
        return "stereo";
    return std::to_string(count) + " channels";
}

std::string text_of(const AssetShapeMismatch::SampleRate& m)
{
    // Tests presence, not value: a found rate of 0 goes on to the line below and prints "0 Hz".
    if (!m.found)
        return "it has no sample rate, but " + std::to_string(m.expected) + " Hz was declared";
    return "it is " + std::to_string(*m.found) + " Hz, not " + std::to_string(m.expected) + " Hz";
}

std::string text_of(const AssetShapeMismatch::Channels& m)
{
    // The parentheses keep the choice to the last word; without them + would bind before == and
    // ?:.
    return "it is " + channels_text(m.found) + ", not " +
           (m.expected == AssetChannels::stereo ? "stereo" : "mono");
}

std::string text_of(const AssetShapeMismatch::Length& m)
{
    return "it is " + std::to_string(m.found) + " frames long, not " + std::to_string(m.expected);
}

} // namespace

std::string AssetShapeMismatch::text() const
{
    // Overload resolution picks the text_of for the held alternative, so a new alternative needs
    // its own overload to compile.
    return std::visit([](const auto& m) { return text_of(m); }, value);
}

std::string RateMismatch::text() const
{
    return "the source runs at " + (found ? std::to_string(*found) : std::string("unknown")) +
           " Hz, but the kernel converts from " + std::to_string(expected) + " Hz";
}

} // namespace wobrix::io::stream::pool
