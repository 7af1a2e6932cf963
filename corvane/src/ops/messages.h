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

// The audio clip: its conversion to the engine rate, its clip core, its stream and its playhead.
inline constexpr KindTexts audio_clip{"Audio processor must have state",
                                      "Could not downcast state for ClipCoreProcessor::run()",
                                      "Audio output must be stream-timed"};
inline constexpr const char* clip_binds_one_resource = "the compile binds exactly the one declared resource";
inline constexpr const char* clip_whole_hertz = "the engine runs at a whole number of hertz";
inline constexpr const char* clip_head_fits = "a head's length fits in u64";
inline constexpr const char* clip_frame_fits = "a frame moved to another rate fits in u64";
inline constexpr const char* clip_body_after_head =
    "the body's nearest frame is at least the head's length, rounded down";
inline constexpr const char* clip_boundaries_ordered = "rounding keeps the boundaries ordered";
inline constexpr const char* clip_body_distance = "body_distance is a mono constant or stream";
inline constexpr const char* clip_no_core_inputs = "Audio processor must have no core inputs";
inline constexpr const char* clip_two_core_outputs =
    "Audio processor must have exactly two core outputs (output + position)";
inline constexpr const char* clip_cursor_preallocated = "streamed source pre-allocates its cursor";
inline constexpr const char* playhead_uniform = "a playhead output is uniform";
// Our own wording: a playhead output of another width than its two lanes, an asset of no rate, a head that
// begins after its body (checked before the head's length is subtracted), and another kind's processor.
inline constexpr const char* playhead_two_lanes = "a playhead output holds a position and a rate";
inline constexpr const char* clip_asset_rate = "an audio clip's asset has a positive rate";
inline constexpr const char* clip_head_before_body = "an audio clip's head starts at or before its body";
inline constexpr const char* audio_clip_of_another_kind = "AudioOperator runs another kind's processor";

// The timeline clock.
inline constexpr KindTexts timeline_clock{"TimelineClock must have state",
                                          "Could not downcast TimelineClock state", nullptr};
inline constexpr const char* timeline_three_outputs = "three clock outputs";
// Our own wording: another kind's processor.
inline constexpr const char* timeline_clock_of_another_kind = "TimelineClock runs another kind's processor";

// The notes clip: its clip core's texts are the audio clip's but for the kind's name.
inline constexpr KindTexts notes_clip{"Notes processor must have state",
                                      "Could not downcast state for ClipCoreProcessor::run()", nullptr};
inline constexpr const char* notes_output_structured = "notes core output is a structured event";
// Our own wording: another kind's processor.
inline constexpr const char* notes_clip_of_another_kind = "NotesOperator runs another kind's processor";

} // namespace messages
} // namespace corvane::ops
