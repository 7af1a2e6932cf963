#pragma once
// Every stop text of the native processors' frame and kinds, exactly as printed. Any thread: the stops that
// print them allocate nothing. The view texts the processors share (element types, event views, channels)
// live with the views in tarnel/src/run/io/messages.h.

namespace corvane::ops
{

// How one kind's frame stops name it; null where the kind has no such stop.
struct KindTexts
{
    const char* missing_state;     // a stateful stage run without its state
    const char* downcast_state;    // a state of another type
    const char* output_not_stream; // a uniform audio output
};

namespace messages
{

inline constexpr KindTexts filter{"Filter processor must have state", "Could not downcast filter state",
                                  "Filter output must be stream-timed"};
inline constexpr KindTexts compressor{"Compressor processor must have state",
                                      "Could not downcast compressor state",
                                      "Compressor output must be stream-timed"};
inline constexpr KindTexts chorus{"Chorus processor must have state", "Could not downcast chorus state",
                                  "Chorus output must be stream-timed"};
inline constexpr KindTexts flanger{"Flanger processor must have state", "Could not downcast flanger state",
                                   "Flanger output must be stream-timed"};
inline constexpr KindTexts delay{"Delay processor must have state", "Could not downcast delay state",
                                 "Delay output must be stream-timed"};
inline constexpr KindTexts tremolo{"Tremolo processor must have state", "Could not downcast tremolo state",
                                   "Tremolo output must be stream-timed"};
inline constexpr KindTexts distortion{"Distortion processor must have state",
                                      "Could not downcast distortion state",
                                      "Distortion output must be stream-timed"};
inline constexpr KindTexts bitcrusher{"Bitcrusher processor must have state",
                                      "Could not downcast bitcrusher state",
                                      "Bitcrusher output must be stream-timed"};
inline constexpr KindTexts pan{nullptr, nullptr, "Pan output must be stream-timed"};
inline constexpr KindTexts position{"Position must have state", "Could not downcast Position state", nullptr};

// The chorus and flanger states: a line that cannot be made for the engine rate, then the error's name.
inline constexpr const char* chorus_channel_failure = "Failed to construct chorus channel: %.*s";
inline constexpr const char* flanger_channel_failure = "Failed to construct flanger channel: %.*s";

// Our own wording: the engine-kind table handed Distortion or Bitcrusher another kind's processor.
inline constexpr const char* distortion_of_another_kind = "Distortion runs another kind's processor";
inline constexpr const char* bitcrusher_of_another_kind = "Bitcrusher runs another kind's processor";

// The compressor's gain-reduction output given as a view without a channel.
inline constexpr const char* gain_reduction_mono = "the gain reduction is mono";

// Our own wording: a native processor reached by a run whose caller put no host into its context.
inline constexpr const char* no_run_host = "a native processor runs without the runner's host";

} // namespace messages
} // namespace corvane::ops
