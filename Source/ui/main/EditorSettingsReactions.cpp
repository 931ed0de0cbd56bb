// What the Settings page's rows do: a click, a choice and a slider move.
#include "ui/main/PluginEditor.h"

#include "AppSettings.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "audio/ui/calibration/CalibrationOverlay.h"
#include "ui/main/MainWindowFunctions.h"

namespace
{
using Weak = LarimonAudioProcessorEditor::WeakEditor;

// Runs the action later on the message thread while the window still exists.
void post (Weak window, std::function<void (LarimonAudioProcessorEditor&)> action)
{
    // The window is looked up again when the message runs, not when it is queued, because it may
    // be closed in between. The delay also lets the panel's own callback return before the action
    // replaces the page.
    juce::MessageManager::callAsync ([window, action = std::move (action)] {
        if (auto* w = window.getComponent())
            action (*w);
    });
}
} // namespace

// Starts the setup again unless a run is still in progress on screen; a hidden overlay always
// starts fresh. Without an overlay the call does nothing.
void LarimonAudioProcessorEditor::restartMicSetup (bool feedbackTest)
{
    auto* overlay = calibrationOverlay.get();
    if (overlay == nullptr)
        return;
    using Page = CalibrationOverlay::Page;
    // An overlay that is closing may still be visible, so it counts as finished along with the
    // result and failure pages. Otherwise a click at that moment would be ignored.
    const bool finished = overlay->closing || overlay->page == Page::results || overlay->page == Page::failed
                          || overlay->page == Page::feedbackResult;
    if (overlay->isVisible() && ! finished)
        return;
    // The fresh start comes first, so the feedback introduction chosen afterwards is the page that
    // stays.
    overlay->startFresh();
    if (feedbackTest)
        overlay->setPage (Page::feedbackIntro);
}

// Takes a weak pointer because the panel's callback can arrive when the window is gone. The ids
// are those given by the row builders, and an unknown id is ignored.
void LarimonAudioProcessorEditor::settingsRowClicked (WeakEditor window, int rowId, juce::Rectangle<int> areaOnScreen)
{
    auto* w = window.getComponent();
    if (w == nullptr)
        return;
    // The menu functions take no arguments, so the clicked row's area is handed over through
    // deviceMenuAnchor for the length of the call. It is cleared afterwards so that a menu opened
    // from elsewhere does not appear at this row. A menu must therefore read the anchor before it
    // returns.
    const auto withAnchor = [w, areaOnScreen] (void (LarimonAudioProcessorEditor::*menu)()) {
        w->deviceMenuAnchor = areaOnScreen;
        (w->*menu)();
        w->deviceMenuAnchor = {};
    };
    switch (rowId)
    {
        case 1: return w->openAudioRouting();
        case 2:
            w->studioModal->close();
            return w->restartMicSetup (false);
        case 3: return withAnchor (&LarimonAudioProcessorEditor::showMicrophoneMenu);
        case 4: return withAnchor (&LarimonAudioProcessorEditor::showMusicSourceMenu);
        case 5: return withAnchor (&LarimonAudioProcessorEditor::showAudioStatusMenu);
        case 6: return w->openTunePageForSinger (mainwindow::getActiveSingerId (w->processor));
        case 20:
        case 21:
            w->studioModal->close();
            // The state file flows are the File menu's.
            if (w->context.application)
            {
                w->pendingAction (rowId == 20 ? "saveStateFile" : "loadStateFile");
                if (rowId == 20)
                    w->saveSessionState();
                else
                    w->loadSessionState();
            }
            return;
        case 22: return post (window, [] (LarimonAudioProcessorEditor& e) { e.confirmFactoryReset(); });
        case 40: return w->openCommunityPage (0);
        case 41: return w->openCommunityPage (1);
        case 42: return w->openSupportPage ({});
        case 72:
            if (w->studioModal != nullptr)
                w->studioModal->close();
            return w->restartMicSetup (true);
        case 73: return post (window, [] (LarimonAudioProcessorEditor& e) { e.confirmRemoveBlockedFrequencies(); });
        case 88:
            // The page is closed at once, while the switch to compact mode waits for the next
            // message, when this click has returned.
            w->studioModal->close();
            return post (window, [] (LarimonAudioProcessorEditor& e) { e.enterCompactMode(); });
        default: return;
    }
}

void LarimonAudioProcessorEditor::settingsChoiceMade (WeakEditor window, int rowId, int index)
{
    auto* w = window.getComponent();
    if (w == nullptr)
        return;
    switch (rowId)
    {
        case 10:
        {
            // The index is the card's position, not a preset id. appearanceSettingsRows adds its
            // cards in the order of this same list, so the third card, index 2, means ids[2].
            const auto ids = theme::allPresetIds();
            if (index >= 0 && index < ids.size())
                w->setTheme (ids[index]);
            return;
        }
        case 30:
            // Index 1 is English. The page is opened again because its texts were translated when
            // it was built, and -1 keeps the section the user was in.
            i18n::setLanguage (index != 0);
            return post (window, [] (LarimonAudioProcessorEditor& e) { e.openSettings (-1); });
        case 31:
        {
            // Compares with the chosen size, not the size in use. If 2 is chosen but the screen
            // allows 1, picking 1 still counts as a change.
            if (index == getTextSize())
                return;
            // The width is noted before the text size changes and restored afterwards, within
            // whatever limits the constrainer has by then: 1200 with a new minimum of 1400 becomes
            // 1400. The jmax keeps the upper limit from falling below the lower one, which jlimit
            // does not allow.
            const int width = w->getWidth();
            setTextSize (juce::jlimit (0, 2, index));
            return post (window, [width] (LarimonAudioProcessorEditor& e) {
                int limited = width;
                if (auto* c = e.getConstrainer())
                    limited = juce::jlimit (c->getMinimumWidth(), juce::jmax (c->getMinimumWidth(), c->getMaximumWidth()),
                                            width);
                e.setBounds (e.getX(), e.getY(), limited, e.getHeight());
                e.openSettings (-1);
            });
        }
        case 70:
            // Turning speaker mode on asks first, and does nothing if it is on already. Turning it
            // off takes effect at once.
            if (index == 1)
            {
                if (! w->isSpeakerModeOn())
                    post (window, [] (LarimonAudioProcessorEditor& e) { e.confirmSpeakerMode(); });
                return;
            }
            return w->setSpeakerMode (false);
        default: w->compactSettingsChoice (rowId, index); return;
    }
}

void LarimonAudioProcessorEditor::settingsSliderMoved (WeakEditor window, int rowId, float value)
{
    auto* w = window.getComponent();
    if (w == nullptr)
        return;
    if (rowId == 71)
    {
        if (auto* param = w->processor.parameters.getParameter (ParamIDs::AFS_SENS))
        {
            // The slider works in the parameter's own units, but the host expects 0 to 1. The
            // value is snapped to a legal step before conversion: on a linear range of 0 to 100,
            // 35 is sent as 0.35.
            const auto& range = param->getNormalisableRange();
            param->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
        }
        return;
    }
    w->compactSettingsSlider (rowId, value);
}
