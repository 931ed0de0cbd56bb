/*
 * Gives tests a karaoke content with a known current song, an off-screen picture of it and mouse
 * input without a real pointer. A test normally calls currentSong first, then paintOnce, and looks
 * up hotspots or sends press, dragTo and release to the content's own handlers. The helpers share
 * the inherited content and use it unchecked, so they need a set-up that produced one.
 */
#pragma once

#include "support/KaraokeContentTestBase.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace mireltest
{
// The karaoke content with a current song of the library, painted into a picture of its own.
class SongPanelTestBase : public KaraokeContentTestBase
{
public:
    using KaraokeContentTestBase::KaraokeContentTestBase;

    // The side panel hidden: the song panel takes the content's width.
    void SetUp() override
    {
        KaraokeContentTestBase::SetUp();
        if (content != nullptr)
        {
            content->library.sideHidden = true;
            content->resized();
        }
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        if (processor != nullptr)
            processor->recorder.recording = false;
        if (content != nullptr && content->isOnDesktop())
            content->removeFromDesktop();
        // Runs last, since the steps above still use the processor and the content.
        KaraokeContentTestBase::TearDown();
    }

    KaraokeSong& currentSong (double duration = 100.0, std::vector<KaraokeSong::Marker> markers = {})
    {
        auto& song = content->library.songFor ({ "songA", "Title songA", "Channel songA", duration });
        // Replaces earlier markers, so a second call without any clears them.
        song.markers = std::move (markers);
        song.duration = duration;
        content->currentSongId = content->pageVideoId = "songA";
        content->pageTitle = "Title songA";
        content->songDuration = duration;
        content->playing = false;
        return song;
    }

    juce::Image paintOnce()
    {
        // Starts transparent and matches the content's size, so a pixel's position equals its
        // component coordinate.
        juce::Image image (juce::Image::ARGB, content->getWidth(), content->getHeight(), true);
        juce::Graphics g (image);
        content->paint (g);
        return image;
    }

    // The hotspots inside the song panel.
    std::vector<KaraokeWindow::Content::Hotspot> panelHotspots() const
    {
        std::vector<KaraokeWindow::Content::Hotspot> found;
        // A hotspot must lie wholly inside the panel; one that crosses its edge is left out.
        for (const auto& h : content->hotspots)
            if (content->songPanelBounds.contains (h.bounds))
                found.push_back (h);
        return found;
    }

    bool hasHotspotAt (juce::Point<int> p) const
    {
        for (const auto& h : content->hotspots)
            if (h.bounds.contains (p))
                return true;
        return false;
    }

    void press (juce::Point<int> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        content->mousePos = p;
        content->mouseDown (mouseEventAt (*content, p.toFloat(), mods));
    }

    // A from with both coordinates negative counts as unset in mouseEventAt, which then uses p.
    void dragTo (juce::Point<int> p, juce::Point<int> from)
    {
        content->mousePos = p;
        content->mouseDrag (mouseEventAt (*content, p.toFloat(), juce::ModifierKeys::leftButtonModifier, from.toFloat(), true));
    }

    void release (juce::Point<int> p, juce::Point<int> from)
    {
        // Releasing exactly at from reports no drag, even after dragTo moved elsewhere in between.
        content->mouseUp (mouseEventAt (*content, p.toFloat(), {}, from.toFloat(), from != p));
    }

    // Compares each channel separately and ignores alpha: with the default, red 100 matches 124
    // but not 125.
    static bool near (juce::Colour a, juce::Colour b, int tolerance = 24)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }
};
} // namespace mireltest
