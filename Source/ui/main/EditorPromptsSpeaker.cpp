// Singing through the speakers, removing the blocked frequencies and turning the camera off: the
// switch and the three questions that guard them.
#include "ui/main/PluginEditor.h"

#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "ui/ConfirmDialog.h"

namespace
{
using Self = juce::Component::SafePointer<LarimonAudioProcessorEditor>;

// Both buttons close the modal first; then the confirm action, while the window lives.
void ask (LarimonAudioProcessorEditor& window, ConfirmDialog::Options options, const juce::String& title, int icon,
          int width, std::function<void (LarimonAudioProcessorEditor&)> onConfirm)
{
    // SafePointers turn null when the window is deleted, so a button pressed after that does
    // nothing instead of reaching a dead editor.
    Self confirm (&window), cancel (&window);
    auto dialog = std::make_unique<ConfirmDialog> (
        &window.getModernLookAndFeel(), std::move (options),
        [confirm, onConfirm] {
            if (auto* w = confirm.getComponent())
            {
                // onConfirm runs after the close, so an action that opens another modal would not
                // have it closed again here.
                w->getModal().close();
                onConfirm (*w);
            }
        },
        [cancel] {
            if (auto* w = cancel.getComponent())
                w->getModal().close();
        });
    // Ownership of the dialog passes to the modal here; the local pointer is empty afterwards.
    window.getModal().show (title, {}, icon, std::move (dialog), width);
}
} // namespace

bool LarimonAudioProcessorEditor::isSpeakerModeOn() const
{
    // The lookup gives null for an ID the parameter tree does not hold, which reads as off. The
    // value is an atomic float, and exactly 0.5 also counts as off.
    auto* v = processor.parameters.getRawParameterValue (ParamIDs::SPEAKER_MODE);
    return v != nullptr && v->load() > 0.5f;
}

void LarimonAudioProcessorEditor::setSpeakerMode (bool on)
{
    // Goes through the host-notifying setter with the normalised value, so automation and attached
    // controls see the change as well.
    if (auto* param = processor.parameters.getParameter (ParamIDs::SPEAKER_MODE))
        param->setValueNotifyingHost (on ? 1.0f : 0.0f);
    // Runs only when switching on while this window's guard is active, so a pause is not lifted
    // otherwise. Switching off later leaves speakerWarningOverridden set.
    if (on && prompt.speakerGuardActive)
    {
        processor.micPausedForSpeakers.exchange (false);
        prompt.speakerGuardActive = false;
        // The user chose the speakers: the guard does not come back in this window.
        prompt.speakerWarningOverridden = true;
    }
    // Comes after the guard flags have changed, so the prompt is chosen from the new state.
    refreshPrompt();
    requestRepaint();
}

// Only asks the question. The parameter changes in setSpeakerMode, called from the confirm action,
// so cancelling leaves the mode and the guard as they were.
void LarimonAudioProcessorEditor::confirmSpeakerMode()
{
    ConfirmDialog::Options o;
    o.kind = 0;
    o.icon = 41;
    o.title = TRANS ("Mirel will send the mic to the speakers and block feedback by itself");
    o.message = TRANS ("Put the speakers in front of you, pointing away from the mic. Sing close to the mic and keep "
                       "the mic gain moderate.");
    o.bullets = { TRANS ("If your sound card sends the mic straight to the speakers (direct monitor), turn that off: "
                         "Mirel can't block feedback on that path."),
                  TRANS ("For a safer start, run the feedback test: it finds the frequencies your speakers feed back "
                         "on and blocks them in advance.") };
    o.confirmText = TRANS ("Turn on Sing through speakers");
    o.confirmIcon = 41;
    o.cancelText = TRANS ("Not now");
    // The lambda captures nothing and works on the window that ask hands it, which has just been
    // checked to be alive. Capturing this instead would bypass that check.
    ask (*this, std::move (o), TRANS ("Sing through speakers"), 5, 520, [] (LarimonAudioProcessorEditor& w) {
        w.setSpeakerMode (true);
    });
}

void LarimonAudioProcessorEditor::confirmRemoveBlockedFrequencies()
{
    ConfirmDialog::Options o;
    o.kind = 1;
    o.icon = 41;
    o.title = TRANS ("Every blocked frequency will be removed");
    o.message = TRANS ("This includes the ones the feedback test found. Mirel keeps blocking new feedback as it "
                       "happens; run the feedback test again to block them in advance.");
    o.confirmText = TRANS ("Remove them");
    o.confirmIcon = 25;
    o.cancelText = TRANS ("Keep them");
    ask (*this, std::move (o), TRANS ("Remove blocked frequencies?"), 5, 500, [] (LarimonAudioProcessorEditor& w) {
        // Two things are cleared: the notches set on the processor, replaced by an empty set, and
        // then what the suppressor has learned. Keep both calls, since the dialog promises that
        // every blocked frequency goes.
        w.getProcessor().setFeedbackNotches (FeedbackSuppressor::SavedNotches {});
        w.getProcessor().feedbackSuppressor.requestForgetLearned();
    });
}

void LarimonAudioProcessorEditor::confirmCameraOff()
{
    ConfirmDialog::Options o;
    o.kind = 1;
    o.icon = 42;
    o.title = TRANS ("Live apps will stop getting Mirel's picture");
    o.message = TRANS ("TikTok LIVE Studio, OBS and other live apps show Mirel Camera as off. After that, Mirel uses "
                       "your webcam only while the Livestream tab is open (for the preview). **Click the Mirel Camera "
                       "button again to turn it back on.**");
    o.confirmText = TRANS ("Turn off and disconnect");
    o.confirmIcon = 25;
    o.cancelText = TRANS ("Keep it on");
    ask (*this, std::move (o), TRANS ("Turn Mirel Camera off?"), 6, 500, [] (LarimonAudioProcessorEditor& w) {
        // The live page can be null, in which case there is no camera call, but the header and
        // tabs are still repainted.
        if (auto* page = w.getLivePage())
            page->turnVirtualCameraOff();
        w.repaintHeaderAndTabs();
    });
}
