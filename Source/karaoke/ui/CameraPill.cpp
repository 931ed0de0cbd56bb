/*
 * Builds the camera pill's two states, each from a number, a full text and a short label cut from
 * a prefixed translation.
 */
#include "ui/main/LivePageBase.h"

juce::String mrlive::cameraPillShortLabel (const juce::String& key)
{
    const auto translated = juce::translate (key);
    // "Camera pill: on air" becomes "On air"; a translation without the prefix is used as it is.
    if (! translated.startsWith ("Camera pill: "))
        return translated;
    const auto rest = translated.fromFirstOccurrenceOf (": ", false, false);
    return rest.substring (0, 1).toUpperCase() + rest.substring (1);
}

mrlive::CameraPill mrlive::CameraPill::offPill()
{
    return { 0, TRANS ("Mirel Camera: off"), cameraPillShortLabel (NEEDS_TRANS ("Camera pill: off")) };
}

mrlive::CameraPill mrlive::CameraPill::onAirPill()
{
    return { 1, TRANS ("Mirel Camera: on air"), cameraPillShortLabel (NEEDS_TRANS ("Camera pill: on air")) };
}
