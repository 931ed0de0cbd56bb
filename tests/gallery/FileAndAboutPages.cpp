// Gallery pages of the File menu, the factory reset question, the About page and the support
// page, each as the main window shows it.

#include "EditorPage.h"
#include "Gallery.h"
#include "support/MenuWindows.h"

#include "PluginProcessor.h"
#include "ui/main/PluginEditor.h"

namespace
{
gallery::Page withMenu (bool program)
{
    auto page = std::make_unique<gallery::EditorPage> (program);
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [raw] { raw->editor->showFileMenu(); };
    result.capture = [] { return mireltest::openMenuWindow(); };
    return result;
}

gallery::Page withModal (std::function<void (LarimonAudioProcessorEditor&)> open)
{
    auto page = std::make_unique<gallery::EditorPage> (true, true);
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [raw, open] { open (*raw->editor); };
    result.capture = [raw]() -> juce::Component* {
        auto& modal = raw->editor->getModal();
        return modal.isVisible() ? &modal : nullptr;
    };
    return result;
}
} // namespace

MIREL_GALLERY_PAGE ("main/file-menu", 920, 540) { return withMenu (true); }
// In a host the File button sits near the window's right edge: its menu reaches past the window.
MIREL_GALLERY_PAGE ("main/file-menu-plugin", 976, 540) { return withMenu (false); }
MIREL_GALLERY_PAGE ("main/factory-reset", 920, 620)
{
    return withModal ([] (LarimonAudioProcessorEditor& e) { e.confirmFactoryReset(); });
}
MIREL_GALLERY_PAGE ("main/about-page", 920, 700)
{
    return withModal ([] (LarimonAudioProcessorEditor& e) {
        e.getModal().show (TRANS ("About"), {}, 0, LarimonAudioProcessorEditor::makeAboutPage (&e), 720);
    });
}
MIREL_GALLERY_PAGE ("main/support-page", 960, 800)
{
    return withModal ([] (LarimonAudioProcessorEditor& e) { e.openSupportPage ({}); });
}
