/*
 * Turns an effect index and a loosely typed parameter into a runnable effect. The constructor maps
 * each index to a translated display name. create builds the matching transformation over the
 * sample range and wraps it in a BaseEffect bound to the storage and the chosen track types.
 */
#include "editor/effect_producer.h"

#include "editor/formula_effect.h"

EffectProducer::EffectProducer(SDK::ITrackStorage& storage, QObject* parent)
    : QObject(parent), m_storage(storage)
{
    // The keys are the same index constants that create switches on.
    m_names = {{Smooth, tr("Smooth")},       {FadeIn, tr("Fade in")},
               {FadeOut, tr("Fade out")},    {LowPass, tr("Low pass filter")},
               {Vibration, tr("Vibration")}, {Custom, tr("Custom effect")},
               {Clear, tr("Clear")}};
}

std::unique_ptr<BaseEffect> EffectProducer::create(int index, const std::vector<int>& trackTypes,
                                                   const QVariant& parameter,
                                                   SDK::SampleIndexRange range)
{
    std::unique_ptr<SDK::ITransformation> transformation;
    switch (index) {
    case Smooth:
        // QVariant::toInt yields 0 when the parameter cannot be converted.
        transformation = std::make_unique<SDK::Smooth>(range, parameter.toInt());
        break;
    case FadeIn:
        transformation = std::make_unique<SDK::Fade>(range, std::make_pair(0, 1));
        break;
    case FadeOut:
        // Fade in and fade out differ only in the order of the pair.
        transformation = std::make_unique<SDK::Fade>(range, std::make_pair(1, 0));
        break;
    case LowPass:
        transformation = std::make_unique<SDK::LowPass>(range, parameter.toDouble());
        break;
    case Vibration: {
        const QVariantList values = parameter.toList();
        // Missing list entries fall back to 0.0. For example, a parameter list {5.0} gives
        // frequency 5 and amplitude 0.
        const double frequency = values.size() > 0 ? values[0].toDouble() : 0.0;
        const double amplitude = values.size() > 1 ? values[1].toDouble() : 0.0;
        // Added to the motion that is there, as a shake on top of it.
        transformation = std::make_unique<SDK::Vibration>(range, true, frequency, amplitude);
        break;
    }
    case Custom:
        // The parameter string becomes the body of the script function.
        transformation = std::make_unique<FormulaEffect>(range, parameter.toString());
        break;
    case Clear:
        transformation = std::make_unique<SDK::Clear>(range);
        break;
    default:
        // An unknown index yields null and no effect is built, so callers must check the result.
        return nullptr;
    }
    return std::make_unique<BaseEffect>(m_storage, std::move(transformation), trackTypes, range);
}
