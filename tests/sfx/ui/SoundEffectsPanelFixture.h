#pragma once

// A sound pads panel on a real processor and its quick controls, in the test process's private
// home, for the panel's tests.

#include "sfx/ui/SoundEffectsPanel.h"

#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "quick/QuickActions.h"
#include "sfx/PkLibrary.h"
#include "ui/StudioModal.h"

#include "ProcessorHarness.h"
#include "SyntheticMouse.h"
#include "TempFolder.h"
#include "WavFiles.h"

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<int>;

class SoundEffectsPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        i18n::applyTranslation (true);
        QuickActions::quickControlsFile().deleteFile();
        QuickActions::soundsFolder().deleteRecursively();
        pkLibraryFolder().deleteRecursively(); // the library's state of an earlier case
        processor = ProcessorHarness::make();
        i18n::applyTranslation (true); // the processor may have installed the stored language
        quick().globalHotkeys = false;
        quick().registerHotkeys();
        modal = std::make_unique<StudioModal> (lookAndFeel);
        panel = std::make_unique<SoundEffectsPanel> (*processor, lookAndFeel, *modal);
    }

    void TearDown() override
    {
        panel.reset();
        modal.reset();
        processor.reset();
        i18n::applyTranslation (true);
    }

    QuickActions& quick() { return *processor->quickActions; }

    // Pads with the given number of default-pad copies, laid out again.
    void setPadCount (int count)
    {
        quick().pads.clear();
        quick().samples.clear();
        for (int i = 0; i < count; ++i)
            quick().addLibraryPad ("vo-tay");
        panel->updateLayout();
    }

    // A short WAV file in the case's own folder.
    juce::File writeWav (const juce::String& name)
    {
        const auto file = files.folder.getChildFile (name);
        mireltest::saveWav (file, mireltest::stereoNoise (4800, 0.2f, 7), 48000.0, 16);
        return file;
    }

    // A pad that plays a file of the Sounds folder.
    int addFilePad (const char* name)
    {
        juce::String error;
        const int index = quick().addPadFromFile (writeWav (name), error);
        EXPECT_GE (index, 0) << error;
        panel->updateLayout();
        return index;
    }

    void layOut (int width, int height = 400)
    {
        panel->setSize (width, height);
        panel->updateLayout();
    }

    void runEngine (int blocks = 6)
    {
        juce::AudioBuffer<float> out (2, 256);
        for (int i = 0; i < blocks; ++i)
            processor->sfxEngine.process (out.getWritePointer (0), out.getWritePointer (1), 256, 1.0f);
    }

    void clickAt (int x, int y, bool right = false)
    {
        panel->mouseDown (mireltest::mouseEventAt (*panel, x, y,
                                                   right ? juce::ModifierKeys::rightButtonModifier
                                                         : juce::ModifierKeys::leftButtonModifier));
    }

    // A point of the content area, in panel coordinates, of a tile's content rectangle.
    juce::Point<int> onScreen (juce::Point<int> contentPoint) const
    {
        return { contentPoint.x + panel->getContentArea().getX(),
                 contentPoint.y + panel->getContentArea().getY() - panel->getScrollY() };
    }

    mireltest::ScopedTempFolder files { "mirel-panel" };
    ModernLookAndFeel lookAndFeel;
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<StudioModal> modal;
    std::unique_ptr<SoundEffectsPanel> panel;
};
} // namespace
