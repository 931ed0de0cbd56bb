// Gallery pages of the main window: the Sing & Record page at its narrowest, default and widest
// sizes, in the program and in the plug-in.

#include "Gallery.h"
#include "support/MenuWindows.h"

#include "PluginProcessor.h"
#include "ui/main/PluginEditor.h"
#include "ui/main/MainWindowFunctions.h"
#include "services/UpdateManager.h"
#include "karaoke/ui/KaraokeWindow.h"
#include "quick/ui/QuickControlsPanel.h"
#include "sfx/ui/SoundEffectsWindow.h"

namespace
{
// Owns a processor and its editor, which fills the page.
class MainWindowPage : public juce::Component
{
public:
    MainWindowPage (bool program, int width, std::function<void (LarimonAudioProcessor&, LarimonAudioProcessorEditor&)> setUp = {})
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        editor = std::make_unique<LarimonAudioProcessorEditor> (*processor,
                                                                LarimonAudioProcessorEditor::Context { program, false });
        editor->setWelcomePendingForTesting (false); // the prompt card has pages of its own
        editor->refreshPrompt();
        editor->setSize (width, editor->getHeight());
        if (setUp)
            setUp (*processor, *editor);
        addAndMakeVisible (*editor);
    }

    ~MainWindowPage() override
    {
        editor.reset();
        processor.reset();
    }

    void resized() override
    {
        editor->setBounds (centred ? (getWidth() - editor->getWidth()) / 2 : 0, 0, editor->getWidth(), editor->getHeight());
    }

    LarimonAudioProcessorEditor& getEditor() { return *editor; }

    // The editor in the middle of the page, so that a window centred on it and wider than it fits.
    bool centred = false;

private:
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<LarimonAudioProcessorEditor> editor;
};
} // namespace

MIREL_GALLERY_PAGE ("main/sing-760", 760, 476) { return std::make_unique<MainWindowPage> (true, 760); }
MIREL_GALLERY_PAGE ("main/sing-920", 920, 476) { return std::make_unique<MainWindowPage> (true, 920); }
MIREL_GALLERY_PAGE ("main/sing-1440", 1440, 476) { return std::make_unique<MainWindowPage> (true, 1440); }
MIREL_GALLERY_PAGE ("main/sing-plugin-760", 760, 476) { return std::make_unique<MainWindowPage> (false, 760); }
MIREL_GALLERY_PAGE ("main/sing-plugin-920", 920, 476) { return std::make_unique<MainWindowPage> (false, 920); }
MIREL_GALLERY_PAGE ("main/sing-plugin-1440", 1440, 476) { return std::make_unique<MainWindowPage> (false, 1440); }

// Recording with the AI key listening, three unread notifications, a limiter at work and live meters.
MIREL_GALLERY_PAGE ("main/sing-920-busy", 920, 476)
{
    return std::make_unique<MainWindowPage> (true, 920, [] (LarimonAudioProcessor& p, LarimonAudioProcessorEditor& e) {
        static_cast<juce::Timer&> (p).stopTimer();   // its AI Key step would change the key at a random moment
        p.recorder.recording.store (true);
        p.meters.micMeter.store (0.7f);
        p.meters.outputMeterLeft.store (0.95f);
        p.meters.outputMeterRight.store (0.85f);
        p.meters.limiterGain.store (4.2f);
        p.meters.pitchHz.store (220.0f);
        e.paintInputs().unreadNotifications = 3;
        e.paintInputs().clock = [] { return 12000.25; };
        e.paintInputs().voiceRowPage = 1;
        e.setAiKey (true);
        e.resized();
    });
}

MIREL_GALLERY_PAGE ("main/theme-menu", 920, 520)
{
    auto page = std::make_unique<MainWindowPage> (true, 920);
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [raw] { raw->getEditor().showThemeMenu(); };
    result.capture = [] { return mireltest::openMenuWindow(); };
    return result;
}

// The version chip's and the bell's popovers opened from the header, and the assistant panel
// docked beside a widened window or over the content of one that cannot widen: all opened once shown.
namespace
{
gallery::Page shownThen (int width, std::function<void (LarimonAudioProcessorEditor&)> action)
{
    auto page = std::make_unique<MainWindowPage> (true, width);
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [raw, action] { action (raw->getEditor()); };
    return result;
}
} // namespace

// The popover opens only when the check found a newer version: its release as the server gives it.
MIREL_GALLERY_PAGE ("main/update-popover", 920, 476)
{
    const bool english = ctx.english;
    auto page = std::make_unique<MainWindowPage> (true, 920, [english] (LarimonAudioProcessor& p, LarimonAudioProcessorEditor& e) {
        auto* manifest = new juce::DynamicObject();
        manifest->setProperty ("latest_version", "9.4.0");
        manifest->setProperty ("published_date", "2026-03-01");
        manifest->setProperty ("release_notes",
                               juce::String::fromUTF8 (english ? "- Faster start on older computers\n- A clearer tuner display\n"
                                                                 "- No crash when the microphone is unplugged"
                                                               : "- Kh\xe1\xbb\x9fi \xc4\x91\xe1\xbb\x99ng nhanh h\xc6\xa1n tr\xc3\xaan m\xc3\xa1y c\xc5\xa9\n- Tune d\xe1\xbb\x85 xem h\xc6\xa1n\n- Kh\xc3\xb4ng c\xc3\xb2n v\xc4\x83ng khi r\xc3\xbat micro"));
        mainwindow::updateManager (p)->applyManifest (juce::var (manifest), false);
        e.syncNotifications();
    });
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [raw] { raw->getEditor().toggleUpdatePopover(); };
    return result;
}
MIREL_GALLERY_PAGE ("main/notifications-popover", 920, 476)
{
    return shownThen (920, [] (LarimonAudioProcessorEditor& e) { e.toggleNotificationPanel(); });
}
MIREL_GALLERY_PAGE ("main/assistant-docked", 1280, 476)
{
    return shownThen (920, [] (LarimonAudioProcessorEditor& e) {
        e.pagesState().userAreaOverride = [] (juce::Rectangle<int>) { return juce::Rectangle<int> (-20000, -20000, 40000, 40000); };
        e.showAssistantPanel (true);
    });
}
MIREL_GALLERY_PAGE ("main/assistant-over-content", 920, 476)
{
    return shownThen (920, [] (LarimonAudioProcessorEditor& e) {
        e.pagesState().userAreaOverride = [] (juce::Rectangle<int> window) { return window.withWidth (window.getWidth() + 10); };
        e.showAssistantPanel (true);
    });
}

// What the main window's clicks open: the key and scale menu, the windows in their frames and the
// quick-controls panel placed with its knob card open.
namespace
{
gallery::Page openedThen (std::function<void (LarimonAudioProcessorEditor&)> action,
                          std::function<juce::Component* (LarimonAudioProcessorEditor&)> window)
{
    auto page = std::make_unique<MainWindowPage> (true, 920);
    page->centred = true;
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [raw, action] { action (raw->getEditor()); };
    result.capture = [raw, window]() -> juce::Component* {
        auto* c = window (raw->getEditor());
        return c != nullptr && c->isVisible() ? c : nullptr;
    };
    return result;
}

juce::Component* modalOf (LarimonAudioProcessorEditor& e) { return &e.getModal(); }
} // namespace

MIREL_GALLERY_PAGE ("main/key-scale-menu", 920, 640)
{
    auto page = std::make_unique<MainWindowPage> (true, 920);
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [raw] { raw->getEditor().showKeyScaleMenu(); };
    result.capture = [] { return mireltest::openMenuWindow(); };
    return result;
}
MIREL_GALLERY_PAGE ("main/opened-eq", 1000, 820)
{
    return openedThen ([] (LarimonAudioProcessorEditor& e) { e.openEqWindow (2); }, modalOf);
}
MIREL_GALLERY_PAGE ("main/opened-tune", 1000, 820)
{
    return openedThen ([] (LarimonAudioProcessorEditor& e) { e.openTunePage(); }, modalOf);
}
MIREL_GALLERY_PAGE ("main/opened-community", 1000, 870)
{
    return openedThen ([] (LarimonAudioProcessorEditor& e) { e.openCommunityPage (0); }, modalOf);
}
MIREL_GALLERY_PAGE ("main/opened-pk-effects", 1000, 520)
{
    return openedThen ([] (LarimonAudioProcessorEditor& e) { e.togglePkEffectsWindow(); },
                       [] (LarimonAudioProcessorEditor& e) -> juce::Component* { return e.getSoundEffectsWindow(); });
}
MIREL_GALLERY_PAGE ("main/opened-karaoke", 1240, 760)
{
    // The window at its real size within the work area covers the page.
    return openedThen (
        [] (LarimonAudioProcessorEditor& e) {
            e.openKaraokeWindow();
            if (auto* k = e.getKaraokeWindow())
                k->setTopLeftPosition (e.getTopLevelComponent()->getScreenPosition());
        },
                       [] (LarimonAudioProcessorEditor& e) -> juce::Component* { return e.getKaraokeWindow(); });
}
MIREL_GALLERY_PAGE ("main/quick-controls-open", 920, 520)
{
    return std::make_unique<MainWindowPage> (true, 920, [] (LarimonAudioProcessor&, LarimonAudioProcessorEditor& e) {
        if (auto* panel = e.getQuickControlsPanel())
            panel->setExpanded (true);
        e.refreshKnobStates();
        e.resized();
    });
}
