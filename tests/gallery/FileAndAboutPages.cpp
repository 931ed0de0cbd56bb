// Gallery pages of the File menu, the factory reset question, the About page and the support
// page, each as the main window shows it.

#include "Gallery.h"
#include "support/MenuWindows.h"

#include "PluginProcessor.h"
#include "ui/PluginEditor.h"

namespace
{
class WindowPage : public juce::Component
{
public:
    WindowPage (bool program, bool centred) : centre (centred)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        processor->setRateAndBufferSizeDetails (48000.0, 480);
        editor = std::make_unique<LarimonAudioProcessorEditor> (*processor,
                                                                LarimonAudioProcessorEditor::Context { program, program });
        editor->setSize (920, editor->getHeight());
        addAndMakeVisible (*editor);
    }
    ~WindowPage() override
    {
        editor.reset();
        processor.reset();
    }
    // A modal is centred on the window: a centred window keeps a tall one inside the page.
    void resized() override
    {
        editor->setBounds (0, centre ? (getHeight() - editor->getHeight()) / 2 : 0, editor->getWidth(), editor->getHeight());
    }

    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<LarimonAudioProcessorEditor> editor;
    bool centre = false;
};

gallery::Page withMenu (bool program)
{
    auto page = std::make_unique<WindowPage> (program, false);
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [raw] { raw->editor->showFileMenu(); };
    result.capture = [] { return mireltest::openMenuWindow(); };
    return result;
}

gallery::Page withModal (std::function<void (LarimonAudioProcessorEditor&)> open)
{
    auto page = std::make_unique<WindowPage> (true, true);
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
MIREL_GALLERY_PAGE ("main/file-menu-plugin", 920, 540) { return withMenu (false); }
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
MIREL_GALLERY_PAGE ("main/support-page", 920, 800)
{
    return withModal ([] (LarimonAudioProcessorEditor& e) { e.openSupportPage ({}); });
}
