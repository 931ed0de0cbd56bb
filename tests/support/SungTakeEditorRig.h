#pragma once

// A take editor on a two-line take of a sung vocal over a MIDI backing, with a clock and the mouse
// button under the test's hand and ticks only from tick().

#include "takes/editor/ui/TakeEditor.h"

#include "PluginProcessor.h"
#include "takes/editor/ui/MasterPanel.h"

#include "support/MessagePump.h"
#include "support/MidiBacking.h"
#include "support/Sox.h"
#include "support/SungVoice.h"
#include "support/TakePreviewRig.h"

#include <gtest/gtest.h>

#include <memory>

namespace mireltest
{
class SungTakeEditorRig : public TakePreviewRig
{
protected:
    void closeViews() override { editor.reset(); }

    // Two lines at 48 kHz: a sung vocal, and a MIDI backing with that vocal mixed into its centre
    // (both channels the same for a mono song).
    juce::File makeSungTake (const juce::String& name, bool monoBacking)
    {
        const auto folder = root.getChildFile (name);
        EXPECT_TRUE (folder.createDirectory());
        mireltest::Backing b;
        b.chords = { { 60, 64, 67 }, { 57, 60, 64 }, { 65, 69, 72 }, { 67, 71, 74 } };
        b.bars = 4;
        const auto midi = folder.getChildFile ("midi.wav");
        juce::String error;
        if (! mireltest::renderBacking (b, midi, rate, error))
        {
            ADD_FAILURE() << error;
            return folder;
        }
        auto music = mireltest::readSoundFile (midi);
        midi.deleteFile();
        midi.withFileExtension ("mid").deleteFile();
        const auto voice = mireltest::sungPhrase (rate, { 220.0, 246.9, 261.6, 293.7 }, 20.0, 1.5, 0.4);
        juce::AudioBuffer<float> backing (2, music.getNumSamples()), vocal (1, music.getNumSamples());
        vocal.clear();
        for (int i = 0; i < music.getNumSamples(); ++i)
        {
            const float v = i < (int) voice.size() ? 0.5f * voice[(size_t) i] : 0.0f;
            vocal.setSample (0, i, v);
            const float l = music.getSample (0, i), r = music.getSample (juce::jmin (1, music.getNumChannels() - 1), i);
            backing.setSample (0, i, (monoBacking ? 0.5f * (l + r) : l) + 0.5f * v);
            backing.setSample (1, i, (monoBacking ? 0.5f * (l + r) : r) + 0.5f * v);
        }
        mireltest::saveWav (folder.getChildFile ("Backing.wav"), backing, rate, 32);
        mireltest::saveWav (folder.getChildFile ("Vocal (processed).wav"), vocal, rate, 32);
        return folder;
    }

    TakeEditor& open (const juce::File& take)
    {
        editor = std::make_unique<TakeEditor> (*processor, lf, take);
        editor->clock = [this] { return clockMs; };
        editor->mouseButtonHeld = [this] { return buttonHeld; };
        editor->stopTimer(); // ticks come from tick()
        editor->setMode (TakeEditor::masterMode);
        mireltest::pumpUntil ([&] { return editor->isLoaded() || editor->getStatusText().isNotEmpty(); });
        EXPECT_TRUE (editor->isLoaded()) << editor->getStatusText();
        return *editor;
    }

    MasterPanel& panel() { return *editor->getMasterPanel(); }
    void tick() { editor->timerCallback(); }
    // Ticks until the render in progress has delivered (or stopped).
    bool finishRender()
    {
        return mireltest::pumpUntil ([&] {
            tick();
            return editor->backingKeys().rendering.isEmpty();
        }, 60000);
    }

    static constexpr double rate = 48000.0;
    double clockMs = 1000.0;
    bool buttonHeld = false;
    std::unique_ptr<TakeEditor> editor;
};
} // namespace mireltest
