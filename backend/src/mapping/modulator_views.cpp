// Modulators turned into their views.

#include "backend/src/mapping/modulator_views.h"

#include "backend/src/mapping/messages.h"
#include "base/src/overloaded.h"
#include "base/src/stop.h"

#include <optional>
#include <variant>

namespace backend::mapping
{

namespace
{

namespace answer = protocol::answer;
namespace modulation = corvane::document::clip::modulation;

const corvane::document::ModulatorParamId bipolar_param =
    corvane::document::ModulatorParamId::checked("bipolar");
const corvane::document::ModulatorParamId frequency_param =
    corvane::document::ModulatorParamId::checked("frequency");

// The range the model keeps an LFO's frequency in, dragged on a logarithmic scale.
constexpr float lowest_lfo_frequency = 0.01f;
constexpr float highest_lfo_frequency = 20.0f;
constexpr answer::DragSpec lfo_frequency_drag{answer::ValueScale::log, 0.01f, 80.0f};

} // namespace

std::vector<corvane::document::ModulatorParamId>
declared_modulator_params(const modulation::Modulator& modulator)
{
    if (std::holds_alternative<modulation::LfoModulator>(modulator.content))
        return {bipolar_param, frequency_param};
    return {bipolar_param};
}

protocol::answer::ModulatorParamView modulator_param_view(const modulation::Modulator& modulator,
                                                          const corvane::document::ModulatorParamId& param)
{
    const std::optional<corvane::document::ScalarValue> value = modulator.param_value(param);
    base::check(value.has_value(), messages::modulator_param_resolved);
    answer::ModulatorParamView view{param, value->kind(), std::nullopt};
    if (param == frequency_param)
        view.number =
            answer::NumberRangeView{lowest_lfo_frequency, highest_lfo_frequency, lfo_frequency_drag};
    return view;
}

protocol::answer::ModulatorView modulator_view(const modulation::Modulator& modulator)
{
    answer::ModulatorView view;
    view.name = modulator.name;
    view.content = std::visit(
        base::Overloaded{
            [](const modulation::LfoModulator& lfo) {
                return answer::ModulatorContentView{answer::LfoContentView{lfo.frequency, lfo.bipolar}};
            },
            [](const modulation::RandomModulator& random)
            { return answer::ModulatorContentView{answer::RandomContentView{random.bipolar}}; },
        },
        modulator.content);
    for (const corvane::document::ModulatorParamId& param : declared_modulator_params(modulator))
        view.params.push_back(modulator_param_view(modulator, param));
    return view;
}

} // namespace backend::mapping
