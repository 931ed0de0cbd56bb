// The score card picture on the X clipboard of a private display, served by xclip.
#include "karaoke/ScoreCardFiles.h"

// A display of the process's own, so that xclip and JUCE see only it.
#include "support/XServerWithoutWindowManager.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// Asks xclip for the clipboard in one target format and returns its raw output. The block is empty
// if xclip can't be started.
juce::MemoryBlock clipboardAs (const juce::String& type)
{
    juce::ChildProcess xclip;
    juce::MemoryBlock out;
    if (! xclip.start (juce::StringArray { "xclip", "-o", "-selection", "clipboard", "-t", type }))
        return out;
    char buffer[65536];
    // A picture can be larger than the buffer and contain zero bytes, so chunks are appended as
    // binary until a read gives nothing. Waiting for the exit comes afterwards, since xclip could
    // block on a full pipe.
    for (;;)
    {
        const int got = xclip.readProcessOutput (buffer, sizeof (buffer));
        if (got <= 0)
            break;
        out.append (buffer, (size_t) got);
    }
    xclip.waitForProcessToFinish (5000);
    return out;
}

// The diagonal gradient gives the picture varied pixels, so a blank or damaged copy would not
// match.
juce::Image cardLikeImage()
{
    juce::Image image (juce::Image::ARGB, 300, 200, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colours::orange, 0, 0, juce::Colours::purple, 300, 200, false));
    g.fillAll();
    return image;
}

TEST (ScoreCardClipboard, OffersThePngAndFailsWithoutXclip)
{
    if (! xserver.available())
        GTEST_SKIP() << xserver.problem();
    const mireltest::ScopedTempFolder temp ("mirel-cardclip");
    // Must be set before the copy, whose hand-over folder is looked for below inside this test's
    // own folder.
    const mireltest::ScopedEnvironmentVariable ownTemp ("TMPDIR", temp.folder.getFullPathName());
    const auto image = cardLikeImage();
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, png));

    ASSERT_TRUE (karaokescore::copyImageToClipboard (image));
    // TARGETS is the X selection's list of the formats its owner offers.
    EXPECT_TRUE (juce::StringArray::fromLines (clipboardAs ("TARGETS").toString()).contains ("image/png"));
    // Compares encoded bytes, not pixels, so the copy has to use the same PNG encoding as above.
    EXPECT_EQ (clipboardAs ("image/png"), png.getMemoryBlock());

    const auto folder = temp.folder.getChildFile ("mirel-clipboard-" + juce::String ((int) ::getuid()));
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0) << "the hand-over file is removed";

    EXPECT_FALSE (karaokescore::copyImageToClipboard (juce::Image()));
    {
        // With no usable PATH xclip can't be found, and the copy must report that.
        const mireltest::ScopedEnvironmentVariable noPrograms ("PATH", "/nonexistent");
        EXPECT_FALSE (karaokescore::copyImageToClipboard (image));
    }
}
} // namespace
