/*
 * Turns the capability record into feature flags and translated explanations, starting from a
 * report in which everything is available.
 */
#include "camera/LivestreamSupport.h"

namespace mrcam
{
LivestreamSupport describeLivestreamSupport (const GpuCaps& caps, bool stageAllowed)
{
    LivestreamSupport support;
    if (! caps.gpuReady)
    {
        // Without a usable GPU the whole studio is off, so the report ends here with one reason;
        // the AI and stage texts stay empty.
        support.livestream = support.virtualCamera = support.aiCutout = support.stage = false;
        const auto inUse = caps.gpuName.isNotEmpty() ? caps.gpuName : TRANS ("no graphics driver");
        // The name goes in after translation, so the lookup key stays constant and a translation
        // can move %g.
        support.livestreamReason = TRANS ("Livestream: needs a graphics card with OpenGL 4.3 (in use: %g)").replace ("%g", inUse);
        return support;
    }
    // The virtual camera runs on every machine this program builds for: no note.
    if (! caps.personSegmentation)
    {
        support.aiCutout = false;
        support.aiNote = TRANS ("AI background removal is not available on this computer yet. The drawn areas are used.");
    }
    if (! stageAllowed)
    {
        support.stage = false;
        support.stageTitle = TRANS ("Stage mode is not available");
        support.stageReason = TRANS ("The graphics of this computer cannot draw the stage. The scene is shown as a normal one.");
    }
    return support;
}
} // namespace mrcam
