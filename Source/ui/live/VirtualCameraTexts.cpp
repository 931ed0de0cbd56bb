#include "ui/live/VirtualCameraTexts.h"

#include "camera/EngineRecords.h"

namespace mrlive
{
namespace
{
using State = mrcam::VirtualCameraState;

juce::String repairBody()
{
    return TRANS ("Some Mirel Camera files are missing or blocked, often by an antivirus. Repair puts them back.");
}

juce::String notRunningBody()
{
    return TRANS ("Mirel Camera is set up but not running, so live apps do not see it. Start puts it back.");
}
} // namespace

bool virtualCameraStateTexts (int state, bool installing, VirtualCameraStateText& texts)
{
    switch ((State) state)
    {
        case State::notInstalled:
            if (installing)
            {
                texts.title = TRANS ("Installing...");
                texts.body = {};
            }
            else
            {
                texts.title = TRANS ("Not installed");
                texts.body = TRANS ("Turn it on to install Mirel Camera.");
            }
            return true;
        case State::windowsTooOld:
            texts.title = TRANS ("Not available on this Windows");
            texts.body = TRANS ("This version of Windows cannot run Mirel Camera. Turn on **Output window** and add it in your "
                                "live app with **Window capture**.");
            texts.attention = 1;
            return true;
        case State::armNotSupported:
            texts.title = TRANS ("Not available on ARM computers");
            texts.body = TRANS ("Mirel Camera does not run on Windows on ARM yet. Turn on **Output window** and add it in your "
                                "live app with **Window capture**.");
            texts.attention = 1;
            return true;
        case State::needsRepair:
            texts.title = TRANS ("Needs repair");
            texts.body = repairBody();
            texts.action = TRANS ("Repair");
            texts.actionKind = 2;
            texts.attention = 1;
            return true;
        case State::cameraServiceOff:
            texts.title = TRANS ("Not running");
            texts.body = notRunningBody();
            texts.action = TRANS ("Start");
            texts.actionKind = 2;
            texts.attention = 1;
            return true;
        default:
            return false;
    }
}

bool virtualCameraShortTexts (int state, VirtualCameraShortText& texts)
{
    switch ((State) state)
    {
        case State::windowsTooOld:
        case State::armNotSupported:
        {
            VirtualCameraStateText longTexts;
            virtualCameraStateTexts (state, false, longTexts);
            texts.body = longTexts.body;
            texts.status = TRANS ("Mirel Camera cannot run on this computer.");
            texts.primaryAction = TRANS ("Use the output window");
            texts.primaryActionKind = 0;
            return true;
        }
        case State::needsRepair:
            texts.body = repairBody();
            texts.status = TRANS ("Mirel Camera needs repair.");
            texts.primaryAction = TRANS ("Repair");
            texts.secondaryAction = TRANS ("Use the output window");
            texts.primaryActionKind = 2;
            return true;
        case State::cameraServiceOff:
            texts.body = notRunningBody();
            texts.status = TRANS ("Mirel Camera is not running.");
            texts.primaryAction = TRANS ("Start");
            texts.secondaryAction = TRANS ("Use the output window");
            texts.primaryActionKind = 2;
            return true;
        default:
            return false;
    }
}
} // namespace mrlive
