// NaN and infinity bursts through every stage of the voice chain and the music path, the
// limiters and the whole processor: the output is finite again from the first block after
// the burst, at three sample rates.
#include "PluginProcessor.h"
#include "dsp/Dynamics.h"
#include "dsp/FeedbackSuppressor.h"
#include "dsp/MultiBandEq.h"
#include "dsp/MusicEqStage.h"
#include "dsp/MusicTransposer.h"
#include "dsp/PeakLimiter.h"
#include "dsp/PitchShifter.h"
#include "dsp/SmallSpeakers.h"
#include "dsp/SongLeveller.h"
#include "dsp/VocalReducer.h"
#include "dsp/VocalSpace.h"
#include "dsp/VoiceChain.h"
#include "dsp/VoiceEffects.h"
#include "dsp/VoiceReverb.h"
#include "support/Signals.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace
{
// Largest length passed to a stage. The helper buffers for voice and input are sized to it, so a
// longer block would overrun them.
constexpr int block = 256;
constexpr double rates[] = { 44100.0, 48000.0, 96000.0 };
constexpr float qnan = std::numeric_limits<float>::quiet_NaN();
constexpr float pinf = std::numeric_limits<float>::infinity();

// One stage behind a uniform face: prepared at a rate, then run in place on stereo blocks.
struct Stage
{
    // Both functions act on the same object, which they keep alive through a shared pointer, so a
    // Stage can be copied or returned freely.
    std::function<void (double)> prepare;
    std::function<void (float*, float*, int)> process;
};

using StageFactory = std::function<Stage()>;

// Adapts a class with prepare (rate) and process (l, r, n). setUp runs after prepare, so its
// settings reach a stage that is already prepared; left empty, it is skipped.
template <typename T>
StageFactory stereoStage (std::function<void (T&)> setUp = {})
{
    return [setUp]
    {
        // Created inside the factory, so a call gives a new object and no state is carried from
        // one burst or rate to the next.
        auto s = std::make_shared<T>();
        return Stage { [s, setUp] (double rate) { s->prepare (rate); if (setUp) setUp (*s); },
                       [s] (float* l, float* r, int n) { s->process (l, r, n); } };
    };
}

// spoil overwrites samples of one block in place and leaves the others as noise.
struct Burst
{
    const char* name;
    std::function<void (float*, float*, int)> spoil;
};

// The entries differ in channel and position: the middle, near the start, the last sample or the
// whole block. The 3.0e38 is still finite, but squaring or boosting it overflows a float, so
// infinity can arise inside a stage before the NaN arrives. The +inf entry needs a block of at
// least four samples.
const std::vector<Burst>& bursts()
{
    static const std::vector<Burst> b {
        { "one NaN", [] (float* l, float*, int n) { l[n / 2] = qnan; } },
        { "+inf", [] (float* l, float* r, int) { l[3] = pinf; r[3] = pinf; } },
        { "-inf on the right", [] (float*, float* r, int n) { r[n - 1] = -pinf; } },
        { "a block of NaN", [] (float* l, float* r, int n) { for (int i = 0; i < n; ++i) l[i] = r[i] = qnan; } },
        { "huge then NaN", [] (float* l, float* r, int n) { l[0] = r[0] = 3.0e38f; l[n - 1] = qnan; } },
    };
    return b;
}

// Runs noise, the burst in one block, then finite noise; every sample from the first block
// after the burst on must be finite.
void expectRecovery (const char* name, const StageFactory& make)
{
    // Three rates times five bursts give 15 separate runs per call.
    for (double rate : rates)
        for (const auto& burst : bursts())
        {
            SCOPED_TRACE (std::string (name) + " at " + std::to_string ((int) rate) + " Hz, " + burst.name);
            auto stage = make();
            stage.prepare (rate);
            const auto noise = mireltest::uniformNoise (block * 64, 7u, 0.4f);
            std::vector<float> l (block), r (block);
            for (int b = 0; b < 64; ++b)
            {
                for (int i = 0; i < block; ++i)
                {
                    l[(size_t) i] = noise[(size_t) (b * block + i)];
                    // The right channel is the block played backwards at 0.7 of the level, so a
                    // stage sees two different channels.
                    r[(size_t) i] = 0.7f * noise[(size_t) (b * block + (block - 1 - i))];
                }
                // The 20 blocks before the burst, 5120 samples, fill delays and envelopes with
                // ordinary signal first.
                if (b == 20)
                    burst.spoil (l.data(), r.data(), block);
                stage.process (l.data(), r.data(), block);
                // The burst block itself may come out non-finite. Blocks 21 to 63 are all checked,
                // so a bad value that leaves a delay line much later is caught too.
                if (b > 20)
                {
                    for (int i = 0; i < block; ++i)
                        ASSERT_TRUE (std::isfinite (l[(size_t) i]) && std::isfinite (r[(size_t) i]))
                            << "block " << b << " sample " << i;
                }
            }
        }
}

// Builds a band that is switched on, so it takes part in the processing.
EqBand band (int type, float hz, float gain, float q)
{
    EqBand b;
    b.type = type;
    b.frequency = hz;
    b.gain = gain;
    b.q = q;
    b.on = true;
    return b;
}
} // namespace

TEST (NonFiniteRecovery, VoiceStages)
{
    expectRecovery ("equaliser", [] {
        auto s = std::make_shared<MultiBandEq> (6);
        return Stage { [s] (double rate) { s->prepare (rate); },
                       [s] (float* l, float* r, int n) { s->process (l, r, n); } };
    });
    expectRecovery ("de-esser", [] {
        auto s = std::make_shared<DeEsser>();
        return Stage { [s] (double rate) { s->prepare (rate); s->setAmount (80.0f); },
                       [s] (float* l, float* r, int n) { s->process (l, r, n); } };
    });
    for (int mode : { 4, 9, 10 })
        expectRecovery (("voice effect " + std::to_string (mode)).c_str(), [mode] {
            auto s = std::make_shared<VoiceFxFilters>();
            // This effect has one channel. Copying the result to the right lets the common check
            // read both sides, and it overwrites a burst that was only on the right.
            return Stage { [s] (double rate) { s->prepare (rate); },
                           [s, mode] (float* l, float* r, int n) { s->process (l, n, mode); std::copy (l, l + n, r); } };
        });
    // The name is a temporary string that lives until the call returns, which is as long as
    // expectRecovery uses it.
    for (int mode = 0; mode < VoiceReverb::numModes; ++mode)
        expectRecovery (("reverb " + std::to_string (mode)).c_str(), [mode] {
            auto s = std::make_shared<VoiceReverb>();
            return Stage { [s, mode] (double rate) { s->prepare (rate); s->setMode (mode); },
                           [s] (float* l, float* r, int n) { s->process (l, r, n); } };
        });
    expectRecovery ("feedback suppressor", [] {
        auto s = std::make_shared<FeedbackSuppressor>();
        // The right channel serves as the reference and is pushed before the left is processed, so
        // bursts on either side reach the suppressor.
        return Stage { [s] (double rate) { s->prepare (rate); },
                       [s] (float* l, float* r, int n) { s->pushReference (r, r, n); s->process (l, n); } };
    });
    expectRecovery ("pitch shifter", [] {
        auto s = std::make_shared<PitchShifter>();
        // The shifter works sample by sample on one channel; its result is copied to the right for
        // the common check.
        return Stage { [s] (double rate) { s->prepare (rate); },
                       [s] (float* l, float* r, int n) { for (int i = 0; i < n; ++i) l[i] = s->process (l[i]); std::copy (l, l + n, r); } };
    });
    for (bool harmony : { false, true })
        expectRecovery (harmony ? "voice chain with harmony and echo" : "voice chain", [harmony] {
            auto s = std::make_shared<VoiceChain>();
            auto params = std::make_shared<VoiceChainParams>();
            params->harmonyOn = harmony;
            params->echoMix = harmony ? 40.0f : 0.0f;
            // The bands must be filled in before prepare, which already receives them.
            for (int b = 0; b < 6; ++b)
                params->eqBands[(size_t) b] = MultiBandEq::defaultVoiceBand (b);
            // The chain reads its input from a buffer of its own, apart from the l and r it is
            // also given, so the left channel is copied there first.
            auto input = std::make_shared<std::vector<float>> (block);
            return Stage { [s, params] (double rate) { s->prepare (rate, params->eqBands); },
                           [s, params, input] (float* l, float* r, int n) {
                               VoiceChainMeters meters;
                               std::copy (l, l + n, input->begin());
                               s->process (input->data(), l, r, n, *params, meters);
                           } };
        });
}

TEST (NonFiniteRecovery, MusicStagesAndLimiter)
{
    expectRecovery ("music equaliser", stereoStage<MusicEqStage> ([] (MusicEqStage& s) {
        s.enabled = true;
        // Non-zero gains make the filters act on the signal; flat bands would leave the music
        // untouched and show nothing about recovery.
        for (int b = 0; b < MusicEqStage::numBands; ++b)
            s.setBand (b, band (2, 100.0f * (float) (b + 1), 6.0f, 1.0f));
    }));
    expectRecovery ("leveller", stereoStage<SongLeveller> ([] (SongLeveller& s) { s.enabled = true; }));
    expectRecovery ("vocal reducer", stereoStage<VocalReducer> ([] (VocalReducer& s) { s.enabled = true; s.amount = 1.0f; }));
    expectRecovery ("small speakers", stereoStage<SmallSpeakers> ([] (SmallSpeakers& s) { s.enabled = true; s.bass = 1.0f; s.width = 0.3f; }));
    // Set after prepare, so the run begins with the switch-on. At 48 kHz the burst at sample 5120
    // enters during the muted latency, and transposed sound is heard from about sample 8224, so
    // the later blocks show whether the burst stayed in the engine.
    expectRecovery ("transposer", stereoStage<MusicTransposer> ([] (MusicTransposer& s) { s.targetSemitones = 3; }));
    expectRecovery ("vocal space", [] {
        auto s = std::make_shared<VocalSpaceStage>();
        auto voice = std::make_shared<std::vector<float>> (block);
        return Stage { [s] (double rate) { s->prepare (rate); s->enabled = true; s->depthDb = 6.0f; },
                       [s, voice] (float* l, float* r, int n) {
                           // The right channel doubles as the voice signal. It is copied because
                           // process also receives r itself as music to work on.
                           std::copy (r, r + n, voice->begin());
                           s->process (l, r, voice->data(), nullptr, n);
                       } };
    });
    expectRecovery ("limiter", stereoStage<PeakLimiter> ([] (PeakLimiter& s) { s.setThreshold (0.5f); }));
}

TEST (NonFiniteRecovery, WholeProcessorAfterBurstsInTheInputAndTheSettings)
{
    // A null param means that only the audio is spoilt. In the other rows the named parameter
    // turns to NaN in the same block as the audio burst.
    struct Poison { const char* name; const char* param; };
    const Poison settings[] = { { "input only", nullptr }, { "MUSIC_VOLUME", "MUSIC_VOLUME" }, { "EQ1_FREQ", "EQ1_FREQ" },
                                { "MIC_VOLUME", "MIC_VOLUME" }, { "REVERB_MIX", "REVERB_MIX" } };
    for (double rate : rates)
        for (const auto& poison : settings)
        {
            SCOPED_TRACE (std::to_string ((int) rate) + " Hz, " + poison.name);
            // The AudioProcessor constructor picks up its wrapper type from this call, so it has
            // to come before the processor is created.
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
            LarimonAudioProcessor processor;
            processor.prepareToPlay (rate, block);
            // Writing to this atomic goes past the parameter's normal range conversion, which is
            // how a NaN can get in at all.
            std::atomic<float>* raw = poison.param != nullptr ? processor.parameters.getRawParameterValue (poison.param) : nullptr;
            if (poison.param != nullptr)
            {
                // The lookup gives null for an unknown ID, so a renamed parameter stops the test
                // here and not with a crash further down.
                ASSERT_NE (raw, nullptr);
            }
            // Kept so that the setting can be put back after the poisoned block.
            const float good = raw != nullptr ? raw->load() : 0.0f;

            const auto noise = mireltest::uniformNoise (block * 48, 3u, 0.3f);
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            for (int b = 0; b < 48; ++b)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block; ++i)
                        buffer.setSample (ch, i, noise[(size_t) (b * block + i)] * (ch ? 0.8f : 1.0f));
                if (b == 16)
                {
                    // The two channels get different bad values at different positions in the same
                    // block.
                    buffer.setSample (0, 10, qnan);
                    buffer.setSample (1, 100, pinf);
                    if (raw != nullptr)
                        raw->store (qnan);
                }
                // Restored before block 17 is processed, so the NaN setting lasts for block 16
                // only. From here on a non-finite output can come only from state kept inside the
                // processor, for example a smoothed gain or a filter memory.
                if (b == 17 && raw != nullptr)
                    raw->store (good);
                processor.processBlock (buffer, midi);
                // Block 16 is not checked; blocks 17 to 47 must be finite on both channels.
                if (b > 16)
                {
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < block; ++i)
                            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "block " << b << " sample " << i;
                }
            }
        }
}
