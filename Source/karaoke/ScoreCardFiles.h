#pragma once

#include "karaoke/LiveScorer.h"

#include <juce_graphics/juce_graphics.h>

namespace karaokescore
{
// "mirel-86-S-song-title.png", "mirel-combo-x12-….png", "mirel-not-cao-Cs5-….png": the card's
// figure and the song title as a plain lower-case slug of at most 40 characters.
juce::String scoreCardFileName (const ScoreMoment& card);

// The slug of a song title: Vietnamese letters without their marks, a-z and 0-9, every other run
// of characters one "-", no "-" at either end, at most 40 characters.
juce::String scoreCardSlug (const juce::String& title);

// Writes the image as a new PNG file into the folder "Mirel Studio" of the user's Pictures folder
// (made when missing) and returns it; an empty file when nothing was written. Never overwrites:
// a taken name gets a number ("name2.png", "x12_2.png").
juce::File saveImageToPictures (const juce::Image& image, const juce::String& fileName);

// The same into the given folder (made when missing).
juce::File saveImageIntoFolder (const juce::Image& image, const juce::String& fileName, const juce::File& folder);

// The name that saving uses: "mirel.png" for an empty one; characters unsafe in a file name,
// control characters and leading dots dropped; at most 128 characters, keeping the extension.
juce::String legalImageFileName (const juce::String& fileName);

// Offers the image as "image/png" on the X clipboard (xclip keeps serving it). True only when the
// clipboard lists the type afterwards; false for an empty image or without xclip.
bool copyImageToClipboard (const juce::Image& image);
} // namespace karaokescore
