/*
 * Checks that a TakeEditor keeps showing what it last read about a take's files until
 * setTakeFiles() hands them over again. One lambda takes a snapshot of the visible facts and
 * another compares it with the expected ones, first after opening, then after two files are
 * deleted and the editor has painted, then after the files are given again.
 */
#include "takes/editor/ui/TakeEditor.h"

#include "support/TakeEditorRig.h"

#include <gtest/gtest.h>

namespace
{
class TakeEditorFileFactsTest : public mireltest::TakeEditorRig
{
};
} // namespace

// What the editor shows of its files is read when they change, not on every paint or hover:
// files removed behind its back change nothing until it is given its files again.
TEST_F (TakeEditorFileFactsTest, FilesAreReadWhenTheyChangeNotWhenPainting)
{
    const auto take = makeTake ("Apart", { "Mix.wav", "Vocal (processed).wav", "Backing.wav", "Vocal (dry).wav" }, 10.0);
    auto& e = open (take);
    ASSERT_TRUE (e.isLoaded());
    e.setSelection (2.0, 3.0);
    struct Shown
    {
        int lines;
        bool dryVoice, otherTakesChip;
        juce::String chip, firstLine;
    };
    const auto shown = [&] {
        return Shown { e.lineCount(), e.hasDryVoice(), ! e.otherTakesChipBounds().isEmpty(), e.silenceChipLabel(), e.lineName (0) };
    };
    const auto expect = [&] (const Shown& s, int lines, bool dry, const char* chip, const char* firstLine, const char* when) {
        EXPECT_EQ (s.lines, lines) << when;
        EXPECT_EQ (s.dryVoice, dry) << when;
        // One expected value serves both fields: the other-takes chip shows exactly when a dry
        // voice is known.
        EXPECT_EQ (s.otherTakesChip, dry) << when;
        EXPECT_EQ (s.chip, chip) << when;
        EXPECT_EQ (s.firstLine, firstLine) << when;
    };
    expect (shown(), 2, true, "Silence", "Vocal (processed)", "opened");

    // This leaves the Mix and the processed vocal on disk, from which the editor later shows the
    // Mix as its single line.
    for (const auto* name : { "Vocal (dry).wav", "Backing.wav" })
        ASSERT_TRUE (take.getChildFile (name).deleteFile());
    juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    {
        juce::Graphics g (image);
        e.paint (g);
    }
    expect (shown(), 2, true, "Silence", "Vocal (processed)", "files removed, not yet read");

    e.setTakeFiles (resolveTakeFiles (take));
    expect (shown(), 1, false, "Silence the mix", "Mix", "given its files again");
}
