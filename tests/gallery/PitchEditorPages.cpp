// Gallery pages of the pitch editor view: a tune in A minor with picked, edited and off-key notes,
// the reading message, a failed reading, a two-octave range in a low window, the tune after
// "Fix off-pitch notes" with its toast, and the Level menu open.

#include "Gallery.h"

#include "I18n.h"

#include "ui/StudioToast.h"

#include "support/MenuWindows.h"
#include "support/PitchViewRig.h"

namespace
{
class PitchEditorPage : public juce::Component
{
public:
    PitchEditorPage (const gallery::Context& ctx, std::function<void (mireltest::PitchViewRig&)> arrange)
        : rig (ctx.lookAndFeel), arrangement (std::move (arrange))
    {
        rig.takeLength = 21.0;
        rig.visibleSeconds = 12.0;
        rig.viewStart = 0.5;
        rig.playPosition = 3.1;
        rig.backing = &backing.thumbnail;
        addAndMakeVisible (*rig.view);
    }

    // The toast of the fix stays with this page.
    ~PitchEditorPage() override
    {
        if (! drawToast)
            return;
        auto& s = StudioToast::state();
        const juce::ScopedLock sl (s.lock);
        s.showing = false;
    }

    // The toast of the last fix, drawn fully in.
    void paintOverChildren (juce::Graphics& g) override
    {
        if (drawToast)
            StudioToast::paint (g, getLocalBounds(), this);
    }

    void resized() override
    {
        rig.view->setBounds (getLocalBounds().reduced (10));
        if (! arranged)
        {
            arranged = true;
            arrangement (rig);
        }
    }

private:
    mireltest::BackingStrip backing { 21.0 };
    mireltest::PitchViewRig rig;
    std::function<void (mireltest::PitchViewRig&)> arrangement;
    bool arranged = false;

public:
    bool drawToast = false;
    mireltest::PitchViewRig& getRig() { return rig; }
};

double fixedToastClock() { return 1.0e7; }

gallery::Page pitchPage (const gallery::Context& ctx, std::function<void (mireltest::PitchViewRig&)> arrange)
{
    return std::make_unique<PitchEditorPage> (ctx, std::move (arrange));
}

// Forty notes, two of them sung on a note outside the key.
std::vector<mireltest::RollNote> offKeyTune()
{
    auto notes = mireltest::aMinorTune (40);
    notes[2].midi = 63.1f; // D#, 10 cents high
    notes[5].midi = 66.2f; // F#
    notes[7].midi = 62.3f;
    return notes;
}

void showTune (mireltest::PitchViewRig& rig, const std::vector<mireltest::RollNote>& notes, bool tune)
{
    rig.beats = mireltest::evenBeats (0.5, 21.0);
    rig.hasBeats = true;
    rig.view->setAnalysis (mireltest::rollAnalysis (notes, 21.0), mireltest::aMinor(), "A Minor", tune);
}
} // namespace

MIREL_GALLERY_PAGE ("takes/pitch-editor", 860, 520)
{
    return pitchPage (ctx, [] (mireltest::PitchViewRig& rig) {
        auto notes = mireltest::aMinorTune (40);
        notes[6].midi = 64.3f; // 30 cents off
        rig.edit.setNoteEdit ({ 2600, 100.0f, 0.0f });
        rig.edit.setNoteEdit ({ 4100, 0.0f, 100.0f, 40.0f });
        rig.edit.setNoteTime ({ 5100, 40.0f, 1.15f });
        showTune (rig, notes, false);
        rig.view->selection = { 2600, 4100 };
        rig.view->refreshSliders();
        rig.view->setStatus (TRANS ("Playing the edited voice"), -1.0f, false);
    });
}

MIREL_GALLERY_PAGE ("takes/pitch-editor-reading", 860, 520)
{
    return pitchPage (ctx, [] (mireltest::PitchViewRig& rig) {
        rig.view->setStatus (TRANS ("Reading the pitch of the dry voice..."), 0.3f, false);
    });
}

MIREL_GALLERY_PAGE ("takes/pitch-editor-error", 860, 520)
{
    return pitchPage (ctx, [] (mireltest::PitchViewRig& rig) {
        rig.view->setStatus (TRANS ("Can't read the pitch of this take"), -1.0f, true);
    });
}

// The view at the take editor's smallest Vietnamese size (710 x 260).
MIREL_GALLERY_PAGE ("takes/pitch-editor-tight-rows", 730, 280)
{
    return pitchPage (ctx, [] (mireltest::PitchViewRig& rig) {
        auto notes = mireltest::aMinorTune (24);
        notes[3].midi = 52.0f;
        notes[9].midi = 76.0f;
        showTune (rig, notes, true);
        rig.view->setStatus (TRANS ("Playing the edited voice"), -1.0f, false);
        rig.view->level = 2;
    });
}

MIREL_GALLERY_PAGE ("takes/pitch-editor-fixed", 860, 520)
{
    StudioToast::setClock (&fixedToastClock);
    auto page = std::make_unique<PitchEditorPage> (ctx, [] (mireltest::PitchViewRig& rig) {
        showTune (rig, offKeyTune(), true);
        rig.view->level = 2;
        rig.view->fixOffPitchNotes();
        auto& s = StudioToast::state();
        const juce::ScopedLock sl (s.lock);
        s.current.startMs = StudioToast::nowMs() - 1000;
    });
    page->drawToast = true;
    return page;
}

MIREL_GALLERY_PAGE ("takes/pitch-editor-level-menu", 860, 520)
{
    auto page = std::make_unique<PitchEditorPage> (ctx, [] (mireltest::PitchViewRig& rig) { showTune (rig, offKeyTune(), false); });
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [raw] { raw->getRig().view->showLevelMenu(); };
    result.capture = [] { return mireltest::openMenuWindow(); };
    return result;
}
