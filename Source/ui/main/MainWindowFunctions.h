#pragma once

#include <juce_core/juce_core.h>

class LarimonAudioProcessor;
class UpdateManager;
class VoiceOverMusicMeter;
struct SingerProfile;

// Readings and small rules the main window's parts share. No window code.
namespace mainwindow
{
// Tracks per take: the four masks offered, in order (preset numbers 1..4).
inline constexpr int stemPresetMasks[4] = { 1, 3, 11, 15 };

// Files a take writes: 1 + one for each of the bits 2, 4 and 8.
int stemFileCount (int mask);
// The preset number 1..4 whose mask equals the mask with bit 1 forced on and the bits above 8
// dropped, else 0.
int stemPresetIndex (int mask);

// Disk use of a take with this mask, in MB (2^20 bytes) per minute at the rate: 6 bytes a frame for
// Mix.wav, 8 more for bit 2, 4 for bit 4 and 8 for bit 8; rounded to the nearest whole number.
int takeMegabytesPerMinute (int mask, double sampleRate);

bool isRecording (const LarimonAudioProcessor&);
double recordedSeconds (const LarimonAudioProcessor&);

VoiceOverMusicMeter& voiceOverMusicMeter (LarimonAudioProcessor&);
float voiceOverMusicLu (const VoiceOverMusicMeter&);

// 1 above 9 LU (the voice stands well over the music), 2 below 3 LU, else 0.
int balanceState (float lu);

struct BalanceAdvice
{
    int music = 0; // MUSIC_VOLUME, 1..100
    int mic = 0;   // MIC_VOLUME, 1..150
};
// Music and mic volumes that bring the voice to 6 LU over the music; the inputs unchanged when
// either is 0 or less.
BalanceAdvice balanceAdvice (float lu, float music, float mic);

// Display name of a built-in studio preset (0..16); the folk presets carry Vietnamese names.
juce::String builtInPresetName (int index);

const SingerProfile* findActiveSinger (const LarimonAudioProcessor&);
juce::String getActiveSingerId (const LarimonAudioProcessor&);

UpdateManager* updateManager (LarimonAudioProcessor&);

// The AI key chip's text from the processor's published key figures: the found key and its
// confidence, else the listening progress (evidence 1 or more is 100 %).
juce::String aiKeyStatusText (const LarimonAudioProcessor&);
} // namespace mainwindow
