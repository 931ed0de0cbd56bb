#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <memory>

class LarimonAudioProcessor;
class ModernLookAndFeel;

// The page on which the user sees and changes where the voice and the music come from and where
// the result goes: microphone and music source on the left, monitor output and the livestream
// output (Mix Out) on the right, then one advice line, the measured latency and a collapsible row
// with the standard device settings. Devices change only through the callbacks; the one setting
// the panel writes itself is the music-monitoring mode. Message thread only.
class AudioRoutingPanel : public juce::Component, private juce::Timer, private juce::ChangeListener
{
public:
    // The hooks the main window fills; a member is called only when it is set.
    struct Callbacks
    {
        std::function<void (const juce::String&)> onInputDevice;
        std::function<void (int)> onInputChannelMode;    // 0 Auto (In 1 + 2), 1 In 1, 2 In 2
        std::function<void (int)> onMusicCaptureDevice;  // index in the capture list; -1 = default device
        std::function<void (const juce::String&)> onMonitorOutput;
        std::function<void (const juce::String&)> onLivestreamOutput; // empty = off
        std::function<void (const juce::String&)> onDawCable;
        std::function<void (const juce::String&)> onMusicApp;

        Callbacks() = default;
        Callbacks (Callbacks&&) noexcept = default;
        Callbacks& operator= (Callbacks&&) noexcept = default;
        ~Callbacks() = default;
    };

    // What buildAdvice yields.
    struct Advice
    {
        juce::String text;
        juce::Colour colour;
        int icon = 57;
    };

    AudioRoutingPanel (LarimonAudioProcessor&, juce::AudioDeviceManager&, ModernLookAndFeel&, Callbacks,
                       std::unique_ptr<juce::Component> advancedSettings);
    ~AudioRoutingPanel() override;

    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;

    // Re-reads the devices and rebuilds the combo boxes when something changed (or when forced);
    // does nothing while a combo box popup is open.
    void refreshDeviceLists (bool force);

    juce::String describeMonitorMusic() const;
    juce::String describeLivestreamHint() const;
    juce::String musicSliderName() const;
    Advice buildAdvice() const;
    // The measured-latency line and whether the music lags the voice by more than 80 ms.
    juce::String latencyText (bool& musicLate) const;
    juce::String buildLayoutSignature() const;
    void copyRecordingSideName();

    // Lines the text takes wrapped at the width in the font; at least 1.
    static int countWrappedLines (const juce::String& text, const juce::Font& font, int width);

    // The steady-state timer tick (public for tests and the benchmark).
    void tick() { timerCallback(); }

    // Read by tests and the gallery.
    struct Areas
    {
        juce::Rectangle<int> leftCard, rightCard, micLabel, musicLabel, monitorLabel, livestreamLabel;
        juce::Rectangle<int> micVolumeLabel, musicVolumeLabel, monitorLevelLabel;
        juce::Rectangle<int> micMeter, musicMeter, monitorMeter, livestreamMeter;
        juce::Rectangle<int> statusText, monitorText, question, livestreamHint, nameBox, adviceBox, latencyLine,
            advancedRow;
    };
    const Areas& areas() const { return area; }

    juce::ComboBox micCombo, musicCombo, monitorCombo, livestreamCombo;
    juce::TextButton channelButtons[3], monitorButtons[3];
    juce::Slider micSlider, musicSlider, monitorSlider;
    juce::TextButton copyButton;
    juce::Component* advancedComponent() const { return advanced.get(); }
    bool isAdvancedOpen() const { return advancedOpen; }
    bool hasNoVirtualCable() const { return noVirtualCable; }
    int comboRebuildCount() const { return rebuilds; }

    // The playback endpoints offered for the livestream output (the sound server's own list).
    std::function<juce::StringArray()> listMixOutEndpoints;

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void rebuildCombos (bool asio, const juce::String& inputName, const juce::String& outputName,
                        const juce::String& mixOutName, int requestedIndex, const juce::String& dawCable);
    void micChosen();
    void musicChosen();
    void monitorChosen();
    void livestreamChosen();
    void monitorModeChosen (int mode);
    bool anyPopupOpen() const;
    int requestedCaptureIndex() const;
    juce::String mixOutName() const;
    void drawRowLabel (juce::Graphics&, juce::Rectangle<int>, int icon, const juce::String& text) const;
    void drawLevelMeter (juce::Graphics&, juce::Rectangle<int>, float level) const;

    juce::String layoutSignature;
    LarimonAudioProcessor& processor;
    juce::AudioDeviceManager& devices;
    ModernLookAndFeel& lf;
    Callbacks callbacks;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> micAttachment, musicAttachment,
        monitorAttachment;
    std::unique_ptr<juce::Component> advanced;
    bool advancedOpen = false;
    juce::StringArray inputNames, captureEndpoints, outputNames, mixOutEndpoints;
    juce::String listSignature;
    juce::String sideName; // recordingSideName of the Mix Out device, read at each list rebuild
    int tickCounter = 0;
    bool updating = false;
    bool inLayout = false;
    bool noVirtualCable = false;
    bool hoverAdvanced = false;
    int rebuilds = 0;
    Areas area;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioRoutingPanel)
};

// The name under which streaming programs record what a virtual cable plays: on this desktop the
// sink's monitor source as the sound server describes it, else "Input" turned into "Output" for
// virtual cables and application devices.
juce::String recordingSideName (const juce::String& name);
// The same without asking the sound server (the rule for names the server does not know).
juce::String recordingSideNameByRule (const juce::String& name);

// The name the install hint gives the virtual cable to make ("Null Sink").
juce::String nullSinkDisplayName();

// Status text of the music source and its level (0 normal, 1 notice, 2 error).
juce::String describeMusicSource (const LarimonAudioProcessor&, int& level);

// A slider attachment binding the slider to the monitor level; owned by the caller.
std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
makeMonitorLevelAttachment (LarimonAudioProcessor&, juce::Slider&);

// The main window's hooks: each acts only while `owner` lives, shows its toasts over it and
// then calls `afterChange` (repaint, device menus).
AudioRoutingPanel::Callbacks makeAudioRoutingCallbacks (LarimonAudioProcessor&, juce::AudioDeviceManager&,
                                                        juce::Component& owner, std::function<void()> afterChange);

// A chosen output on the microphone's own hardware would record the program: shows "Output not
// changed" over toastOwner and gives true. Never for single-driver types.
bool refuseOutputOnMicrophone (LarimonAudioProcessor&, juce::AudioDeviceManager&, juce::Component* toastOwner,
                               const juce::String& name);
// The music source chosen by hand now carries the program's output: back to Auto with a notice.
bool releaseOwnOutputMusicSource (LarimonAudioProcessor&, juce::Component* toastOwner);
