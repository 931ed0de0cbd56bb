/*
 * Ties the mask mode controls to the active camera's settings and to the state of the person
 * segmentation. Clicks change the camera and report the edit through sceneEdited;
 * refreshModeSection goes the other way and copies the settings into the controls. The status half
 * is a pure function, aiStatusFor, which turns settings and engine status into text, colour and
 * flags, and refreshAiStatus, which applies that result to the widgets and records the mask step
 * as done.
 */
#include "ui/live/MaskView.h"

#include "ModernLookAndFeel.h"
#include "camera/CameraEngine.h"
#include "ui/ShownOnScreen.h"

namespace mrlive
{
// The chip index for a camera's settings. Chroma is tested first and wins: with chromaEnabled set
// and personMode 1 the answer is 2, not 0. Without either the answer is 3, drawn areas only.
int MaskView::modeIndexOf (const mrcam::SceneCamera& camera)
{
    if (camera.chromaEnabled)
        return 2;
    if (camera.personMode == 1)
        return 0;
    if (camera.personMode == 2)
        return 1;
    return 3;
}

juce::String MaskView::modeNoteText (int modeIndex)
{
    switch (modeIndex)
    {
        case 0: return TRANS ("AI finds the person in every frame; the drawn areas are not used. Best when you move around.");
        case 1: return TRANS ("AI keeps the person; the drawn areas keep what is not a person (desk, keyboard, microphone).");
        case 2:
            return TRANS ("Cuts by the screen colour; the drawn areas become a garbage mask. The cleanest edges, with a "
                          "real green or blue screen.");
        default:
            return TRANS ("**Keep the camera still.** Only the drawn areas are kept: whatever leaves them is cut, and "
                          "backdrop layers show only where the areas leave room.");
    }
}

juce::String MaskView::qualityName (int tier)
{
    if (tier == 3)
        return TRANS ("Accurate");
    if (tier == 2)
        return TRANS ("Balanced");
    return TRANS ("Fast");
}

// Works only from its arguments and touches no widget. When the AI is not wanted the text stays
// empty and no fallback is set, but the usual area can still be offered.
MaskView::AiStatus MaskView::aiStatusFor (const mrcam::SceneCamera& camera, const mrcam::EngineStatus& status)
{
    AiStatus result;
    const auto& seg = status.segmentation;
    const bool wanted = ! camera.chromaEnabled && camera.personMode != 0;
    if (wanted)
    {
        const int state = seg.state;
        const auto quality = qualityName (seg.quality);
        // Has to come before the single states: with no camera text, states 1 to 3 would otherwise
        // report loading, measuring or a frame rate without a picture to work on.
        if ((state == 1 || state == 2 || state == 3) && status.cameraText.isEmpty())
            result.text = TRANS ("The AI starts once there is a camera picture.");
        else if (state == 0)
            result.text = status.running ? TRANS ("Starting the AI...") : TRANS ("The AI starts when the picture runs.");
        else if (state == 1)
            result.text = TRANS ("Loading the AI model (%q)...").replace ("%q", quality);
        else if (state == 2)
            result.text = TRANS ("Measuring this computer (%q)...").replace ("%q", quality);
        else if (state == 3)
        {
            result.text = TRANS ("**AI on:** %q, %m ms per frame, %n frames per second.")
                              .replace ("%q", quality)
                              .replace ("%m", juce::String (seg.averageMs, 1))
                              .replace ("%n", juce::String (juce::roundToInt (seg.runsPerSecond)));
            result.colour = 1;
        }
        else if (state == 4)
        {
            result.text = TRANS ("**AI turned off:** this computer is too slow for it right now, so the drawn areas are "
                                 "used. Close other heavy apps, then try again.");
            result.colour = 2;
            result.tryAgain = result.fallback = true;
        }
        else if (state == 5)
        {
            result.text = TRANS ("**AI stopped** after an error, so the drawn areas are used.") + " ("
                          + juce::String::fromUTF8 (seg.message.c_str()) + ")";
            result.colour = 2;
            result.tryAgain = result.fallback = true;
        }
        else if (state == 6)
        {
            result.text = TRANS ("AI background removal comes to Linux in a later update. The drawn areas are used "
                                 "meanwhile.");
            result.colour = 2;
            result.fallback = true;
        }
    }
    // Fallback means the drawn areas stand in for the AI, so an empty list matters to the user and
    // gets a second line of text.
    const bool noAreas = camera.maskShapes.empty();
    if (result.fallback && noAreas)
        result.text << "\n"
                    << TRANS ("**No area is drawn yet, so the whole camera is kept.** Draw the area to keep, or use the "
                              "green screen.");
    // In personMode 1 the areas are not used, so none is offered unless the AI has fallen back to
    // them. In personMode 0 or 2 an empty list is enough.
    result.offerUsualArea = ! camera.chromaEnabled && noAreas && (camera.personMode != 1 || result.fallback);
    result.aiRunning = wanted && seg.state == 3 && status.cameraText.isNotEmpty();
    return result;
}

void MaskView::connectModeSection()
{
    ui->modeChips->onClick = [this] (int index) {
        auto& m = mask();
        // personMode is left as it was here; chromaEnabled alone makes modeIndexOf answer 2.
        if (index == 2)
            m.chromaEnabled = true;
        else
        {
            m.chromaEnabled = false;
            // The inverse of modeIndexOf: chip 0 stores 1, chip 1 stores 2 and chip 3 stores 0.
            // chromaEnabled must be cleared with it, or the green screen would stay the chosen
            // mode.
            m.personMode = index == 0 ? 1 : index == 1 ? 2 : 0;
        }
        context->sceneEdited();
    };
    ui->qualitySeg.onChange = [this] (int index) {
        mask().personQuality = index;
        context->sceneEdited();
    };
    ui->tryAgainButton.onClick = [this] {
        // A set retrySegmentation replaces the engine's own retry; with neither, just the status
        // is read again.
        if (retrySegmentation != nullptr)
            retrySegmentation();
        else if (context->engine != nullptr)
            context->engine->retryPersonSegmentation();
        refreshAiStatus();
    };
}

void MaskView::refreshModeSection()
{
    const auto& m = mask();
    const int mode = modeIndexOf (m);
    // Repaints the chips only when the selection differs, so this can be called often.
    if (ui->modeChips->selected != mode)
    {
        ui->modeChips->selected = mode;
        ui->modeChips->repaint();
    }
    ui->modeNote->setText (modeNoteText (mode));
    if (ui->qualitySeg.selected != m.personQuality)
    {
        ui->qualitySeg.selected = m.personQuality;
        ui->qualitySeg.repaint();
    }
    ui->qualityRow->setVisible (mode == 0 || mode == 1);
    ui->greenScreenSection->setVisible (mode == 2);
    refreshAiStatus();
}

void MaskView::refreshAiStatus()
{
    // The status comes from the engineStatus function when set, then from the engine, and
    // otherwise is a default one.
    refreshAiStatus (engineStatus != nullptr ? engineStatus()
                     : context->engine != nullptr ? context->engine->getStatus()
                                                  : mrcam::EngineStatus {});
}

void MaskView::refreshAiStatus (const mrcam::EngineStatus& status)
{
    const auto result = aiStatusFor (mask(), status);

    // The step counts as done once the AI runs while this view is really on screen. The flag is
    // tested too, so the state is saved once and not on every refresh.
    if (result.aiRunning && isShownOnScreen (*this) && ! context->state.maskDone)
    {
        context->state.maskDone = true;
        context->saveLiveState();
    }

    const auto& pal = context->lookAndFeel.palette;
    const auto colour = result.colour == 1 ? pal.accentGreen : result.colour == 2 ? pal.accentAmber : pal.info;
    ui->aiNote->setText (result.text);
    ui->aiNote->setTint (result.text.isNotEmpty(), colour);
    ui->aiNote->setVisible (result.text.isNotEmpty());

    ui->tryAgainButton.setVisible (result.tryAgain);
    ui->addUsualAreaButton.setVisible (result.offerUsualArea);
    ui->aiButtonsRow->setVisible (result.tryAgain || result.offerUsualArea);
    // Showing or hiding a child does not lay out its parent in JUCE, so the row and then the
    // column are laid out by hand.
    ui->aiButtonsRow->resized();
    ui->column.resized();
}
} // namespace mrlive
