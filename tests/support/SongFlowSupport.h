#pragma once

// Pieces of the karaoke song flow's tests: a sung song in the tracker, the overlay with an event
// stream on a port run of the test's own, and the content in a window on the desktop.
#include "OverlayClient.h"
#include "PluginProcessor.h"
#include "support/ScoredSongs.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <memory>

namespace mireltest
{
// In-tune phrases enough for a valid score, each with its place in the song (from 5 s on).
inline void singValidSong (SungNoteTracker& tracker, int phrases = 25)
{
    for (int i = 0; i < phrases; ++i)
    {
        auto n = sungPhrase ((float) i * 2.0f, 1.0f, 60.0f);
        n.songStart = 5.0f + (float) i * 2.0f;
        n.songPitch = 60.0f;
        tracker.notes.push_back (n);
    }
    tracker.voicedSeconds = 30.0f;
    tracker.musicSeconds = 60.0f;
}

// Starts the processor's overlay and opens an event stream on it; null (with a failure) when
// either does not come up. Its events count from the first state it read.
inline std::unique_ptr<EventStreamClient> openOverlayStream (LarimonAudioProcessor& processor)
{
    int base = 0;
    {
        auto held = holdPortRun (karaoke::ScoreOverlayServer::portsTried, base);
    }
    EXPECT_GT (base, 0);
    processor.scoreOverlay.start (base);
    EXPECT_TRUE (processor.scoreOverlay.isRunning());
    if (! processor.scoreOverlay.isRunning())
        return {};
    auto stream = std::make_unique<EventStreamClient> (processor.scoreOverlay.port());
    const bool started = stream->readUntilContains ("event: state");
    EXPECT_TRUE (started);
    return started ? std::move (stream) : nullptr;
}

// Fills a 1200 x 800 window on the desktop with the component.
inline void showInWindow (juce::Component& window, juce::Component& content)
{
    window.setSize (1200, 800);
    window.addAndMakeVisible (content);
    content.setBounds (window.getLocalBounds());
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);
}
} // namespace mireltest
