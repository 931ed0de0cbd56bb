// Compiled into the program only: installs the live studio hooks before main. The plug-in
// build has no live studio and leaves them unset.

#include "LiveStudioHooks.h"
#include "ui/live/LivePage.h"
#include "ui/live/LivestreamProbe.h"
#include "camera/KillRules.h"

namespace
{
bool matchKillRules (const juce::String& rulesText, const juce::String& programVersion)
{
    return mrcam::killRuleMatches (rulesText, programVersion, getLivestreamAvailability().gpuText);
}

struct Registration
{
    Registration()
    {
        makeLivePage = &mrlive::createLivePage;
        livestreamAvailabilityProbe = &probeLivestreamAvailability;
        killSwitchMatcher = &matchKillRules;
    }
};

const Registration registration;
} // namespace
