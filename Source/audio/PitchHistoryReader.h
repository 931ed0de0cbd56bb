#pragma once

#include "PluginProcessor.h"

// One point of the pitch displays: MIDI notes with fraction, 0 or less = none.
struct PitchFrame
{
    float voice = 0.0f, corrected = 0.0f, target = 0.0f;
};

// Copies the newest `count` frames of the history into `destination`, oldest first. The write
// index is read once; count is limited to the history's size, nothing happens for 0 or less.
void readPitchHistory (const LarimonAudioProcessor::PitchHistory& history, PitchFrame* destination, int count) noexcept;
