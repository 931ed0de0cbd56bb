/*
 * Holds the setup steps for three streaming applications and turns one guide into numbered,
 * translated text. The steps are constant arrays, goLiveGuides ties each to its name and length,
 * and goLiveGuideText() looks one up by index.
 */
#include "ui/live/GoLiveGuides.h"
#include "I18n.h"

#include <iterator>

namespace
{
// NEEDS_TRANS only marks a string for translation; the lookup happens in goLiveGuideText(), when
// the language is known. The English text is the lookup key, so rewording a step also needs its
// translations updated.
const char* const tikTokSteps[] = {
    NEEDS_TRANS ("Open **TikTok LIVE Studio** and choose a portrait live layout."),
    NEEDS_TRANS ("Click **Add source** > **Camera** and choose **Mirel Camera**."),
    NEEDS_TRANS ("Stretch the camera over the whole portrait frame (1080 x 1920)."),
    NEEDS_TRANS ("Sound: add **Microphone** > choose **Mirel Mix Out**, and turn the default microphone off."),
    NEEDS_TRANS ("If TikTok does not offer virtual cameras on your account yet, turn on **Output window** and add it "
                 "with **Window capture**."),
};

// OBS on Linux records an output through its sink's monitor source, listed as "Monitor of ...".
const char* const obsSteps[] = {
    NEEDS_TRANS ("**Sources** > + > **Video Capture Device** > **Mirel Camera**."),
    NEEDS_TRANS ("Portrait canvas 1080 x 1920 (Settings > Video)."),
    NEEDS_TRANS ("**Audio Input Capture** > **Monitor of Mirel Mix Out**."),
    NEEDS_TRANS ("Mirel aligns sound and picture itself; use **Sync Offset** of Mix Out only for what it shows as left "
                 "over."),
};

const char* const streamlabsSteps[] = {
    NEEDS_TRANS ("**Add Source** > **Video Capture Device** > **Mirel Camera**."),
    NEEDS_TRANS ("Choose a portrait layout for TikTok."),
    NEEDS_TRANS ("Add **Mirel Mix Out** as the audio source."),
    NEEDS_TRANS ("Use **Sync Offset** in Advanced Audio only for what Mirel shows as left over."),
};
} // namespace

// The step count comes from the array itself, so steps can be added without changing a number. A
// new guide also needs numGoLiveGuides raised, and its position is the index callers pass.
const std::array<GoLiveGuide, numGoLiveGuides> goLiveGuides = { {
    { "TikTok LIVE", tikTokSteps, (int) std::size (tikTokSteps) },
    { "OBS", obsSteps, (int) std::size (obsSteps) },
    { "Streamlabs", streamlabsSteps, (int) std::size (streamlabsSteps) },
} };

juce::String goLiveGuideText (int app)
{
    if (app < 0 || app >= numGoLiveGuides)
        return {};
    const auto& guide = goLiveGuides[(size_t) app];
    juce::String text;
    // Numbering starts at 1, and each step, including the last, ends with a line break.
    for (int i = 0; i < guide.numSteps; ++i)
        text << juce::String (i + 1) << ".  " << TRANS (guide.steps[i]) << "\n";
    return text;
}
