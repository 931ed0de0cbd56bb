/*
 * Decides what the keyed voice render does next and words its state, from values handed in and
 * with nothing kept between calls. nextStep compares the key of the present edit with the
 * rendered, running and failed ones and returns a step; carrying it out and updating the keys is
 * left to the caller. statusLine and needsRender read the same keys, so they have to be given the
 * same state to agree with the step.
 */
#include "takes/editor/VoiceRenderState.h"

#include <cmath>

namespace voicerender
{
Step nextStep (const juce::String& key, const Keys& keys, bool due, bool loaded, bool previewEdited)
{
    if (key.isEmpty())
        return keys.rendered.isNotEmpty() || keys.rendering.isNotEmpty() || previewEdited ? Step::backToRecorded
                                                                                           : Step::nothing;
    // The edit is back at what is already rendered, so a render of another key is no longer
    // wanted.
    if (key == keys.rendered)
        return keys.rendering.isNotEmpty() ? Step::dropRunning : Step::nothing;
    // A failed key is not started again as long as keys.failed holds it. A key that differs from
    // the running one can still give start below while that render runs.
    if (key == keys.rendering || key == keys.failed)
        return Step::nothing;
    return due && loaded ? Step::start : Step::nothing;
}

bool needsRender (const juce::String& key, const Keys& keys)
{
    return key.isNotEmpty() && key != keys.rendered && key != keys.failed;
}

StatusLine statusLine (bool pitchView, const juce::String& key, const Keys& keys, const juce::String& renderError,
                       float renderProgress, bool previewEdited)
{
    StatusLine line;
    if (keys.rendering.isNotEmpty())
    {
        // Rounded down, so 0.996 shows 99 % and 100 % appears only at 1.
        const auto pct = juce::String ((int) std::floor (juce::jlimit (0.0f, 1.0f, renderProgress) * 100.0f));
        line.text = (pitchView ? TRANS ("Rendering the edited voice... %pct%%")
                               : TRANS ("Rendering the voice with this chain... %pct%%"))
                        .replace ("%pct%", pct);
        // In Voice mode the percentage is in the text alone and progress stays at -1.
        if (pitchView)
            line.progress = juce::jlimit (0.0f, 1.0f, renderProgress);
    }
    else if (renderError.isNotEmpty() && key == keys.failed)
    {
        line.text = TRANS ("Can't render the edited voice: %error%").replace ("%error%", TRANS (renderError));
        line.error = true;
    }
    else if (key != keys.rendered)
    {
        line.text = pitchView ? TRANS ("Edited: the voice is rendered when you pause")
                              : TRANS ("Changed: the voice is rendered when you pause");
    }
    else if (previewEdited)
    {
        line.text = pitchView ? TRANS ("Playing the edited voice") : TRANS ("Playing the voice rendered with this chain");
    }
    else
    {
        line.text = TRANS ("Playing the voice as recorded");
    }
    return line;
}

bool compsDiffer (const std::vector<TakeEdit::Comp>& a, const std::vector<TakeEdit::Comp>& b)
{
    if (a.size() != b.size())
        return true;
    for (size_t i = 0; i < a.size(); ++i)
    {
        // Compared place by place, so the same clips in another order count as different.
        const auto& x = a[i];
        const auto& y = b[i];
        if (x.file != y.file || x.at != y.at || x.start != y.start || x.end != y.end || x.fadeMs != y.fadeMs
            || x.source != y.source || x.punch != y.punch)
            return true;
    }
    return false;
}

juce::String cleanupReport (const CleanupSettings& settings, const CleanupStats& stats)
{
    if (! settings.anyOn())
        return {};
    juce::StringArray parts;
    if (settings.dereverb > 0.0f)
        parts.add (stats.rt60 > 0.0f ? TRANS ("room reverb about %1 s").replace ("%1", juce::String (stats.rt60, 1))
                                     : TRANS ("no room reverb found"));
    // The noise level is tied to no single option; a value of -199 or below leaves it out.
    if (stats.noiseDb > -199.0f)
        parts.add (TRANS ("background noise %1 dBFS").replace ("%1", juce::String ((int) std::lround (stats.noiseDb))));
    if (settings.breathDb < 0.0f)
        parts.add (TRANS ("%1 breaths lowered").replace ("%1", juce::String (stats.breaths)));
    if (settings.plosives)
        parts.add (TRANS ("%1 plosives").replace ("%1", juce::String (stats.plosives)));
    if (settings.clicks)
        parts.add (TRANS ("%1 clicks removed").replace ("%1", juce::String (stats.clicks)));
    return TRANS ("Measured: ") + parts.joinIntoString (", ");
}
} // namespace voicerender
