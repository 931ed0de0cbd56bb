// Readies every DSP member for a sample rate and block size, in the order the block relies on.
#include "PluginProcessor.h"
#include "FeedbackNotchesState.h"
#include "MusicInputRing.h"
#include "StandaloneHost.h"

#include <cmath>

void LarimonAudioProcessor::prepareMusicReader() noexcept
{
    musicRing.resetReader();
}

void LarimonAudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // The comparison also fails for NaN, so zero, negative, NaN and anything up to 8000 Hz all
    // become 48000. Everything below uses this checked rate, not the argument.
    const double rate = newSampleRate > 8000.0 ? newSampleRate : 48000.0;
    sampleRate.store (rate);

    std::array<EqBand, VoiceChain::numEqBands> voiceBands;
    for (int i = 0; i < VoiceChain::numEqBands; ++i)
        voiceBands[(size_t) i] = equaliserBands.getVoiceEqBand (i);
    voiceChain.prepare (rate, voiceBands);

    sfxEngine.prepare (rate);
    voiceOverMusicMeter.prepare (rate);

    // About 0.891 as linear gain; both limiters get the same ceiling.
    const float ceiling = std::pow (10.0f, -0.05f); // -1 dBFS
    for (auto* limiter : { &streamLimiter, &outputLimiter })
    {
        limiter->prepare (rate);
        limiter->setThreshold (ceiling);
    }

    // Read after both stages were prepared above, since their delays may depend on the rate. The
    // output limiter is not part of the sum. The dry lead stored below is the voice chain's share
    // alone.
    const int latencySamples = voiceChain.getLatencySamples() + streamLimiter.getLatencySamples();
    if (latencySamples != getLatencySamples())
        setLatencySamples (latencySamples);
    preparedLatencies.reportedSamples.store (latencySamples);
    preparedLatencies.dryLeadSamples.store (voiceChain.getLatencySamples());

    prepareMusicReader();

    musicTransposer.prepare (rate);

    std::array<EqBand, MusicEqStage::numBands> musicBands;
    for (int i = 0; i < MusicEqStage::numBands; ++i)
        musicBands[(size_t) i] = equaliserBands.getMusicEqBand (i);
    musicEqStage.setBands (musicBands);
    musicEqStage.prepare (rate);

    vocalSpaceStage.prepare (rate);
    songLeveller.prepare (rate);
    vocalReducer.prepare (rate);
    smallSpeakers.prepare (rate);

    // Room for up to L - 4096 samples of music alignment behind the stream.
    const int wanted = juce::nextPowerOfTwo (4096 + (int) (0.5 * rate));
    // At 48000 Hz, 4096 + 24000 = 28096 rounds up to 32768 samples. A repeat call at the same rate
    // keeps the allocation, but that buffer may hold old music and a resized one holds undefined
    // samples, so it is cleared before the write index returns to 0.
    if (musicDelay.musicDelayLine.getNumSamples() != wanted || musicDelay.musicDelayLine.getNumChannels() != 2)
        musicDelay.musicDelayLine.setSize (2, wanted);
    if (! musicDelay.musicDelayLine.hasBeenCleared())
        musicDelay.musicDelayLine.clear();
    musicDelay.musicDelayWriteIndex = 0;

    // Device latencies: only the program's own device holder knows them.
    if (auto* dm = standaloneDeviceManager())
        if (auto* device = dm->getCurrentAudioDevice())
        {
            const int buffer = device->getCurrentBufferSizeSamples();
            const int input = device->getInputLatencyInSamples();
            const int output = device->getOutputLatencyInSamples();
            int roundTrip = output + input;
            if (device->getTypeName() == "CoreAudio")
                roundTrip += 2 * buffer;
            controls.deviceRoundTripSamples.store (juce::jmax (0, roundTrip));
            // Only the input latency beyond one buffer counts here: 600 samples with a 480-sample
            // buffer at 48000 Hz gives 120 samples, or 2.5 ms. A driver that reports less than one
            // buffer gives 0 instead of a negative time.
            latency.inputExtraLatencyMs.store (juce::jmax (0, input - buffer) * 1000.0 / rate);
            latency.outputLatencyMs.store (output * 1000.0 / rate);
            latency.deviceBufferMs.store (buffer * 1000.0 / rate);
        }

    // Ten milliseconds, so 480 samples at 48000 Hz.
    streamPeakHistory.period = juce::jmax (32, (int) (0.01 * rate));
    streamPeakHistory.runningPeak = 0.0f;
    streamPeakHistory.samplesAccumulated = 0;

    takePlayer.prepare (rate, maximumExpectedSamplesPerBlock);

    // A take at another rate cannot go on.
    if (recorder.recording.load() && std::abs (recordStartSampleRate - rate) > 0.5)
        recorder.stop();

    feedbackSuppressor.prepare (rate);
    feedbackSuppressor.postSavedNotches (feedbacknotches::read (parameters.state));
}
