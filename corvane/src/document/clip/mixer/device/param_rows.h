#pragma once
// The shapes the descriptor tables of the device kinds share, so that each row states only what sets it
// apart. Control thread.

#include "corvane/src/document/clip/mixer/device/param_descriptor.h"

#include <span>
#include <string_view>

namespace corvane::document::clip::mixer::device
{

// A linear decibel parameter: drag interval 0.1 and rate 20, depth starting at 6.
inline ParamDescriptor decibel_param(std::string_view label, float min, float max,
                                     float default_value) noexcept
{
    return ParamDescriptor(label, ScalarValue::decimal(default_value),
                           ParamQuantity::number({.unit = ParamUnit::decibels(),
                                                  .min = min,
                                                  .max = max,
                                                  .drag = {DragScale::linear(), 0.1f, 20.0f},
                                                  .depth_start = 6.0f}));
}

// A linear percent parameter: drag interval 1 and rate 2, reaching the program as a fraction.
inline ParamDescriptor percent_param(std::string_view label, float min, float max, float default_value,
                                     float depth_start = 25.0f) noexcept
{
    return ParamDescriptor(label, ScalarValue::decimal(default_value),
                           ParamQuantity::number({.unit = ParamUnit::percent(),
                                                  .min = min,
                                                  .max = max,
                                                  .drag = {DragScale::linear(), 1.0f, 2.0f},
                                                  .depth_start = depth_start,
                                                  .factor = 0.01f}));
}

// A logarithmic parameter whose depth shows as a factor: drag rate 80 unless stated, depth starting at 1.
inline ParamDescriptor log_factor_param(std::string_view label, ParamUnit unit, float min, float max,
                                        float default_value, float interval, float rate = 80.0f) noexcept
{
    return ParamDescriptor(
        label, ScalarValue::decimal(default_value),
        ParamQuantity::number({.unit = unit,
                               .min = min,
                               .max = max,
                               .drag = {DragScale::log(LogDepthUnit::factor), interval, rate},
                               .depth_start = 1.0f}));
}

// A linear parameter of any other shape.
inline ParamDescriptor linear_param(std::string_view label, ParamUnit unit, float min, float max,
                                    float default_value, float interval, float rate, float depth_start,
                                    float factor = 1.0f) noexcept
{
    return ParamDescriptor(label, ScalarValue::decimal(default_value),
                           ParamQuantity::number({.unit = unit,
                                                  .min = min,
                                                  .max = max,
                                                  .drag = {DragScale::linear(), interval, rate},
                                                  .depth_start = depth_start,
                                                  .factor = factor}));
}

// A filter cutoff in hertz that reaches the program as a note number: log2(hertz) x 12 + offset, where the
// offset puts 440 Hz at 69.
inline ParamDescriptor cutoff_param(float default_value) noexcept
{
    return ParamDescriptor(
        "Cutoff", ScalarValue::decimal(default_value),
        ParamQuantity::number({.unit = ParamUnit::hertz(),
                               .min = 20.0f,
                               .max = 20000.0f,
                               .drag = {DragScale::log(LogDepthUnit::semitones), 0.1f, 100.0f},
                               .depth_start = 1.0f,
                               .depth_bound = modulation::DepthRange{-8.0f, 8.0f},
                               .factor = 12.0f,
                               .offset = -36.376312255859375f}));
}

// A filter resonance as Q; the default is the float nearest the square root of one half.
inline ParamDescriptor resonance_param() noexcept
{
    return log_factor_param("Resonance", ParamUnit::custom("Q"), 0.1f, 10.0f, 0.707106769084930419921875f,
                            0.01f, 100.0f);
}

inline ParamDescriptor pick_param(std::string_view label, std::span<const std::string_view> labels,
                                  std::int32_t default_index) noexcept
{
    return ParamDescriptor(label, ScalarValue::integer(default_index), ParamQuantity::pick(labels));
}

inline ParamDescriptor primary_param(ParamDescriptor descriptor) noexcept
{
    descriptor.is_primary = true;
    return descriptor;
}

} // namespace corvane::document::clip::mixer::device
