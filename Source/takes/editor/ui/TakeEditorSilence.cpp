// Silencing the selection and the noise clean-up between the phrases.

#include "takes/editor/ui/TakeEditor.h"

#include "GlobalHotkeys.h"
#include "I18n.h"
#include "takes/editor/TakeEditGestures.h"
#include "ui/StudioToast.h"

namespace
{
constexpr float noiseThresholdDb = -42.0f;
constexpr double shortestNoiseSeconds = 0.4;

juce::String silenceLimitMessage()
{
    return TRANS ("This take already has %n% silenced stretches. Join some of them first.")
        .replace ("%n%", juce::String ((int) TakeEdit::maxSilences));
}
} // namespace

void TakeEditor::toggleSilence()
{
    if (! timeView.hasSelection() || takeAudio == nullptr)
        return;
    const double a = timeView.selectionStart, b = timeView.selectionEnd;
    if (edit().isSilenced (a, b))
    {
        unsilenceSelection();
        return;
    }
    if (edit().silences.size() >= TakeEdit::maxSilences)
    {
        StudioToast::show (StudioToast::headsUp, TRANS ("Silence"), silenceLimitMessage(), 4000, this);
        return;
    }
    pushUndo();
    edit().addSilence (a, b);
    editsChanged();
    if (! takeFiles.hasLines() && ! mixOnlyNoticeShown)
    {
        mixOnlyNoticeShown = true;
        StudioToast::show (StudioToast::notice, TRANS ("Silence the mix"),
                           TRANS ("This take has only the Mix, so the music is silenced there too. Record with a Vocal track (Audio Rec mode 2 or 4) to silence the voice alone."),
                           6000, this);
    }
}

void TakeEditor::unsilenceSelection()
{
    if (! timeView.hasSelection())
        return;
    const double a = timeView.selectionStart, b = timeView.selectionEnd;
    for (const auto& span : edit().silences)
    {
        if (span.end > a && b > span.start)
        {
            pushUndo();
            edit().removeSilence (a, b);
            editsChanged();
            return;
        }
    }
}

void TakeEditor::cleanNoise()
{
    if (takeAudio == nullptr)
        return;
    const auto title = TRANS ("Clean noise");
    if (! takeFiles.hasLines())
    {
        StudioToast::show (StudioToast::notice, title,
                           TRANS ("This take has only the Mix: the music plays between the phrases, so there is no voice track to clean. Record with a Vocal track (Audio Rec mode 2 or 4)."),
                           6000, this);
        return;
    }
    const auto found = takeAudio->findNoiseStretches (edit(), noiseThresholdDb, shortestNoiseSeconds);
    auto outcome = takegestures::silenceStretches (edit(), found);
    if (! outcome.changed)
    {
        StudioToast::show (StudioToast::notice, title,
                           TRANS ("No noise found between the phrases (everything there is below -42 dBFS or already silenced)."),
                           4000, this);
        return;
    }
    pushUndo();
    edit() = std::move (outcome.result);
    editsChanged();
    // Only what went in is counted; past the limit the rest was refused, and the toast says so.
    const auto undoKey = hotkeyDisplayText (juce::KeyPress ('Z', juce::ModifierKeys::ctrlModifier, 0));
    auto message = TRANS ("Silenced %n% noise-only stretches (%s% s). Double-click one to check it, %undo% to undo.")
                       .replace ("%n%", juce::String (outcome.added))
                       .replace ("%s%", takegestures::formatSeconds (outcome.addedSeconds))
                       .replace ("%undo%", undoKey);
    if (outcome.refused > 0)
        StudioToast::show (StudioToast::headsUp, title, message + " " + silenceLimitMessage(), 6000, this);
    else
        StudioToast::show (StudioToast::done, title, message, 5000, this);
}
