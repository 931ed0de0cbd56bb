/*
 * Looks up each listed ID in the parameter tree and derives its kind and limits from the JUCE
 * class of the parameter; a repeated ID simply overwrites its entry.
 */
#include "assistant/ParamDescription.h"

namespace assistant
{
std::map<juce::String, ParamDescription> buildParamDescriptions (const juce::AudioProcessorValueTreeState& tree,
                                                                 const juce::StringArray& ids)
{
    std::map<juce::String, ParamDescription> result;
    for (const auto& id : ids)
    {
        auto* parameter = tree.getParameter (id);
        if (parameter == nullptr)
            continue;
        ParamDescription d;
        d.id = id;
        d.name = parameter->getName (64);
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        {
            d.kind = 1;
            d.min = 0.0;
            // The highest choice index: four choices give 3, one or none gives 0.
            d.max = choice->choices.size() >= 2 ? (double) (choice->choices.size() - 1) : 0.0;
            d.choices = choice->choices;
        }
        else if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
        {
            d.kind = 2;
            d.min = 0.0;
            d.max = 1.0;
        }
        else
        {
            // These limits are in the parameter's own units, not normalised to 0..1; kind keeps
            // its default of 0.
            const auto& range = parameter->getNormalisableRange();
            d.min = (double) range.start;
            d.max = (double) range.end;
        }
        result[id] = std::move (d);
    }
    return result;
}
} // namespace assistant
