// The song colour on 10 s of stereo at 48 kHz in blocks of 512, each preset at amount 60, beside
// the same topology built from juce::dsp: five IIR filters, the crossovers at 200 Hz and 3 kHz and
// the 3 kHz all-pass as Linkwitz-Riley filters, three compressors and a tanh wave shaper.

#include "takes/export/MasterColour.h"

#include "BenchSupport.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
// The 480000 frames make 937 whole blocks and a last one of 256 frames, so both chains must take a
// block shorter than this.
constexpr int blockSize = 512;
constexpr int seconds = 10;
constexpr int frames = (int) rate * seconds;

struct Programme
{
    std::vector<float> left = benchsupport::uniformNoise (frames, 1, 0.3f), right = benchsupport::uniformNoise (frames, 2, 0.3f);
};

void reportRealTime (benchmark::State& state)
{
    // A rate counter is divided by the measured time, so this gives seconds of sound per second of
    // work: 10 s of sound in 20 ms reads as 500.
    state.counters["x_real_time"] = benchmark::Counter ((double) state.iterations() * seconds, benchmark::Counter::kIsRate);
}

void BM_MasterColour (benchmark::State& state)
{
    const Programme source;
    auto l = source.left, r = source.right;
    MasterColourProcessor m;
    m.sampleRate = rate;
    m.preset = (int) state.range (0);
    m.amount = 60.0f;
    m.updateSettings();
    m.reset();
    for (auto _ : state)
    {
        for (int i = 0; i < frames; i += blockSize)
            m.process (l.data() + i, r.data() + i, std::min (blockSize, frames - i));
        benchmark::DoNotOptimize (l.data());
    }
    reportRealTime (state);
}

// The same stages from juce::dsp, at the preset's settings.
class JuceChain
{
public:
    explicit JuceChain (int preset)
    {
        const auto p = makeMasterColourParams (preset);
        // The amount of 60 as a fraction. It scales the decibel values before they become gains,
        // so a 5 dB shelf is set to 3 dB.
        const double a = 0.6;
        using C = juce::dsp::IIR::Coefficients<float>;
        *eq[0].state = *C::makeHighPass (rate, juce::jmax (20.0f, p.highPassHz));
        *eq[1].state = *C::makeLowShelf (rate, p.lowShelfHz, 0.7071f, juce::Decibels::decibelsToGain ((float) (p.lowShelfDb * a)));
        *eq[2].state = *C::makePeakFilter (rate, p.peak1Hz, p.peak1Q, juce::Decibels::decibelsToGain ((float) (p.peak1Db * a)));
        *eq[3].state = *C::makePeakFilter (rate, p.peak2Hz, p.peak2Q, juce::Decibels::decibelsToGain ((float) (p.peak2Db * a)));
        *eq[4].state = *C::makeHighShelf (rate, p.highShelfHz, 0.7071f, juce::Decibels::decibelsToGain ((float) (p.highShelfDb * a)));
        const juce::dsp::ProcessSpec spec { rate, (juce::uint32) blockSize, 2 };
        // The coefficients are in place before prepare, which makes one filter per channel sharing
        // them.
        for (auto& f : eq)
            f.prepare (spec);
        shaper.functionToUse = [] (float x) { return std::tanh (x); };
        // The cutoffs may be set ahead of prepare, since prepare works the filter coefficients out
        // again for the 48 kHz in the spec.
        split200.setCutoffFrequency (200.0f);
        split3000.setCutoffFrequency (3000.0f);
        allPass3000.setCutoffFrequency (3000.0f);
        allPass3000.setType (juce::dsp::LinkwitzRileyFilterType::allpass);
        for (auto* f : { &split200, &split3000, &allPass3000 })
            f->prepare (spec);
        // Low, mid, high is also the order of the band buffers filled in process, so index b must
        // mean the same band in both places.
        const MasterColourParams::Band* bandSettings[] = { &p.low, &p.mid, &p.high };
        for (int b = 0; b < 3; ++b)
        {
            compressors[b].setThreshold (-14.0f + bandSettings[b]->thresholdDb);
            // The part of the ratio above 1 is scaled, so 3:1 becomes 2.2:1 and a band at 1:1
            // stays uncompressed.
            compressors[b].setRatio ((bandSettings[b]->ratio - 1.0f) * (float) a + 1.0f);
            compressors[b].setAttack (bandSettings[b]->attackMs);
            compressors[b].setRelease (bandSettings[b]->releaseMs);
            compressors[b].prepare (spec);
            // Allocated here, so process need not allocate, but must not be given more than
            // blockSize frames.
            bands[b].setSize (2, blockSize);
        }
        // Scaled around 1, the neutral width: a preset width of 1.5 becomes 1.3.
        width = (float) ((p.width - 1.0) * a + 1.0);
    }

    // Works in place: the filters and the shaper run over the caller's buffers, then the sound is
    // split into three bands, compressed band by band and summed back into the same buffers.
    void process (float* left, float* right, int n)
    {
        float* channels[] = { left, right };
        juce::dsp::AudioBlock<float> block (channels, 2, (size_t) n);
        juce::dsp::ProcessContextReplacing<float> context (block);
        for (auto& f : eq)
            f.process (context);
        shaper.process (context);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                float low, rest, mid, high;
                split200.processSample (ch, channels[ch][i], low, rest);
                // The split at 3 kHz turns the phase of mid and high, so the low band gets the
                // same turn from an all-pass. Without it the three bands would not sum flat around
                // the crossovers.
                low = allPass3000.processSample (ch, low);
                split3000.processSample (ch, rest, mid, high);
                bands[0].setSample (ch, i, low);
                bands[1].setSample (ch, i, mid);
                bands[2].setSample (ch, i, high);
            }
        for (int b = 0; b < 3; ++b)
        {
            // The block covers n frames and not the whole buffer, or a short last block would also
            // compress samples left from the block before.
            juce::dsp::AudioBlock<float> bandBlock (bands[b].getArrayOfWritePointers(), 2, (size_t) n);
            compressors[b].process (juce::dsp::ProcessContextReplacing<float> (bandBlock));
        }
        for (int i = 0; i < n; ++i)
        {
            const float l = bands[0].getSample (0, i) + bands[1].getSample (0, i) + bands[2].getSample (0, i);
            const float r = bands[0].getSample (1, i) + bands[1].getSample (1, i) + bands[2].getSample (1, i);
            // Width scales the side signal alone. With l = 1, r = 0 and a width of 1.3, m is 0.5
            // and s is 0.65, so left becomes 1.15 and right -0.15; a width of 1 gives l and r
            // back.
            const float m = (l + r) * 0.5f, s = (l - r) * 0.5f * width;
            left[i] = m + s;
            right[i] = m - s;
        }
    }

private:
    using Filter = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;
    Filter eq[5];
    juce::dsp::WaveShaper<float, std::function<float (float)>> shaper;
    // These keep their state per channel, which is why processSample takes the channel index and
    // one object serves both sides.
    juce::dsp::LinkwitzRileyFilter<float> split200, split3000, allPass3000;
    juce::dsp::Compressor<float> compressors[3];
    juce::AudioBuffer<float> bands[3];
    float width = 1.0f;
};

void BM_JuceDspChain (benchmark::State& state)
{
    const Programme source;
    // Copies, because the chain writes its output over its input and the source is const.
    auto l = source.left, r = source.right;
    JuceChain chain ((int) state.range (0));
    for (auto _ : state)
    {
        for (int i = 0; i < frames; i += blockSize)
            chain.process (l.data() + i, r.data() + i, std::min (blockSize, frames - i));
        benchmark::DoNotOptimize (l.data());
    }
    reportRealTime (state);
}
} // namespace

BENCHMARK (BM_MasterColour)->DenseRange (1, 5)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_JuceDspChain)->DenseRange (1, 5)->Unit (benchmark::kMillisecond);
