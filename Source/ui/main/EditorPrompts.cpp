// The prompt card about the microphone and the sound card, and the speaker guard behind it.
#include "ui/main/PluginEditor.h"

#include "AppSettings.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "audio/DeviceGuardian.h"
#include "audio/DeviceRouting.h"
#include "platform/SoundServerDeviceType.h"
#include "ui/main/EditorPaintKit.h"

namespace
{
// The list is stored under this key; another spelling would lose the outputs users have already
// marked.
constexpr const char* safeOutputsKey = "speakerSafeOutputs";

// Read every second: the program's open settings (which mirror every write) when there are
// any, else the file.
juce::StringArray readSafeOutputs()
{
    if (auto* settings = globalSettings.load())
        return mainwindow::splitSafeOutputs (settings->getValue (safeOutputsKey));
    // With neither source available the list is empty, so no output counts as marked safe.
    auto settings = openSettingsFile();
    return settings != nullptr ? mainwindow::splitSafeOutputs (settings->getValue (safeOutputsKey)) : juce::StringArray();
}
} // namespace

//==================================================================== deciding
bool LarimonAudioProcessorEditor::judgeLoudspeakers (const juce::String& output)
{
    // The sound server's watcher hears every change of its devices; without one the server is asked each time.
    int changes = -1;
    // The count stays at -1 when no sound server type is found, which turns the cache below off.
    if (auto* devices = audioDevices())
        for (auto* type : devices->getAvailableDeviceTypes())
            if (auto* server = dynamic_cast<mirel::platform::SoundServerDeviceType*> (type))
                changes = server->serverChangeCount();
    auto& v = speakerVerdict;
    // The verdict is reused while both the change count and the output name hold: a count still at
    // 7 answers from memory, 8 asks again.
    if (changes < 0 || changes != v.changes || output != v.output)
    {
        // Read first: a change heard while the server is asked is asked about again.
        v.changes = changes;
        v.output = output;
        v.speakers = routing::guessHeadphonesOrSpeakers (output);
    }
    return v.speakers;
}

// The order matters: the loudspeaker verdict feeds the guard, and the guard's state feeds the
// choice of card. The click handlers below change one of these inputs and then call this to bring
// the card up to date.
void LarimonAudioProcessorEditor::refreshPrompt()
{
    // 1.-2. loudspeakers, judged on the output the sound actually reaches
    mainwindow::SpeakerCheck check;
    check.outputName = audioDevices() != nullptr ? watch.currentOutputDeviceName : juce::String();
    check.typeName = currentDeviceTypeName;
    check.overridden = prompt.speakerWarningOverridden;
    check.speakerModeOn = isSpeakerModeOn();
    if (check.outputName.isNotEmpty())
        check.safeOutputs = readSafeOutputs();
    const bool speakers = mainwindow::loudspeakersDetected (check, [this] (const juce::String& name) {
        return judgeLoudspeakers (name);
    });
    prompt.loudspeakers = speakers;

    // 3.-4. the guard's own pause
    auto& paused = processor.micPausedForSpeakers;
    // The guard pauses the microphone only when nothing else has, and speakerGuardActive records
    // that the pause is its own. The branches below and releaseSpeakerGuardPause rely on that to
    // leave a pause set elsewhere alone.
    if (speakers && ! prompt.speakerGuardActive && ! paused.load())
    {
        paused.exchange (true);
        prompt.speakerGuardActive = true;
    }
    else if (prompt.speakerGuardActive)
    {
        if (! speakers)
        {
            paused.exchange (false);
            prompt.speakerGuardActive = false;
        }
        else if (! paused.load())
        {
            // Speaker mode let the microphone through: the guard stays off for this window.
            prompt.speakerGuardActive = false;
            // Without this the next refresh would again find loudspeakers, no guard and no pause,
            // and mute the microphone once more.
            prompt.speakerWarningOverridden = true;
        }
    }

    // 5. priority
    mainwindow::PromptFacts facts;
    facts.welcomePending = welcomePending;
    // Loudspeakers alone show no card: the guard must also hold its pause.
    facts.speakerGuardShown = speakers && prompt.speakerGuardActive;
    if (auto* g = deviceGuardian.get())
    {
        facts.silentDriver = g->silentNotice;
        facts.deviceLost = (g->state == 1 || g->state == 2) && ! g->recoveryHidden;
    }
    const int kind = mainwindow::decidePromptKind (facts);

    // 6. a new card changes the window's height
    if (kind != inputs.promptKind)
    {
        // Stored before the resize, because the card's texts and height are worked out from
        // inputs.promptKind.
        inputs.promptKind = kind;
        updateWindowSize();
        requestRepaint();
    }
}

mainwindow::PromptSubjects LarimonAudioProcessorEditor::promptSubjects() const
{
    mainwindow::PromptSubjects s;
    if (auto* g = deviceGuardian.get())
    {
        s.lostDevice = mirel::platform::SoundServerDeviceType::shownName (g->preferredDeviceName());
        s.usingComputerMic = g->usingDefaultInput;
        s.missingSinceStart = g->missingAtStart;
    }
    if (auto* devices = audioDevices())
    {
        using mirel::platform::SoundServerDeviceType;
        const auto current = devices->getCurrentAudioDeviceType();
        s.driver = SoundServerDeviceType::shownName (current);
        // Types are compared by their real names; the shown name is made for the text alone and
        // plays no part in the comparison.
        for (auto* type : devices->getAvailableDeviceTypes())
            if (type->getTypeName() != current)
                s.otherDriverTypes.add (SoundServerDeviceType::shownName (type->getTypeName()));
    }
    return s;
}

mainwindow::PromptTexts LarimonAudioProcessorEditor::promptTexts() const
{
    // Height, button texts and painting all come through here, so they agree on one wording for
    // the current kind.
    return mainwindow::promptTextsFor (inputs.promptKind, promptSubjects());
}

int LarimonAudioProcessorEditor::promptHeightForWidth (int width) const
{
    return mainwindow::promptHeightForWidth (promptTexts(), width);
}

int LarimonAudioProcessorEditor::promptCardHeight (int contentWidth) const
{
    return inputs.promptKind != 0 ? promptHeightForWidth (contentWidth) : 0;
}

juce::StringArray LarimonAudioProcessorEditor::promptButtonTexts() const
{
    const auto t = promptTexts();
    return { t.primary, t.second, t.third };
}

//==================================================================== clicks
bool LarimonAudioProcessorEditor::handlePromptClick (juce::Point<int> position)
{
    const int kind = inputs.promptKind;
    // Beyond this point the result is true even when no button was hit, so a click on the card's
    // plain area counts as handled too.
    if (kind == mainwindow::promptNone || ! layout.promptCard.contains (position))
        return false;
    const bool primary = layout.promptPrimaryButton.contains (position);
    const bool second = layout.promptSecondButton.contains (position);
    const bool third = layout.promptThirdButton.contains (position);

    switch (kind)
    {
        case mainwindow::promptWelcome:
            if (primary || second)
            {
                // Cleared before refreshPrompt, which reads it when picking the card; either
                // button ends the welcome.
                welcomePending = false;
                if (primary)
                    openAudioRouting();
                refreshPrompt();
            }
            break;
        case mainwindow::promptSpeakerGuard:
            if (third)
            {
                // Posted, so the confirmation opens after this click has been dealt with, and is
                // dropped if the window is gone by then.
                juce::MessageManager::callAsync ([self = juce::Component::SafePointer<LarimonAudioProcessorEditor> (this)] {
                    if (self != nullptr)
                        self->confirmSpeakerMode();
                });
            }
            else if (primary)
            {
                openAudioRouting();
            }
            else if (second)
            {
                // The output joins the stored list before the refresh, because refreshPrompt reads
                // that list again to judge the loudspeakers. A name already in it is not added
                // twice.
                auto names = readSafeOutputs();
                names.addIfNotAlreadyThere (watch.currentOutputDeviceName);
                setSettingsValue (safeOutputsKey, mainwindow::joinSafeOutputs (names));
                processor.micPausedForSpeakers.exchange (false);
                prompt.speakerGuardActive = false;
                refreshPrompt();
            }
            break;
        case mainwindow::promptSilentDriver:
            if (primary)
                openAudioRouting();
            else if (second && deviceGuardian != nullptr)
                deviceGuardian->acknowledgeSilentDevice();
            refreshPrompt();
            break;
        case mainwindow::promptDeviceLost:
            if (auto* g = deviceGuardian.get())
            {
                if (primary)
                {
                    g->stopRecovery();
                    openAudioRouting();
                }
                else if (second)
                {
                    g->hideRecoveryNotice();
                }
                else if (third)
                {
                    g->useDefaultInput();
                }
            }
            refreshPrompt();
            // refreshPrompt resizes when the kind changes. Here the kind can stay while the texts
            // change, for instance once the default input is used, so the layout is renewed in any
            // case.
            resized();
            requestRepaint();
            break;
        default:
            break;
    }
    return true;
}

//==================================================================== painting
void LarimonAudioProcessorEditor::paintPrompt (juce::Graphics& g)
{
    using namespace editorpaint;
    const int kind = inputs.promptKind;
    const auto card = layout.promptCard;
    if (kind == mainwindow::promptNone || ! visible (g, card))
        return;
    const auto& p = lookAndFeel->palette;
    const bool lost = kind == mainwindow::promptDeviceLost;
    const auto colour = kind == mainwindow::promptWelcome ? p.accentCyan : lost ? p.danger : p.caution;

    // Share of the signal colour mixed into the section background: 0.14 on dark, 0.18 there for a
    // lost device, 0.10 on light whatever the card.
    const float blend = p.isDark ? (lost ? 0.18f : 0.14f) : 0.10f;
    fill (g, card.toFloat(), p.sectionBg.interpolatedWith (colour, blend), 9.0f);
    outline (g, card.toFloat(), colour.withAlpha ((juce::uint8) (lost ? 178 : 140)), 9.0f);

    const juce::Rectangle<float> iconArea ((float) card.getX() + 12.0f, (float) card.getCentreY() - 8.0f, 16.0f, 16.0f);
    icon (g, kind == mainwindow::promptWelcome ? 1 : 56, iconArea, colour, 1.9f);

    const auto t = promptTexts();
    // The message ends 8 px before the leftmost button, which is the third when there is one, else
    // the second. With the card at x 20 and that button at 400, the text starts at 58 and is 334
    // px wide.
    int left = layout.promptSecondButton.getX();
    if (! layout.promptThirdButton.isEmpty())
        left = layout.promptThirdButton.getX();
    const int messageX = card.getX() + 38;
    const int messageWidth = juce::jmax (0, left - 8 - messageX);
    if (messageWidth > 0 && t.message.isNotEmpty())
    {
        auto message = mainwindow::promptMessageLayout (t.message, p.textPrimary, (float) messageWidth);
        const float h = message.getHeight();
        message.draw (g, { (float) messageX, (float) card.getCentreY() - h * 0.5f, (float) messageWidth, h });
    }

    text (g, t.second, layout.promptSecondButton, 11.5f, p.textSecondary, juce::Justification::centred);
    if (! layout.promptThirdButton.isEmpty() && t.third.isNotEmpty())
    {
        outline (g, layout.promptThirdButton.toFloat(), p.textPrimary, 6.0f);
        text (g, t.third, layout.promptThirdButton, 11.5f, p.textPrimary, juce::Justification::centred);
    }
    fill (g, layout.promptPrimaryButton.toFloat(), colour, 6.0f);
    text (g, t.primary, layout.promptPrimaryButton, 11.5f, lost ? p.onAccent : p.ink, juce::Justification::centred);
}

//==================================================================== guardian and teardown
void LarimonAudioProcessorEditor::startDeviceGuardian (std::function<double()> clock)
{
    // The old guardian goes first, so the two do not act on the same devices at once. Without a
    // device manager none is created, which is why the code above tests deviceGuardian for null.
    deviceGuardian.reset();
    auto* devices = audioDevices();
    if (devices == nullptr)
        return;
    deviceGuardian = makeChild<DeviceGuardian> (*devices, processor, std::move (clock));
    juce::Component::SafePointer<LarimonAudioProcessorEditor> self (this);
    deviceGuardian->onChange = [self] {
        if (auto* e = self.getComponent())
        {
            // The texts can change within the same kind of card, so the layout and repaint do not
            // wait for refreshPrompt to find a new kind.
            e->refreshPrompt();
            e->resized();
            e->requestRepaint();
        }
    };
    deviceGuardian->onRestored = [self] (const juce::String& name) {
        auto* e = self.getComponent();
        if (e == nullptr)
            return;
        // A device that only came in after the start was never disconnected.
        if (e->deviceGuardian != nullptr && e->deviceGuardian->restoredAtStart)
        {
            e->refreshDeviceStatus();
            e->refreshPrompt();
            return;
        }
        e->showDeviceReconnected (name);
    };
}

void LarimonAudioProcessorEditor::releaseSpeakerGuardPause()
{
    // The paused flag belongs to the processor, which outlives the window. Left set, it would keep
    // the microphone muted with no guard there to lift it. A pause from elsewhere is not touched.
    if (prompt.speakerGuardActive)
    {
        processor.micPausedForSpeakers.exchange (false);
        prompt.speakerGuardActive = false;
    }
}
