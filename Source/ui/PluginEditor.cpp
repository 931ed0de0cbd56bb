#include "ui/PluginEditor.h"
#include "PluginProcessor.h"
#include "StandaloneHost.h"
#include "ui/AudioSettingsPanel.h"
#include "ui/I18n.h"
#include <juce_audio_utils/juce_audio_utils.h>

class LarimonAudioProcessorEditor::QuitDialog : public juce::Component
{
public:
    QuitDialog (std::function<void()> quit, std::function<void()> stay)
        : onQuit (std::move (quit)), onStay (std::move (stay))
    {
        quitButton.setButtonText (TRANS ("Quit"));
        stayButton.setButtonText (TRANS ("Stay"));
        quitButton.onClick = [this] { auto f = onQuit; f(); };
        stayButton.onClick = [this] { auto f = onStay; f(); };
        addAndMakeVisible (quitButton);
        addAndMakeVisible (stayButton);
        setWantsKeyboardFocus (true);
    }

    void paint (juce::Graphics& g) override
    {
        ThemePalette palette;
        makeDarkFactoryPalette (palette);
        if (auto* lf = dynamic_cast<ModernLookAndFeel*> (&getLookAndFeel()))
            palette = lf->palette;
        g.fillAll (juce::Colours::black.withAlpha (0.55f));
        g.setColour (palette.cardBgTop);
        g.fillRoundedRectangle (card().toFloat(), 14.0f);
        g.setColour (palette.textPrimary);
        g.setFont (juce::Font (20.0f, juce::Font::bold));
        g.drawText (TRANS ("Quit Mirel Studio?"), card().removeFromTop (80), juce::Justification::centred);
    }

    void resized() override
    {
        auto row = card().removeFromBottom (64).reduced (24, 14);
        stayButton.setBounds (row.removeFromRight (110));
        row.removeFromRight (12);
        quitButton.setBounds (row.removeFromRight (110));
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key == juce::KeyPress::escapeKey)
        {
            auto f = onStay;
            f();
            return true;
        }
        return false;
    }

private:
    juce::Rectangle<int> card() const { return getLocalBounds().withSizeKeepingCentre (360, 160); }

    std::function<void()> onQuit, onStay;
    juce::TextButton quitButton, stayButton;
};

LarimonAudioProcessorEditor::LarimonAudioProcessorEditor (LarimonAudioProcessor& p)
    : AudioProcessorEditor (p)
{
    lookAndFeel.applyPalette (theme::presetById (theme::ensureLoaded().current.load()).palette);
    installDefaultLookAndFeel (&lookAndFeel);
    setLookAndFeel (&lookAndFeel);
    theme::addListener (this);

    setResizable (true, true);
    setResizeLimits (760, 500, 4000, 3000);

    // Only the program has its own devices; in a host the host chooses them.
    if (standaloneDeviceManager() != nullptr)
    {
        audioSettingsButton.setButtonText (TRANS ("Audio settings"));
        audioSettingsButton.onClick = [this] { showAudioSettings(); };
        addAndMakeVisible (audioSettingsButton);
    }
    setSize (1100, 720);
}

void LarimonAudioProcessorEditor::showAudioSettings()
{
    auto* devices = standaloneDeviceManager();
    if (devices == nullptr)
        return;
    auto selector = std::make_unique<AudioSettingsPanel> (*devices);
    selector->setSize (520, 452);
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (selector.release());
    options.dialogTitle = TRANS ("Audio settings");
    options.dialogBackgroundColour = lookAndFeel.palette.sectionBg;
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.launchAsync();
}

LarimonAudioProcessorEditor::~LarimonAudioProcessorEditor()
{
    theme::removeListener (this);
    quitDialog.reset();
    setLookAndFeel (nullptr);
    removeInstalledLookAndFeel (&lookAndFeel);
}

void LarimonAudioProcessorEditor::themeChanged()
{
    lookAndFeel.applyPalette (theme::presetById (theme::instance().current.load()).palette);
    sendLookAndFeelChange();
    repaint();
}

void LarimonAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (lookAndFeel.palette.windowBgTop);
    g.setColour (lookAndFeel.palette.textPrimary);
    g.setFont (juce::Font (28.0f, juce::Font::bold));
    g.drawText ("Mirel Studio", getLocalBounds(), juce::Justification::centred);
}

void LarimonAudioProcessorEditor::resized()
{
    audioSettingsButton.setBounds (16, 16, 150, 30);
    if (quitDialog != nullptr)
        quitDialog->setBounds (getLocalBounds());
}

void LarimonAudioProcessorEditor::confirmQuit (std::function<void()> onDone)
{
    if (quitDialog != nullptr)
    {
        quitDialog->toFront (true);
        return;
    }

    auto done = std::make_shared<std::function<void()>> (std::move (onDone));
    quitDialog = std::make_unique<QuitDialog> (
        [this, done] {
            closeQuitDialog();
            if (*done)
                (*done)();
        },
        [this] { closeQuitDialog(); });
    addAndMakeVisible (*quitDialog);
    quitDialog->setBounds (getLocalBounds());
    quitDialog->toFront (true);
}

void LarimonAudioProcessorEditor::closeQuitDialog()
{
    // The dialog is deleted after its button callback has returned.
    if (auto* d = quitDialog.release())
    {
        d->setVisible (false);
        juce::MessageManager::callAsync ([d] { delete d; });
    }
}
