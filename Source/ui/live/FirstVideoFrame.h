#pragma once

#include <juce_graphics/juce_graphics.h>

// A small opaque picture of a video for thumbnails: the first frame at or after one second (the
// thirtieth frame decoded when none reaches it), else the first frame of the file; turned as its
// display matrix says; a picture taller than 216 pixels shrunk to 216 high and width x 216 /
// height wide, kept within 1..432. A null image for anything that is not a video with a frame
// (pictures included). Never throws; safe on any thread.
juce::Image decodeFirstVideoFrame (const juce::File& file);
