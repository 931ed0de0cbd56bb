#pragma once

#include "GlobalHotkeys.h"
#include "dsp/SfxEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class LarimonAudioProcessor;
class PkLibrary;

// The quick-controls model: six quick switches, Talk, record and stop all, up to 16 sound pads
// with their shortcut keys and global hotkeys, kept in "QuickControls.xml". Message thread only.
class QuickActions : public juce::ChangeBroadcaster, public juce::Timer, public juce::ChangeListener
{
public:
    enum Toggle { Music = 0, Mic, Tune, Reverb, Harmony, Echo };
    enum TalkMusic { TurnDown = 0, Mute, Leave };

    static constexpr int maxPads = 16;
    static constexpr int firstPreviewSlot = 16;
    static constexpr int numPreviewSlots = 4;
    static constexpr int talkSlot = 7, recordSlot = 8, stopAllSlot = 9, firstPadSlot = 10;

    struct Pad
    {
        juce::String name;   // empty: named after its source
        juce::String source; // "lib:" + library id, or a full file path
        juce::KeyPress key;
        float gain = 1.0f;   // 0..2
        bool missing = false;
        bool loading = false;
        int generation = 0;
    };

    QuickActions (LarimonAudioProcessor& processor, SfxEngine& sfxEngine);
    ~QuickActions() override;

    std::function<void()> onRecord;
    // Pads started since construction (a press that stops a sounding pad does not count).
    std::atomic<std::uint32_t> padPlayCount { 0 };

    std::vector<Pad> pads;
    std::vector<SfxEngine::SamplePtr> samples; // one per pad; null while not loaded
    std::array<juce::KeyPress, 6> toggleKeys;
    juce::KeyPress stopAllKey, recordKey, talkKey;
    int talkMusic = TurnDown;
    bool globalHotkeys = true;
    bool hotkeysSuspended = false;
    juce::Rectangle<int> fxWindow;
    int fxTab = 0;
    std::set<int> failedSlots;
    std::array<juce::String, numPreviewSlots> previewIds;
    juce::StringArray pendingPreviews;

    void saveAndNotify();

    // Quick switches.
    bool isToggleOn (int kind) const;
    void setToggle (int kind, bool on);
    static juce::String toggleName (int kind);

    // Talk.
    bool isTalking() const;
    void setTalking (bool on);
    bool isHeldByTalk (int kind, float* savedVolume = nullptr) const;
    void cancelTalk();

    void performSlot (int slot);

    // Slider and wheel helpers of the panels.
    static void setParameterValue (juce::AudioProcessorValueTreeState& state, const juce::String& id, float plainValue);
    static float stepParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id, float delta);
    static float wheelSteps (float wheelDelta, bool fine);

    // Pads.
    int addPadFromFile (const juce::File& file, juce::String& error);
    bool setPadSound (int index, const juce::File& file, juce::String& error);
    int addLibraryPad (const juce::String& id);
    void setPadLibrarySound (int index, const juce::String& id);
    void removePad (int index);
    void restoreDefaultPads();
    void triggerPad (int index);
    void playLibrarySound (const juce::String& id);
    juce::String getPadDisplayName (int index) const;
    juce::String getPadLibraryId (int index) const;
    int findPadByLibraryId (const juce::String& id) const;
    void loadPadSample (int index);
    void publishSamples();
    void placePreview (const juce::String& id, SfxEngine::SamplePtr sample);
    void deleteSoundFileIfUnused (const juce::String& source);

    // Shortcuts; false when global hotkeys are on and the system refused the key.
    bool setToggleShortcut (int kind, const juce::KeyPress& key);
    bool setPadShortcut (int index, const juce::KeyPress& key);
    bool setStopAllShortcut (const juce::KeyPress& key);
    bool setTalkShortcut (const juce::KeyPress& key);
    void registerHotkeys();
    void registerHotkey (int slot, const juce::KeyPress& key);
    bool handleKeyPress (const juce::KeyPress& key);
    juce::KeyPress bareKeyFor (const juce::KeyPress& key) const;
    bool handleBareKeyPress (const juce::KeyPress& key);

    // "QuickControls.xml".
    void load();
    void save();
    static juce::String keyText (const juce::KeyPress& key);
    static juce::String migratePadSource (const juce::String& source);
    static juce::File quickControlsFile();
    static juce::File soundsFolder();

    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    PkLibrary& getLibrary() const { return *library; }

private:
    void setDefaultKeys();
    void clearKeyEverywhere (const juce::KeyPress& key);
    bool finishShortcut (int slot);
    void postChange();
    juce::ValueTree state() const;

    LarimonAudioProcessor& processor;
    SfxEngine& sfx;
    std::shared_ptr<PkLibrary> library;
    GlobalHotkeys hotkeys;
    int nextPreviewSlot = 0;
    int loadCounter = 0;
    std::shared_ptr<bool> alive;

    JUCE_DECLARE_NON_COPYABLE (QuickActions)
    JUCE_DECLARE_NON_MOVEABLE (QuickActions)
};

// The file itself when it lies in the Sounds folder, else a copy under a free name there
// (the file itself when copying fails).
juce::File copySoundIntoSoundsFolder (const juce::File& file);
