/*
 * Turns the processor's state into the figures, texts and advice that the main window's parts
 * display. The functions keep no changing state of their own: they calculate from their arguments
 * or read the processor at the moment of the call, so a caller has to ask again to see a change.
 * Pointers and references into the processor are handed out without ownership.
 */
#include "ui/main/MainWindowFunctions.h"

#include "PluginProcessor.h"
#include "I18n.h"
#include "presets/BuiltinStudioPresets.h"
#include "ui/main/EffectChoices.h"

#include <cmath>

namespace mainwindow
{
int stemFileCount (int mask)
{
    // Each comparison adds 0 or 1: mask 11 has bits 2 and 8, giving 1 + 1 + 0 + 1 = 3 files.
    return 1 + ((mask & 2) != 0) + ((mask & 4) != 0) + ((mask & 8) != 0);
}

int stemPresetIndex (int mask)
{
    // Mask 10 becomes 11 and gives preset 3; mask 5 stays 5, matches no preset and gives 0.
    const int m = (mask | 1) & 15;
    for (int i = 0; i < 4; ++i)
        if (stemPresetMasks[i] == m)
            return i + 1;
    return 0;
}

bool isRecording (const LarimonAudioProcessor& p) { return p.recorder.recording.load(); }

double recordedSeconds (const LarimonAudioProcessor& p)
{
    const double rate = p.recorder.sampleRate.load();
    // A rate of 0 gives 0 seconds instead of a division by zero.
    return rate > 0.0 ? (double) p.recorder.samplesWritten.load() / rate : 0.0;
}

VoiceOverMusicMeter& voiceOverMusicMeter (LarimonAudioProcessor& p) { return p.voiceOverMusicMeter; }

float voiceOverMusicLu (const VoiceOverMusicMeter& meter) { return meter.getVoiceOverMusicLu(); }

int balanceState (float lu)
{
    if (lu > 9.0f)
        return 1;
    if (lu < 3.0f)
        return 2;
    return 0;
}

BalanceAdvice balanceAdvice (float lu, float b, float c)
{
    if (b <= 0.0f || c <= 0.0f)
        return { (int) b, (int) c };

    // The correction is limited to 6 dB either way, so a very large imbalance is only partly
    // closed by one call.
    const double d = juce::jlimit (-6.0, 6.0, 6.0 - (double) lu);
    double music = b, mic = c;
    if (d >= 0.0)
    {
        // Raises the mic first, up to 150, and lowers the music by what is left. With lu 0, music
        // 80 and mic 100, d is 6 dB: the mic takes 3.52 dB to reach 150 and the music drops 2.48
        // dB to 60.
        const double h = juce::jmax (0.0, 20.0 * std::log10 (150.0 / c));
        const double m = juce::jmin (h, d);
        mic = c * std::pow (10.0, m / 20.0);
        music = b * std::pow (10.0, -(d - m) / 20.0);
    }
    else
    {
        // The mirror case raises the music first, up to 100, then lowers the mic, but not below
        // 10. With lu 12, music 80 and mic 100, the music gains 1.94 dB to reach 100 and the mic
        // drops 4.06 dB to 63.
        const double e = juce::jmax (0.0, 20.0 * std::log10 (100.0 / b));
        const double k = juce::jmin (e, -d);
        music = b * std::pow (10.0, k / 20.0);
        mic = juce::jmax (10.0, c * std::pow (10.0, (k + d) / 20.0));
    }
    return { juce::jlimit (1, 100, (int) std::lround (music)), juce::jlimit (1, 150, (int) std::lround (mic)) };
}

juce::String builtInPresetName (int index)
{
    static const char* const folk[] = { "D\xc3\xa2n ca tr\xe1\xbb\xaf t\xc3\xacnh", "Quan h\xe1\xbb\x8d & Ch\xc3\xa8o",
                                        "Ca Hu\xe1\xba\xbf", "V\xc3\xad gi\xe1\xba\xb7m & H\xc3\xb2 Qu\xe1\xba\xa3ng",
                                        "C\xe1\xba\xa3i l\xc6\xb0\xc6\xa1ng & V\xe1\xbb\x8dng c\xe1\xbb\x95",
                                        "D\xc3\xa2n ca Nam B\xe1\xbb\x99 (L\xc3\xbd, H\xc3\xb2)" };
    // Checked before the preset table, so these six indexes never show the table's own name.
    if (index >= 11 && index <= 16)
        return juce::String (juce::CharPointer_UTF8 (folk[index - 11]));
    if (index < 0 || index >= numBuiltinStudioPresets)
        return {};
    return builtinStudioPresets[(size_t) index].name;
}

const SingerProfile* findActiveSinger (const LarimonAudioProcessor& p)
{
    if (p.singerState.activeSingerId.isEmpty())
        return nullptr;
    return p.singers.findById (p.singerState.activeSingerId);
}

juce::String getActiveSingerId (const LarimonAudioProcessor& p)
{
    const auto* singer = findActiveSinger (p);
    // Takes the id from the profile found, so a stored id without a profile reads as empty.
    return singer != nullptr ? singer->id : juce::String();
}

UpdateManager* updateManager (LarimonAudioProcessor& p) { return p.updateManager.get(); }

int takeMegabytesPerMinute (int mask, double sampleRate)
{
    // Mask 11 needs 6 + 8 + 8 = 22 bytes a frame, which at 48000 Hz comes to 60 MB a minute.
    const int bytesPerFrame = 6 + ((mask & 2) != 0 ? 8 : 0) + ((mask & 4) != 0 ? 4 : 0) + ((mask & 8) != 0 ? 8 : 0);
    return (int) std::lround (bytesPerFrame * juce::jmax (0.0, sampleRate) * 60.0 / 1048576.0);
}
juce::String aiKeyStatusText (const LarimonAudioProcessor& p)
{
    const auto& k = p.keyAnalysis;
    // Status, key, scale and confidence are loaded one by one, so they are not a single snapshot
    // if an update lands in between.
    if (k.keyStatus.load() == 2)
        return "AI: " + effectchoices::keyName (k.detectedKey.load(), k.detectedScale.load()) + "  "
               + juce::String (juce::roundToInt (juce::jlimit (0.0f, 1.0f, k.keyConfidence.load()) * 100.0f)) + "%";
    return TRANS ("AI: listening...") + " "
           + juce::String (juce::roundToInt (juce::jlimit (0.0f, 1.0f, k.keyProgress.load()) * 100.0f)) + "%";
}
} // namespace mainwindow
