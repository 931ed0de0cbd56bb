// Gallery pages of the take editor's master panel: song colour and backing music chosen with a
// status line, a failed render, a take with only its mix, the Music EQ menu open, and the panel in
// the editor's "Song colour & music" tab.

#include "Gallery.h"
#include "SungLine.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "takes/SessionRecorder.h"
#include "takes/editor/BackingRenderState.h"
#include "takes/editor/ui/MasterPanel.h"
#include "takes/editor/ui/TakeEditor.h"
#include "takes/export/MasterColour.h"

#include "support/MenuWindows.h"

namespace
{
// Stands in for the owner of the panel: each change the panel reports is handed straight back to
// it as its new settings, so the setters called by a page build on one another.
class MasterPanelPage : public juce::Component
{
public:
    MasterPanelPage (const gallery::Context& ctx, bool lines) : hasLines (lines)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        panel = std::make_unique<MasterPanel> (ctx.lookAndFeel, *processor);
        // Each callback replaces its own half of the settings and reads the other half back from
        // the panel, so a colour change keeps the music and the reverse. hasLines goes along every
        // time, because setSettings takes all three together.
        panel->onMasterChanged = [this] (const juce::var& v) { panel->setSettings (v, panel->getMusic(), hasLines); };
        panel->onMusicChanged = [this] (const juce::var& v) { panel->setSettings (panel->getMaster(), v, hasLines); };
        panel->setSettings (masterColourToVar ({ 1, 35.0f }), {}, hasLines);
        addAndMakeVisible (*panel);
    }

    ~MasterPanelPage() override
    {
        // The panel was built on the processor, so it has to go first.
        panel.reset();
        processor.reset();
    }

    void resized() override { panel->setBounds (getLocalBounds()); }
    void paint (juce::Graphics& g) override { g.fillAll (panel->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId)); }

    MasterPanel& getPanel() { return *panel; }

private:
    bool hasLines;
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<MasterPanel> panel;
};

// Runs arrange on the panel once the page is shown. With menu set, the picture is taken of the
// open menu's window, since a popup menu is a window of its own and no child of the page.
gallery::Page masterPage (const gallery::Context& ctx, bool lines, std::function<void (MasterPanel&)> arrange,
                          bool menu = false)
{
    auto page = std::make_unique<MasterPanelPage> (ctx, lines);
    // Taken before the move below, which leaves page null.
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [raw, arrange] { arrange (raw->getPanel()); };
    if (menu)
        result.capture = [] { return mireltest::openMenuWindow(); };
    return result;
}

// The editor on a take of two lines, in its master tab with the colour and music of the panel page.
class EditorTabPage : public juce::Component
{
public:
    // The take's files must be on disk before the editor is given the folder. The editor's timer
    // is then stopped, so it ticks only where a page calls timerCallback itself.
    explicit EditorTabPage (const gallery::Context& ctx)
    {
        const auto folder = getRecordingsFolder().getChildFile ("Master tab take");
        folder.createDirectory();
        // Files left by an earlier run are kept, and the seed moves on only when a file is
        // written: with both missing, the vocal gets 5 and the backing 6.
        int seed = 5;
        for (const char* line : { "Vocal (processed).wav", "Backing.wav" })
            if (! folder.getChildFile (line).existsAsFile())
                gallery::writeSungLine (folder.getChildFile (line), 12.0, seed++);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        processor->takePlayer.prepare (48000.0, 512);
        editor = std::make_unique<TakeEditor> (*processor, ctx.lookAndFeel, folder);
        editor->stopTimer();
        // A clock that stands still: the edits below never reach the pause that starts a render.
        editor->clock = [] { return 1000.0; };
        // Keeps the real mouse of the machine out of the picture.
        editor->mouseButtonHeld = [] { return false; };
        editor->setMode (TakeEditor::masterMode);
        addAndMakeVisible (*editor);
    }

    ~EditorTabPage() override
    {
        editor.reset();
        processor.reset();
    }

    void resized() override { editor->setBounds (getLocalBounds()); }
    TakeEditor& getEditor() { return *editor; }

private:
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<TakeEditor> editor;
};

// Warm 35 %, a profile, vocals reduced, the leveller at -18 LUFS.
void chooseMusic (MasterPanel& p)
{
    p.setMusicEqProfile ("laptop");
    // The synchronous notification runs the slider's listeners before setValue returns, so this
    // change is in place before the leveller is set. A queued one would arrive only with a later
    // message.
    p.getVocalSlider().setValue (40.0, juce::sendNotificationSync);
    p.setLeveller (2);
}
} // namespace

MIREL_GALLERY_PAGE ("takes/master-panel", 830, 500)
{
    return masterPage (ctx, true, [] (MasterPanel& p) {
        chooseMusic (p);
        // The placeholders are filled after TRANS, because the translation is looked up by the
        // exact text with %1 and %2 still in it. The last argument marks an error, so it is false
        // here and true for the failed render.
        p.setBackingStatus (TRANS ("Playing the re-rendered backing") + " ("
                                + TRANS ("song %1 LUFS, moved %2")
                                      .replace ("%1", juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) + "21.4")
                                      .replace ("%2", formatDb (3.4f))
                                + ")",
                            false);
    });
}
MIREL_GALLERY_PAGE ("takes/master-panel-render-failed", 830, 500)
{
    return masterPage (ctx, true, [] (MasterPanel& p) {
        chooseMusic (p);
        p.setPreset (4);
        // The reason is translated on its own and then put into the translated sentence.
        p.setBackingStatus (TRANS ("Can't render the backing: %error%").replace ("%error%", TRANS ("Can't write the file")), true);
    });
}
MIREL_GALLERY_PAGE ("takes/master-panel-mix-only", 830, 500)
{
    // The false reaches setSettings as hasLines, here and after every later change. No music is
    // chosen on this page.
    return masterPage (ctx, false, [] (MasterPanel& p) { p.setPreset (0); });
}
MIREL_GALLERY_PAGE ("takes/master-panel-eq-menu", 830, 800)
{
    return masterPage (ctx, true, [] (MasterPanel& p) {
        chooseMusic (p);
        p.openMusicEqMenu();
    }, true);
}
MIREL_GALLERY_PAGE ("takes/editor-master-tab", 860, 728)
{
    auto page = std::make_unique<EditorTabPage> (ctx);
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [raw] {
        auto& e = raw->getEditor();
        // Waits for the load at most 150 times 20 ms, about 3 seconds, and stops early when the
        // editor is loaded or shows a status text. The edits below come after this, on the loaded
        // take.
        for (int i = 0; i < 150 && ! e.isLoaded() && e.getStatusText().isEmpty(); ++i)
            gallery::runMessageLoopFor (20);
        auto& p = *e.getMasterPanel();
        p.setPreset (1);
        // Sets the same 35 that the panel page starts with, this time through the slider, as the
        // editor holds the settings here.
        p.getAmountSlider().setValue (35.0, juce::sendNotificationSync);
        chooseMusic (p);
        // A tick before the pause: the line says a render is to come.
        e.timerCallback();
        e.repaint();
    };
    return result;
}
