#pragma once

#include "video/VideoProject.h"

#include <juce_graphics/juce_graphics.h>

#include <mutex>

// The video's three embedded faces, made once from memory on first use (thread-safe) and shared
// read-only; a face that could not be made is null. No face is looked up by name, so drawing never
// asks the default look-and-feel (interface code) for one.
struct VideoTypefaces
{
    juce::Typeface::Ptr regular, bold, serif;
};
const VideoTypefaces& videoTypefaces();

// Held by every use of the video faces (measuring, laying out, drawing text): JUCE's faces load
// their glyphs on first use without a lock of their own, and two renderers may draw at once.
using VideoTextLock = std::lock_guard<std::recursive_mutex>;
std::recursive_mutex& videoTextMutex();

// A font of that height on the embedded bold or regular face; the default sans-serif without it.
juce::Font videoFont (float height, bool bold);
// The serif bold italic face with serifTitle, else videoFont (height, bold).
juce::Font titleFont (const VideoProject& project, float height);
