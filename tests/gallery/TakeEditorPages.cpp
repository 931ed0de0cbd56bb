// Gallery pages of the take editor: a take with only its mix, one with voice and music apart,
// a folder without audio, and the pitch and voice modes with their status lines.

#include "Gallery.h"
#include "SungLine.h"

#include "PluginProcessor.h"
#include "takes/SessionRecorder.h"
#include "takes/editor/ui/TakeEditor.h"
#include "takes/export/LameLibrary.h"

#include "support/MenuWindows.h"
#include "support/SyntheticMouse.h"

namespace
{
// Writes only the lines that are not there yet, so pages naming the same folder share its files.
// In a new folder the seeds run 3, 4, 5 and so on, which makes the lines differ from each other
// but look the same on each run.
juce::File fixtureTake (const char* name, juce::StringArray lines)
{
    const auto folder = getRecordingsFolder().getChildFile (juce::String::fromUTF8 (name));
    folder.createDirectory();
    int seed = 3;
    for (const auto& l : lines)
        if (! folder.getChildFile (l).existsAsFile())
            gallery::writeSungLine (folder.getChildFile (l), 12.0, seed++);
    return folder;
}

class EditorPage : public juce::Component
{
public:
    // The arrangement is only stored here, because the take is not loaded until afterShown() has
    // waited for it.
    EditorPage (const gallery::Context& ctx, const juce::File& take, std::function<void (TakeEditor&)> arrange = {})
        : arrangement (std::move (arrange))
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        // No host prepares the processor on this page, so the take player is given its rate and
        // block size directly.
        processor->takePlayer.prepare (48000.0, 512);
        editor = std::make_unique<TakeEditor> (*processor, ctx.lookAndFeel, take);
        // Without its timer the editor stands still, so whatever a tick would refresh has to be
        // called by hand, as showMode() does.
        editor->stopTimer();
        addAndMakeVisible (*editor);
    }

    ~EditorPage() override
    {
        // The editor holds a reference to the processor and so has to go first.
        editor.reset();
        processor.reset();
    }

    // The editor's height when the page leaves room below it for a menu; 0 fills the page.
    int editorHeight = 0;
    void resized() override { editor->setBounds (getLocalBounds().withHeight (editorHeight > 0 ? editorHeight : getHeight())); }

    // The preview's load job has posted its result, and the view shows a part with a selection.
    void afterShown()
    {
        // Ends when the take is loaded or when a status text appears, which is how a failed load
        // shows itself. Otherwise it gives up after 150 turns of 20 ms, three seconds.
        for (int i = 0; i < 150 && ! editor->isLoaded() && editor->getStatusText().isEmpty(); ++i)
            gallery::runMessageLoopFor (20);
        // A take without audio has no length, so the trim, the selection and the arrangement are
        // left out.
        if (editor->takeLength() > 0.0)
        {
            // On a fixture of 12 seconds this keeps 0.8 to 10.8 s and selects 4.2 to 6.1 s, the
            // times the arrangements build on.
            editor->edit().in = 0.8;
            editor->edit().out = editor->takeLength() - 1.2;
            editor->setSelection (4.2, 6.1);
            // Lays the editor out again now that the take is known. The arrangement comes after
            // it, so it can read the final layout and replace the selection.
            editor->resized();
            if (arrangement)
                arrangement (*editor);
        }
        editor->repaint();
    }

private:
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<TakeEditor> editor;
    std::function<void (TakeEditor&)> arrangement;
};

gallery::Page editorPage (const gallery::Context& ctx, const juce::File& take, std::function<void (TakeEditor&)> arrange = {},
                          bool withMenu = false)
{
    auto page = std::make_unique<EditorPage> (ctx, take, std::move (arrange));
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [raw] { raw->afterShown(); };
    if (withMenu)
    {
        // Set before the page gets its size. On a page 780 high this leaves 222 pixels below the
        // editor for the menu.
        raw->editorHeight = 558;
        result.capture = [] { return mireltest::openMenuWindow(); };
    }
    return result;
}

// The editor as it shows while the preview's first read is under way, at 40 %: made once the page
// shows and pictured before the read's result is handed over (which then finds no editor).
class ReadingPage : public juce::Component
{
public:
    // Only keeps what is needed; the editor itself is made and destroyed within afterShown().
    ReadingPage (const gallery::Context& ctx, const juce::File& take) : lookAndFeel (ctx.lookAndFeel), folder (take) {}

    // Draws a short-lived editor into an image, which paint() then shows, since the state of
    // reading would be gone once the message loop ran again.
    void afterShown()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        auto processor = std::make_unique<LarimonAudioProcessor>();
        processor->takePlayer.prepare (48000.0, 512);
        auto editor = std::make_unique<TakeEditor> (*processor, lookAndFeel, folder);
        editor->stopTimer();
        addAndMakeVisible (*editor);
        editor->setBounds (getLocalBounds());
        // The read is the first job of the editor's one-thread queue: it has ended once this one runs.
        auto ended = std::make_shared<std::atomic<bool>> (false);
        // The flag is shared because the job may still run after this function has given up
        // waiting for it.
        editor->jobQueue().post ([ended] (mirel::platform::JobQueue::Control&) { ended->store (true); });
        // Sleeps instead of turning the message loop: the read's result stays undelivered, and the
        // editor goes on showing that it is reading. The limit is ten seconds.
        for (int i = 0; i < 1000 && ! ended->load(); ++i)
            juce::Thread::sleep (10);
        juce::Thread::sleep (300); // the waveforms' own reading
        // Reading shows its progress through the export's value, so this is set last to give a
        // fixed 40 %.
        editor->exportProgress().store (0.4f);
        picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        // Destroyed before control returns to the message loop, and ahead of the processor it
        // refers to.
        editor.reset();
        processor.reset();
        repaint();
    }

    // Until afterShown() has run the image is null, which JUCE draws as nothing.
    void paint (juce::Graphics& g) override { g.drawImageAt (picture, 0, 0); }

private:
    ModernLookAndFeel& lookAndFeel;
    juce::File folder;
    juce::Image picture;
};

// The order decides the seeds in a new folder: the mix gets 3 and the dry vocal 6.
const juce::StringArray apartLines { "Mix.wav", "Vocal (processed).wav", "Backing.wav", "Vocal (dry).wav" };

// Silences, fades and a line gain on the take of two lines.
void shapeTake (TakeEditor& e)
{
    // Both silences lie within the kept 0.8 to 10.8 s and clear of the default selection from 4.2
    // to 6.1 s, so that selection counts as outside a silence.
    e.edit().addSilence (1.2, 2.6);
    e.edit().addSilence (8.0, 8.3);
    e.edit().fadeIn = 1.5;
    e.edit().fadeOut = 2.0;
    e.edit().lineGainDb[1] = -4.5f;
    // The gain was written straight into the edit, so the sliders have to be brought in line with
    // it.
    e.syncLineGainSliders();
}

void hoverAt (TakeEditor& e, int x)
{
    // The x is in the editor's own coordinates, so callers add the content's left or right edge
    // themselves; the height is the middle of the content.
    e.mouseMove (mireltest::mouseEventAt (e, (float) x, (float) e.getLayout().content.getCentreY()));
}

// The mode shown once its pitch reading has ended, with the status line of a tick.
void showMode (TakeEditor& e, int mode)
{
    // Switching the mode comes first, as the wait is for the reading it needs. That wait is
    // limited to 1500 turns of 20 ms, 30 seconds, and the last call stands in for the stopped
    // timer.
    e.setMode (mode);
    for (int i = 0; i < 1500 && e.isPitchReading(); ++i)
        gallery::runMessageLoopFor (20);
    e.updateVoiceRender();
}
} // namespace

MIREL_GALLERY_PAGE ("takes/editor-wave-mix", 860, 464)
{
    return editorPage (ctx, fixtureTake ("Take 2026-03-14 20-30-00", { "Mix.wav" }));
}
MIREL_GALLERY_PAGE ("takes/editor-wave-lines", 860, 558)
{
    // The same folder and files as the pages that use apartLines.
    return editorPage (ctx, fixtureTake ("Trống Cơm (live)", { "Mix.wav", "Vocal (processed).wav", "Backing.wav", "Vocal (dry).wav" }));
}
MIREL_GALLERY_PAGE ("takes/editor-reading", 860, 558)
{
    auto page = std::make_unique<ReadingPage> (ctx, fixtureTake ("Trống Cơm (live)", apartLines));
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [raw] { raw->afterShown(); };
    return result;
}
MIREL_GALLERY_PAGE ("takes/editor-load-error", 860, 464)
{
    const auto take = getRecordingsFolder().getChildFile ("Take 2026-03-15 21-10-00");
    take.createDirectory();
    // A text under a sound file's name makes the load fail. The wait in afterShown() then ends on
    // the status text, and the length stays zero.
    take.getChildFile ("Mix.wav").replaceWithText ("not a sound file");
    return editorPage (ctx, take);
}
MIREL_GALLERY_PAGE ("takes/editor-empty-folder", 860, 420)
{
    // With no lines the folder is made but nothing is written into it.
    return editorPage (ctx, fixtureTake ("Empty take", {}));
}
MIREL_GALLERY_PAGE ("takes/editor-selection-outside-silence", 860, 558)
{
    return editorPage (ctx, fixtureTake ("Trống Cơm (live)", apartLines), [] (TakeEditor& e) { shapeTake (e); });
}
MIREL_GALLERY_PAGE ("takes/editor-selection-inside-silence", 860, 558)
{
    return editorPage (ctx, fixtureTake ("Trống Cơm (live)", apartLines), [] (TakeEditor& e) {
        shapeTake (e);
        // Replaces the default selection with exactly the first silence that shapeTake() adds.
        e.setSelection (1.2, 2.6);
    });
}
MIREL_GALLERY_PAGE ("takes/editor-mix-only-silence", 860, 464)
{
    return editorPage (ctx, fixtureTake ("Take 2026-03-14 20-30-00", { "Mix.wav" }), [] (TakeEditor& e) {
        e.edit().addSilence (7.0, 7.4);
        e.setSelection (2.0, 3.5);
    });
}
MIREL_GALLERY_PAGE ("takes/editor-muted-line", 860, 558)
{
    return editorPage (ctx, fixtureTake ("Trống Cơm (live)", apartLines), [] (TakeEditor& e) {
        shapeTake (e);
        e.edit().lineMuted[0] = true;
        // Clears the selection set before the arrangement, so the hover is shown alone.
        e.clearSelection();
        hoverAt (e, e.getLayout().content.getX() + 200);
    });
}
MIREL_GALLERY_PAGE ("takes/editor-zoomed-hover-right", 860, 558)
{
    return editorPage (ctx, fixtureTake ("Trống Cơm (live)", apartLines), [] (TakeEditor& e) {
        shapeTake (e);
        e.setView (3.0, 4.0);
        e.setSelection (4.2, 4.9);
        // Hovers 20 pixels short of the right edge, where anything drawn beside the pointer has
        // the least room.
        hoverAt (e, e.getLayout().content.getRight() - 20);
    });
}
MIREL_GALLERY_PAGE ("takes/editor-pitch-mix", 860, 698)
{
    return editorPage (ctx, fixtureTake ("Take 2026-03-14 20-30-00", { "Mix.wav" }),
                       [] (TakeEditor& e) { showMode (e, TakeEditor::pitchMode); });
}
MIREL_GALLERY_PAGE ("takes/editor-pitch-read", 860, 698)
{
    return editorPage (ctx, fixtureTake ("Trống Cơm (live)", apartLines), [] (TakeEditor& e) { showMode (e, TakeEditor::pitchMode); });
}
MIREL_GALLERY_PAGE ("takes/editor-voice-status", 860, 824)
{
    return editorPage (ctx, fixtureTake ("Trống Cơm (live)", apartLines), [] (TakeEditor& e) { showMode (e, TakeEditor::voiceMode); });
}
// The height a modal gives the editor on a 1280 x 800 screen at the 112 % text size: the
// transport and the export row stay in view, the Voice and Song colour panels scroll.
void showModeAt1280By800 (TakeEditor& e, int mode)
{
    // The mode is shown first and the size fixed afterwards. The pages using this are also 820 by
    // 544, so the editor fills them.
    showMode (e, mode);
    e.setBounds (0, 0, 820, 544);
}

MIREL_GALLERY_PAGE ("takes/editor-pitch-1280x800", 820, 544)
{
    return editorPage (ctx, fixtureTake ("Trống Cơm (live)", apartLines), [] (TakeEditor& e) { showModeAt1280By800 (e, TakeEditor::pitchMode); });
}

MIREL_GALLERY_PAGE ("takes/editor-voice-1280x800", 820, 544)
{
    return editorPage (ctx, fixtureTake ("Trống Cơm (live)", apartLines), [] (TakeEditor& e) { showModeAt1280By800 (e, TakeEditor::voiceMode); });
}

MIREL_GALLERY_PAGE ("takes/editor-master-1280x800", 820, 544)
{
    return editorPage (ctx, fixtureTake ("Trống Cơm (live)", apartLines), [] (TakeEditor& e) { showModeAt1280By800 (e, TakeEditor::masterMode); });
}

MIREL_GALLERY_PAGE ("takes/editor-export-idle", 860, 558)
{
    return editorPage (ctx, fixtureTake ("Trống Cơm (live)", apartLines), [] (TakeEditor& e) {
        shapeTake (e);
        e.clearSelection();
        // Hovers the export area while no export runs.
        e.mouseMove (mireltest::mouseEventAt (e, e.getLayout().exportArea.getCentre().toFloat()));
    });
}
MIREL_GALLERY_PAGE ("takes/editor-exporting", 860, 558)
{
    return editorPage (ctx, fixtureTake ("Trống Cơm (live)", apartLines), [] (TakeEditor& e) {
        shapeTake (e);
        e.clearSelection();
        // The flag and the progress are set by hand; no export job is started.
        e.exporting = true;
        e.exportProgress().store (0.4f);
    });
}
MIREL_GALLERY_PAGE ("takes/editor-export-no-mp3-menu", 860, 780)
{
    return editorPage (
        ctx, fixtureTake ("Trống Cơm (live)", apartLines),
        [] (TakeEditor& e) {
            // Static because the editor keeps the pointer after this function has returned.
            static const LameApi none;
            e.mp3Encoder = &none;
            e.exportFormat = 2;
            e.clearSelection();
            e.edit().normalize = false;
            e.showFormatMenu();
        },
        true);
}
MIREL_GALLERY_PAGE ("takes/editor-loudness-menu", 860, 660)
{
    return editorPage (
        ctx, fixtureTake ("Trống Cơm (live)", apartLines),
        [] (TakeEditor& e) {
            e.clearSelection();
            // Set before the menu opens, so the menu is built with this target in place.
            e.edit().targetLufs = -14.0f;
            e.showLoudnessMenu();
        },
        true);
}

namespace
{
// Takes of one song in a folder of their own (the recordings folder holds other songs' takes), made
// a day apart; the first is the one edited.
juce::File songTakes (const char* folderName, std::initializer_list<const char*> names)
{
    // The folder lies in the user's home, apart from the recordings folder that fixtureTake()
    // uses.
    const auto parent = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (folderName);
    juce::File first;
    int day = 0;
    for (const auto* name : names)
    {
        const auto folder = parent.getChildFile (juce::String::fromUTF8 (name));
        folder.createDirectory();
        // A new take's four lines get seeds from 5 on, the next take's from 6 on, so the takes
        // differ from one another.
        int seed = 5 + day;
        for (const auto& l : apartLines)
            if (! folder.getChildFile (l).existsAsFile())
                gallery::writeSungLine (folder.getChildFile (l), 12.0, seed++);
        // Set after the lines are written, since adding files changes a folder's time. juce::Time
        // counts months from 0, so 2 is March, and the takes fall on the 14th, 13th, 12th and
        // 11th.
        folder.setLastModificationTime (juce::Time (2026, 2, 14 - day++, 20, 30, 0, 0, true));
        if (first == juce::File())
            first = folder;
    }
    return first;
}

gallery::Page otherTakesMenuPage (const gallery::Context& ctx, const juce::File& take, bool withComp)
{
    auto page = editorPage (ctx, take, [withComp] (TakeEditor& e) {
        if (withComp)
        {
            // One patch from 5.0 to 5.6 s, naming the second take as its source. The sound file is
            // only named here, not made.
            TakeEdit::Comp c;
            c.file = "comp/comp.wav";
            c.start = 5.0;
            c.end = 5.6;
            c.source = "Bèo dạt mây trôi (2)";
            e.edit().addComp (c);
        }
        e.showOtherTakesMenu();
    });
    // The capture is set here rather than through withMenu, so the editor keeps the full height of
    // the page.
    page.capture = [] { return mireltest::openMenuWindow(); };
    return page;
}
} // namespace

MIREL_GALLERY_PAGE ("takes/other-takes-menu", 860, 558)
{
    return otherTakesMenuPage (ctx, songTakes ("mirel-gallery-other-takes", { "Bèo dạt mây trôi", "Bèo dạt mây trôi (2)", "Bèo dạt mây trôi 3", "Take 2026-03-10 21-05-12" }), true);
}
MIREL_GALLERY_PAGE ("takes/other-takes-empty", 860, 558)
{
    // With a single take in its folder there is no other one for the menu to offer.
    return otherTakesMenuPage (ctx, songTakes ("mirel-gallery-one-take", { "Bèo dạt mây trôi" }), false);
}
MIREL_GALLERY_PAGE ("takes/punch-in-dialog", 860, 558)
{
    // No capture is set, so the dialog has to appear within the page itself. The folder is shared
    // with the page above.
    return editorPage (ctx, songTakes ("mirel-gallery-one-take", { "Bèo dạt mây trôi" }), [] (TakeEditor& e) { e.showPunchIn(); });
}
MIREL_GALLERY_PAGE ("takes/editor-regions", 860, 558)
{
    return editorPage (ctx, fixtureTake ("Trống Cơm (live)", apartLines), [] (TakeEditor& e) {
        // Three regions in order of time that do not overlap, all within the kept 0.8 to 10.8 s.
        // The second, 4.4 to 5.8 s, lies inside the selection from 4.2 to 6.1 s.
        e.edit().setRegion ({ 1.0, 3.2, -3.0f, 0.0f, 0.0f, 25.0f });
        e.edit().setRegion ({ 4.4, 5.8, 0.0f, 2.0f, 0.0f, 0.0f });
        e.edit().setRegion ({ 9.0, 9.5, 1.5f, -6.0f, 0.0f, 0.0f });
        // The chip's bounds are asked for only after the regions are set, as its place depends on
        // them.
        e.mouseMove (mireltest::mouseEventAt (e, e.regionChipBounds().getCentre().toFloat()));
    });
}
