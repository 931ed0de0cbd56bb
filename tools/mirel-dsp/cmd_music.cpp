/*
 * Runs a file through one of six music stages, chosen by the first argument, and saves the result.
 * A table of stages supplies the usage text, the numeric settings with their defaults, and whether
 * a voice file is required. Settings are all checked before the music is loaded; the voice is then
 * fitted to the music's length, because both are read at the same block positions. Each channel
 * pair gets a new stage object, which is prepared, fed block by block and asked for its readings.
 * Bad arguments return 2, failed loading or saving returns 1.
 */
#include "DspTool.h"

#include "dsp/ParamIDs.h"
#include "dsp/MusicEqStage.h"
#include "dsp/MusicEqProfiles.h"
#include "dsp/SmallSpeakers.h"
#include "dsp/SongLeveller.h"
#include "dsp/VocalReducer.h"
#include "dsp/VocalSpace.h"
#include "dsp/VoiceOverMusicMeter.h"

#include <algorithm>
#include <iostream>
#include <map>

namespace
{
constexpr int blockSize = 512;

// One row per stage. The name must match the text compared in the processing chain below, since a
// row without a branch there would leave the audio as it was.
struct StageInfo
{
    const char* name;
    const char* help;
    // Only keys listed here are accepted as plain numbers; the eq settings are parsed apart, so
    // that row has none.
    std::vector<std::pair<juce::String, float>> keys; // numeric settings and their defaults
    // Makes voice=FILE both accepted and required.
    bool needsVoice;
};

// Defaults as the parameter layout gives them.
const std::vector<StageInfo>& stages()
{
    static const std::vector<StageInfo> list = {
        { "reducer", "vocal reducer", { { ParamIDs::MUSIC_VOX_AMOUNT, 70.0f } }, false },
        { "leveller", "song leveller", { { ParamIDs::MUSIC_LEVEL_TARGET, 1.0f } }, false },
        { "speakers", "small speakers", { { ParamIDs::MUSIC_SPK_BASS, 50.0f }, { ParamIDs::MUSIC_SPK_WIDTH, 100.0f } }, false },
        { "eq", "Music EQ (profile=ID, MEQn=type/freq/gain/q[/off])", {}, false },
        { "space", "vocal space (voice=FILE)", { { ParamIDs::MUSIC_SPACE_DB, 3.0f } }, true },
        { "meter", "voice-over-music meter (voice=FILE; the music is copied)", {}, true },
    };
    return list;
}

int usage()
{
    std::cerr << "usage: mirel-dsp music STAGE [KEY=value ...] in.wav out.wav\n  stages:\n";
    for (const auto& s : stages())
    {
        std::cerr << "    " << s.name << "  " << s.help;
        for (const auto& [key, value] : s.keys)
            std::cerr << " " << key << "=" << value;
        std::cerr << "\n";
    }
    std::cerr << "  EQ types: 0 low cut, 1 low shelf, 2 bell, 3 high shelf, 4 high cut\n";
    return 2;
}

// The voice for the stages keyed by it: mixed or cut to two channels, silence past its end.
bool readVoice (const juce::String& path, double rate, int length, juce::AudioBuffer<float>& voice)
{
    juce::AudioBuffer<float> file;
    double voiceRate = 0;
    if (! mireldsp::loadWav (path, file, voiceRate))
        return false;
    // Nothing here resamples, so the two files must share a rate; half a hertz of difference is
    // tolerated.
    if (std::abs (voiceRate - rate) > 0.5)
    {
        std::cerr << "the voice is at " << voiceRate << " Hz, the music at " << rate << " Hz\n";
        return false;
    }
    voice.setSize (2, length);
    // Resizing doesn't promise silent contents, and a voice shorter than the music leaves samples
    // that the copy below doesn't reach.
    voice.clear();
    const int n = std::min (length, file.getNumSamples());
    // A mono voice goes to both sides, as min(1, 0) picks channel 0 again. Of a file with more
    // than two channels only the first two are used, and one with no channels leaves silence.
    for (int ch = 0; ch < 2 && file.getNumChannels() > 0; ++ch)
        voice.copyFrom (ch, 0, file, std::min (ch, file.getNumChannels() - 1), 0, n);
    return true;
}
} // namespace

// Runs one music-path stage over a file.
static const mireldsp::Command reg (
    "music", "STAGE [KEY=value ...] in.wav out.wav  (stages: reducer leveller speakers eq space meter)",
    [] (const juce::StringArray& args) -> int {
        if (args.size() < 3)
            return usage();
        const auto it = std::find_if (stages().begin(), stages().end(), [&] (const StageInfo& s) { return args[0] == s.name; });
        if (it == stages().end())
        {
            std::cerr << "unknown stage: " << args[0] << "\n";
            return usage();
        }
        const auto& stage = *it;
        const juce::String stageName (stage.name);

        // Starts from the stage's defaults; settings on the command line overwrite them, and the
        // last one wins when a key is repeated.
        std::map<juce::String, float> values (stage.keys.begin(), stage.keys.end());
        juce::String voicePath, profileId = "flat";
        std::map<int, EqBand> bandOverrides;
        // The first argument is the stage and the last two are the files, so settings lie between
        // them: with five arguments, i takes the values 1 and 2.
        for (int i = 1; i < args.size() - 2; ++i)
        {
            const auto key = args[i].upToFirstOccurrenceOf ("=", false, false).trim();
            const auto text = args[i].fromFirstOccurrenceOf ("=", false, false).trim();
            // Both an equals sign and some text after it are required. The branches below are
            // tried in order, and a key that belongs to another stage ends in the last one as an
            // error.
            bool ok = args[i].contains ("=") && text.isNotEmpty();
            if (ok && key == "voice" && stage.needsVoice)
                voicePath = text;
            else if (ok && key == "profile" && stageName == "eq")
                profileId = text;
            else if (ok && stageName == "eq" && key.startsWith ("MEQ") && key.substring (3).containsOnly ("12345678")
                     && key.length() == 4)
            {
                EqBand band;
                ok = mireldsp::parseBand (text, band);
                // Bands are numbered from 1 on the command line and from 0 in the profile, so MEQ3
                // is stored under 2. A failed parse is stored too, but ends the command just
                // below.
                bandOverrides[key.getTrailingIntValue() - 1] = band;
            }
            else if (ok && values.count (key) > 0)
                ok = mireldsp::parseNumber (text, values[key]);
            else
                ok = false;
            if (! ok)
            {
                std::cerr << "bad setting for " << stage.name << ": " << args[i] << "\n";
                return usage();
            }
        }
        if (stage.needsVoice && voicePath.isEmpty())
        {
            std::cerr << stage.name << " needs voice=FILE\n";
            return usage();
        }
        // Looked up for every stage, but the pointer is only followed by the eq stage, which is
        // also the only one that stops when it is null.
        const auto* profile = findMusicEqProfile (profileId);
        if (stageName == "eq" && profile == nullptr)
        {
            std::cerr << "unknown profile; known:";
            for (const auto& p : musicEqProfiles)
                std::cerr << " " << p.id;
            std::cerr << "\n";
            return 2;
        }

        const auto inPath = args[args.size() - 2], outPath = args[args.size() - 1];
        juce::AudioBuffer<float> buffer;
        double rate = 0;
        if (! mireldsp::loadWav (inPath, buffer, rate))
            return 1;
        const int n = buffer.getNumSamples();
        juce::AudioBuffer<float> voice;
        // Comes after the music is loaded, since the voice has to match its rate and length.
        if (stage.needsVoice && ! readVoice (voicePath, rate, n, voice))
            return 1;

        // One stage per channel pair; a last odd channel runs as mono.
        for (int ch = 0; ch < buffer.getNumChannels(); ch += 2)
        {
            float* left = buffer.getWritePointer (ch);
            float* right = ch + 1 < buffer.getNumChannels() ? buffer.getWritePointer (ch + 1) : nullptr;
            const juce::String label = "channels " + juce::String (ch + 1) + (right != nullptr ? "-" + juce::String (ch + 2) : juce::String());
            // Hands the pair to fn in pieces with their start position, which the stages with a
            // voice need to find the same place in it. 1200 samples give pieces of 512, 512 and
            // 176; an empty file gives none.
            auto blocks = [&] (auto&& fn) {
                for (int pos = 0; pos < n; pos += blockSize)
                    fn (left + pos, right != nullptr ? right + pos : nullptr, pos, std::min (blockSize, n - pos));
            };

            if (stageName == "reducer")
            {
                VocalReducer s;
                s.prepare (rate);
                s.enabled = true;
                // Settings are in percent while the stage takes a fraction: 70 becomes 0.7, and
                // anything above 100 is held at 1.
                s.amount = std::clamp (values[ParamIDs::MUSIC_VOX_AMOUNT] / 100.0f, 0.0f, 1.0f);
                float maxPercent = 0;
                blocks ([&] (float* l, float* r, int, int len) {
                    s.process (l, r, len);
                    maxPercent = std::max (maxPercent, s.getReductionPercent());
                });
                std::cout << label << ": " << (right == nullptr ? "mono channel, unchanged" : (s.isMono() ? "mono track" : "stereo track"))
                          << ", reduction up to " << juce::String (maxPercent, 1) << " %\n";
            }
            else if (stageName == "leveller")
            {
                SongLeveller s;
                s.prepare (rate);
                s.enabled = true;
                // The setting is the number of a choice, not a loudness; the cast drops any
                // fraction, so 1.9 selects choice 1.
                s.targetLufs = SongLeveller::targetForChoice ((int) values[ParamIDs::MUSIC_LEVEL_TARGET]);
                blocks ([&] (float* l, float* r, int, int len) { s.process (l, r, len); });
                std::cout << label << ": target " << s.targetLufs << " LUFS, measured "
                          << juce::String (s.getMeasuredLufs(), 2) << " LUFS, gain " << juce::String (s.getGainDb(), 2)
                          << " dB at the end\n";
            }
            else if (stageName == "speakers")
            {
                SmallSpeakers s;
                s.prepare (rate);
                s.enabled = true;
                s.bass = std::clamp (values[ParamIDs::MUSIC_SPK_BASS] / 100.0f, 0.0f, 1.0f);
                // Width may go past its 100 % default, up to 150 %, unlike bass, which stops at
                // 100 %.
                s.width = std::clamp (values[ParamIDs::MUSIC_SPK_WIDTH] / 100.0f, 0.0f, 1.5f);
                blocks ([&] (float* l, float* r, int, int len) { s.process (l, r, len); });
            }
            else if (stageName == "eq")
            {
                // Works on a copy, so the shared profile stays unchanged and each pair starts from
                // the same bands before the overrides replace whole entries.
                auto bands = profile->bands;
                for (const auto& [index, band] : bandOverrides)
                    bands[(size_t) index] = band;
                MusicEqStage s;
                s.setBands (bands);
                s.enabled = true;
                s.prepare (rate);
                blocks ([&] (float* l, float* r, int, int len) { s.process (l, r, len); });
                // The bands are the same for every pair, so they are printed once, profile and
                // overrides combined.
                if (ch == 0)
                    for (const auto& b : bands)
                        std::cout << b.type << "/" << b.frequency << "/" << b.gain << "/" << b.q << (b.on ? "" : "/off") << "\n";
            }
            else if (stageName == "space")
            {
                VocalSpaceStage s;
                s.prepare (rate);
                s.enabled = true;
                s.depthDb = std::clamp (values[ParamIDs::MUSIC_SPACE_DB], 0.0f, 6.0f);
                double cutSeconds = 0;
                float maxCut = 0;
                blocks ([&] (float* l, float* r, int pos, int len) {
                    s.process (l, r, voice.getReadPointer (0, pos), voice.getReadPointer (1, pos), len);
                    maxCut = std::max (maxCut, s.getDuckMeter());
                    // Counts the whole block when the meter reads above zero after it, so the time
                    // moves in steps of 512 samples, about 10.7 ms at 48000 Hz.
                    if (s.getDuckMeter() > 0.0f)
                        cutSeconds += len / rate;
                });
                std::cout << label << ": cut up to " << juce::String (maxCut, 2) << " dB at 2 kHz, "
                          << juce::String (cutSeconds, 2) << " s with a cut\n";
            }
            else if (stageName == "meter")
            {
                VoiceOverMusicMeter s;
                s.prepare (rate);
                int validBlocks = 0, totalBlocks = 0;
                blocks ([&] (float* l, float* r, int pos, int len) {
                    // Here the voice comes first and the music second, the reverse of the vocal
                    // space call.
                    s.process (voice.getReadPointer (0, pos), voice.getReadPointer (1, pos), l, r, len);
                    ++totalBlocks;
                    if (s.isValid())
                        ++validBlocks;
                });
                std::cout << label << ": voice over music "
                          << (s.isValid() ? juce::String (s.getVoiceOverMusicLu(), 2) + " LU" : juce::String ("not valid"))
                          << " at the end, valid " << juce::String (100.0 * validBlocks / std::max (1, totalBlocks), 1)
                          << " % of the time\n";
            }
        }

        if (! mireldsp::saveWav (outPath, buffer, rate))
            return 1;
        return 0;
    });
