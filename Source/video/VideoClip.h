#pragma once

#include "video/VideoProject.h"

#include <juce_core/juce_core.h>

#include <vector>

// The part of the edited take that becomes the video, in seconds of the edited take; start <= end.
struct ClipRange
{
    double start = 0.0;
    double end = 0.0;
};

// When the take was made, ms since 1970: the last write of its "Mix.wav" when that is a file, else
// the folder's birth time, else (a file system that keeps none) the folder's last change; 0 when
// none can be read.
juce::int64 takeTimeMs (const juce::File& takeFolder);

// The clip of a take of that many seconds: the whole take, the stretch the user placed, or the
// best part of the loudness envelope (100 ms blocks).
ClipRange videoClipRange (const VideoProject& project, const std::vector<float>& envelope, double seconds);

// A not yet existing "<title> - Mirel <date>.mp4" in the take's "Exports" folder, numbered "(2)",
// "(3)", ... when taken. The title is made a plain file name that stays inside that folder.
juce::File videoOutputFile (const juce::File& takeFolder, const VideoProject& project);

// 0 below 0, else the smaller of value and limit.
double clampSeconds (double value, double limit);
