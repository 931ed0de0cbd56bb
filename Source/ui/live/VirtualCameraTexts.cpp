/*
 * Turns a virtual-camera state into the translated words and button kinds the interface shows. One
 * function fills the long record and the other the short one, and each answers false for a state
 * it has no words for. The repair and not-running bodies come from shared helpers, and the short
 * form borrows its body for unsupported computers from the long form, so both places say the same
 * thing.
 */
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

// Sets every field of the short record, so nothing from an earlier state remains. The constant
// true lets a case fill and return in one statement.
bool fill (VirtualCameraShortText& texts, const juce::String& body, const juce::String& status, const juce::String& primary,
           const juce::String& secondary, int primaryKind)
{
    texts.body = body;
    texts.status = status;
    texts.primaryAction = primary;
    texts.secondaryAction = secondary;
    texts.primaryActionKind = primaryKind;
    return true;
}
} // namespace

bool virtualCameraStateTexts (int state, bool installing, VirtualCameraStateText& texts)
{
    switch ((State) state)
    {
        // Only the title and body are written here. The action, its kind and the attention flag
        // keep what the caller had, which is why the record should start out empty.
        case State::notInstalled:
            if (installing)
            {
                // The body is cleared explicitly, so a reused record does not show the "Turn it
                // on" text during an installation.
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

// The not-installed state has long texts but no short ones, so it returns false here.
bool virtualCameraShortTexts (int state, VirtualCameraShortText& texts)
{
    switch ((State) state)
    {
        case State::windowsTooOld:
        case State::armNotSupported:
        {
            VirtualCameraStateText longTexts;
            // The result can be ignored because both states of this case have long texts. The
            // installing argument only matters for the not-installed state.
            virtualCameraStateTexts (state, false, longTexts);
            return fill (texts, longTexts.body, TRANS ("Mirel Camera cannot run on this computer."), TRANS ("Use the output window"), {}, 0);
        }
        case State::needsRepair:
            return fill (texts, repairBody(), TRANS ("Mirel Camera needs repair."), TRANS ("Repair"), TRANS ("Use the output window"), 2);
        case State::cameraServiceOff:
            return fill (texts, notRunningBody(), TRANS ("Mirel Camera is not running."), TRANS ("Start"), TRANS ("Use the output window"), 2);
        default:
            return false;
    }
}
} // namespace mrlive
