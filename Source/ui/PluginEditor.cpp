/*
 * Forms the main window: it paints the background and name, applies the current theme, draws
 * toasts over its children and asks before quitting. The look and feel is installed before
 * anything draws with it and detached before it is destroyed. A timer drives repaints while a
 * toast shows, and clicks on the window are offered to the toast. Questions go through one modal
 * member that is reused, while the audio settings open in a separate dialog window.
 */
#include "ui/PluginEditor.h"
#include "PluginProcessor.h"
#include "StandaloneHost.h"
#include "ui/AudioSettingsPanel.h"
#include "ui/ConfirmDialog.h"
#include "ui/I18n.h"
#include "ui/StudioToast.h"
#include <juce_audio_utils/juce_audio_utils.h>

LarimonAudioProcessorEditor::LarimonAudioProcessorEditor (LarimonAudioProcessor& p)
    : AudioProcessorEditor (p), processor (p)
{
    // The palette is filled in before the look and feel is installed, so components never meet it
    // with unset colours.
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
    modal.anchor = this;
    StudioToast::attachTo (this);
    startTimer (33);
    // Comes last because setting the size calls resized, which places the button set up above.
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
    // Ownership passes to the options and from there to the dialog window. launchAsync returns at
    // once, so the panel outlives this call.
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
    // Unregistered first, so that no theme change reaches an editor that is being taken apart.
    theme::removeListener (this);
    stopTimer();
    StudioToast::attachTo (nullptr);
    modal.close();
    // Detached while the member still exists; JUCE components must not keep a look and feel that
    // has been destroyed.
    setLookAndFeel (nullptr);
    removeInstalledLookAndFeel (&lookAndFeel);
}

void LarimonAudioProcessorEditor::themeChanged()
{
    lookAndFeel.applyPalette (theme::presetById (theme::instance().current.load()).palette);
    // The palette changed inside the same object, which JUCE cannot notice, so the children have
    // to be told.
    sendLookAndFeelChange();
    repaint();
    // The modal is a window of its own.
    modal.sendLookAndFeelChange();
    modal.repaint();
}

void LarimonAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (lookAndFeel.palette.windowBgTop);
    g.setColour (lookAndFeel.palette.textPrimary);
    g.setFont (juce::Font (28.0f, juce::Font::bold));
    g.drawText ("Mirel Studio", getLocalBounds(), juce::Justification::centred);
}

void LarimonAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    // Painted after the children so that a toast also covers the button.
    StudioToast::paint (g, getLocalBounds(), this);
}

void LarimonAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // The position is converted to this editor's coordinates, the ones the toast is painted in.
    if (StudioToast::handleClick (e.getEventRelativeTo (this).getPosition(), this))
        repaint();
}

void LarimonAudioProcessorEditor::timerCallback()
{
    bool showing = false;
    {
        // The lock covers only the reading of the two flags and is released before any repaint is
        // requested.
        auto& toast = StudioToast::state();
        const juce::ScopedLock sl (toast.lock);
        showing = toast.showing && toast.isOver (this);
    }
    // One more repaint after the end erases it.
    if (showing || toastWasShowing)
        repaint();
    toastWasShowing = showing && StudioToast::isActive();
}

void LarimonAudioProcessorEditor::resized()
{
    audioSettingsButton.setBounds (16, 16, 150, 30);
}

bool LarimonAudioProcessorEditor::isQuitConfirmationOpen() const
{
    // Visibility alone is not enough, since the same modal can show other content. The SafePointer
    // turns null when the question is destroyed.
    return quitQuestion != nullptr && modal.isVisible() && modal.getContent() == quitQuestion.getComponent();
}

void LarimonAudioProcessorEditor::confirmQuit (std::function<void()> onDone)
{
    if (isQuitConfirmationOpen())
    {
        modal.toFront (true);
        return;
    }

    QuitState state;
    state.recording = processor.recorder.recording.load();
    auto done = std::make_shared<std::function<void()>> (std::move (onDone));
    auto question = std::make_unique<ConfirmDialog> (
        &lookAndFeel, makeQuitConfirmOptions (state),
        [this, done] {
            // Accepting closes the modal before onDone runs, so the question is gone when quitting
            // starts. Declining only closes it, and onDone is never called.
            modal.close();
            if (*done)
                (*done)();
        },
        [this] { modal.close(); });
    // Noted before the move below, which leaves the unique_ptr empty.
    quitQuestion = question.get();
    modal.show (TRANS ("Quit Mirel Studio?"), {}, 10, std::move (question));
}
