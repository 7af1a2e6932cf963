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

// The activity detector, the note activity meter and the subtractive synthesiser.
inline constexpr KindTexts activity_detector{"ActivityDetector processor must have state",
                                             "Could not downcast activity detector state", nullptr};
inline constexpr KindTexts note_activity_meter{"NoteActivityMeter processor must have state",
                                               "Could not downcast note activity state", nullptr};
inline constexpr KindTexts subtractive{"subtractive processor must have state",
                                       "could not downcast subtractive state",
                                       "SubtractiveOperator output must be stream-timed"};
inline constexpr const char* note_activity_input_not_structured = "note activity input is a structured event";
inline constexpr const char* note_activity_output_not_uniform = "note activity output is uniform";
inline constexpr const char* subtractive_input_not_structured =
    "subtractive event input is a structured event";
inline constexpr const char* subtractive_output_not_contiguous = "subtractive mono output is contiguous";
// Our own wording: a per-frame synth parameter whose frames are not adjacent, and a state asked of another
// kind's processor.
inline constexpr const char* subtractive_control_not_contiguous = "a per-frame synth parameter is contiguous";
inline constexpr const char* activity_detector_of_another_kind =
    "ActivityDetector runs another kind's processor";
inline constexpr const char* subtractive_of_another_kind =
    "SubtractiveOperator runs another kind's processor";

} // namespace messages
} // namespace corvane::ops
