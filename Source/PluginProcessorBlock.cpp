// The audio block: the call wrapper, then the input stage and the voice chain of each slice.
#include "PluginProcessor.h"
#include "dsp/RestingBlocks.h"
#include "MeterSmoothing.h"
#include "MusicInputRing.h"
#include "platform/MissingInput.h"

#include <cmath>

namespace
{
// A host may hand samples that are not finite numbers; one of them would stay in every filter
// state for good, so they count as silence from the entry on.
void sanitise (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    // Cleans the host's buffer in place, so the slices cut from it later see the cleaned samples
    // too. NaN and both infinities become 0; finite values pass unchanged, however large.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* x = buffer.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (x[i]))
                x[i] = 0.0f;
    }
}
// Both channels zero (of either sign).
bool inputBlockSilent (const float* in0, const float* in1, int n) noexcept
{
    return mirel::dsp::allZero (in0, n) && mirel::dsp::allZero (in1, n);
}
} // namespace

// Prepares the whole host buffer, then hands it to processSlice in pieces of at most maxBlock
// samples, and finally times the work against the duration of the block.
void LarimonAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto startTicks = juce::Time::getHighResolutionTicks();
    const juce::ScopedNoDenormals noDenormals;
    blockStatus.blockCounter.fetch_add (1);

    const int numIn = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    const int numOut = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    const int total = buffer.getNumSamples();
    // Output channels without a matching input may hold leftover samples, so they are emptied
    // before anything is mixed into them.
    for (int ch = numIn; ch < numOut; ++ch)
        buffer.clear (ch, 0, total); // skipped by the buffer when already marked clear

    // processSlice reads channel 0 without asking, so it needs at least one input. Leaving here
    // also keeps empty calls out of the load figures.
    if (numIn == 0 || total == 0)
        return;

    sanitise (buffer, numIn, total);

    if (total <= maxBlock)
    {
        processSlice (buffer, total);
    }
    else
    {
        // The last slice takes the remainder: with a maxBlock of 1024, 2500 samples would run as
        // 1024, 1024 and 452. Filter, gain and envelope state carries over from one slice to the
        // next.
        for (int offset = 0; offset < total; offset += maxBlock)
        {
            const int n = juce::jmin (maxBlock, total - offset);
            // Refers to the same channels; up to 32 channel pointers live inside the buffer object.
            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), offset, n);
            processSlice (slice, n);
        }
    }

    const auto endTicks = juce::Time::getHighResolutionTicks();
    const double elapsed = juce::Time::highResolutionTicksToSeconds (endTicks - startTicks);
    // The time the block lasts when played. 480 samples at 48000 Hz last 10 ms, so 2 ms of work is
    // a load of 20 percent.
    const double blockSeconds = total / sampleRate.load();
    const float loadPercent = blockSeconds > 0.0 ? (float) (elapsed / blockSeconds * 100.0) : 5.0f;
    // The displayed figure is stretched and clamped: a load of 20 becomes 20 * 1.5 + 6 = 36, and
    // from 62 upwards it stays at 99. The store below moves the meter a tenth of the way per call,
    // while loadMeter gets the unstretched percentage.
    const float figure = juce::jlimit (4.0f, 99.0f, loadPercent * 1.5f + 6.0f);
    meters.dspLoad.store (meters.dspLoad.load() * 0.9f + figure * 0.1f);
    if (blockSeconds > 0.0)
        loadMeter.recordBlock (loadPercent, blockSeconds, juce::Time::highResolutionTicksToSeconds (endTicks));
}

// Runs one slice of at most maxBlock samples in place. The order matters: the input is copied into
// the work buffers first, because the output pointers taken later refer to the same channels and
// overwrite it. Taps and stems are copied between the steps, so moving a step changes what they
// contain.
void LarimonAudioProcessor::processSlice (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    const int numIn = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    const int numOut = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    const float* in0 = buffer.getReadPointer (0);
    const float* in1 = numIn > 1 ? buffer.getReadPointer (1) : nullptr;
    const double rate = sampleRate.load();

    // The camera's sync measurement listens for a clap only while it runs.
    if (clapDetector.isEnabled())
        clapDetector.scanBlock (in0, in1, n, rate, juce::Time::getMillisecondCounterHiRes());

    const bool bypass = paramPointers.bypassParam->load() > 0.5f;
    VoiceParamValues voiceValues;
    // Each parameter is read once here, so the whole slice works with one set of values.
    for (size_t i = 0; i < voiceValues.size(); ++i)
        voiceValues[i] = paramPointers.voiceParamPointers[i]->load (std::memory_order_relaxed);
    // Replaces the complete parameter set, so the overrides further down must come after this line
    // and last for this slice only.
    voiceChainParams = readVoiceChainParams (voiceValues);

    const InputStage input = runInputStage (in0, in1, n, rate);
    copyToMicTap (n);

    // The recording flag holds for the whole block.
    const bool recordingBlock = recorder.recording.load();
    recorder.noteMissingInput (mirel::platform::missingInputFrames().load (std::memory_order_relaxed));
    // Taken before the high-pass, the feedback suppressor and the calibration gain, so the dry
    // stem has trim and channel choice but none of those. Mute and microphone volume are not
    // applied to it either; they reach the chain as parameters below.
    if (recordingBlock)
        std::copy (buffers.voiceBuffer, buffers.voiceBuffer + n, buffers.dryStemBuffer);

    voiceChain.inputHighPass.processSamples (buffers.voiceBuffer, n);

    const bool speaker = paramPointers.speakerModeParam->load() > 0.5f;
    const bool calibrating = calibration.calibrationActive.load();
    runFeedbackSuppressor (n, speaker, calibrating, bypass);
    applyCalibrationGain (n, rate, calibrating);

    // Measured after suppression and calibration gain, so the level describes what the chain is
    // about to receive.
    const float levelDb = measureVoiceLevel (n);
    updateInputMeters (input);

    // What the processor decides for the chain.
    voiceChainParams.inputMuted = input.muted;
    voiceChainParams.micVolume = input.micVolume;
    if (calibrating)
        voiceChainParams.gateRangeDb = 0.0f;
    // In speaker mode the make-up gain is capped at 3 dB, a factor of about 1.41; otherwise 1000
    // dB is too high to act as a limit.
    voiceChainParams.makeupCapDb = speaker ? 3.0f : 1000.0f;

    // The voice chain writes the processed voice into the output channels.
    float* out0 = buffer.getWritePointer (0);
    float* out1 = numOut > 1 ? buffer.getWritePointer (1) : nullptr;
    VoiceChainMeters chainMeters;
    voiceChain.process (buffers.voiceBuffer, out0, out1, n, voiceChainParams, chainMeters, voiceAnalysisRing.samples,
                        &voiceAnalysisRing.count);

    publishPitchReadouts (chainMeters, n, rate, input.muted, levelDb);
    meters.gateGainMeter.store (chainMeters.gateGain);
    meters.compressorReductionMeter.store (chainMeters.compressorReductionDb);

    // The limiter must follow the chain, since it works on the chain's output. Outside a
    // measurement its envelope is cleared, so the next measurement does not start with gain
    // reduction left from an old peak.
    if (calibrating)
        limitCalibrationOutput (out0, out1, n, rate);
    else
        calibration.calibrationLimiterEnvelope = 0.0f;

    if (recordingBlock)
        copyProcessedStem (out0, out1, n);

    readMusicBlock (n, rate);
    processMusicAndOutputs (buffer, n, recordingBlock, speaker);
}

// Trim, channel choice and mutes: the raw microphone into rawInputBuffer, the trimmed voice into voiceBuffer.
LarimonAudioProcessor::InputStage LarimonAudioProcessor::runInputStage (const float* in0, const float* in1, int n,
                                                                         double rate) noexcept
{
    // Mutes are only reported in the result: voiceBuffer is filled with the trimmed voice even
    // when muted is set. The peak is taken before the trim.
    InputStage result;
    const float trimDb = paramPointers.inputTrimParam->load();
    result.muted = controls.micMuted.load() || controls.inputMutedByGuardian.load() || micPausedForSpeakers.load();
    result.micVolume = result.muted ? 0.0f : paramPointers.micVolumeParam->load() / 100.0f;
    // Decibels to a factor: -6 dB gives 10^(-0.3), about 0.5. At -100 dB or below the target is
    // exactly 0, so the voice fades out completely.
    result.trimTarget = trimDb > -100.0f
                            ? blockFactors.trimGain.get (trimDb, [] (double db) { return std::pow (10.0f, (float) db / 20.0f); })
                            : 0.0f;
    const float trimTarget = result.trimTarget;

    float targetLeft = 1.0f, targetRight = 1.0f;
    // Equal channels get half each, so identical signals add up to the level of one. The default
    // case covers differing and not yet measured channels and adds both at full gain.
    switch (inputStage.autoChannelMode.load())
    {
        case leftOnly: targetLeft = 1.0f; targetRight = 0.0f; break;
        case rightOnly: targetLeft = 0.0f; targetRight = 1.0f; break;
        case channelsEqual: targetLeft = 0.5f; targetRight = 0.5f; break;
        default: break;
    }
    // Share of the remaining distance the channel gains cover per sample, for a time constant of
    // 20 ms. At 48000 Hz it is 1 - exp(-1/960), about 0.00104.
    const float c20 = blockFactors.channelFollow.get (-1.0 / (rate * 0.02), [] (double x) { return (float) (1.0 - std::exp (x)); });
    // 0 mixes both channels with the automatic gains, 2 takes the second channel, and other values
    // take the first. With a single input the first is used in every mode.
    const int mode = controls.inputChannelMode.load();

    float peakLeft = 0.0f, peakRight = 0.0f;
    double sumL = 0.0, sumR = 0.0, sumLR = 0.0;
    const float gainLeft = inputStage.channelGainLeft, gainRight = inputStage.channelGainRight;
    const float trimGain = inputStage.inputTrimGain;
    // Asks whether one more step would change the stored float at all. A glide can stall just
    // short of its target once the step is too small to register, so comparing with the target
    // itself might never succeed.
    const auto settled = [] (float value, float target, float coefficient) {
        return mirel::dsp::sameBits (value + (target - value) * coefficient, value);
    };
    // The channel gains matter only in mode 0, because the full loop below moves them in that mode
    // alone. The trim moves in every mode and must have settled in any case.
    if (inputBlockSilent (in0, in1, n) && settled (trimGain, trimTarget, 0.005f)
        && (mode != 0 || (settled (gainLeft, targetLeft, c20) && settled (gainRight, targetRight, c20))))
    {
        // Silence with the gains settled: the peaks and sums stay 0 and every step leaves the
        // gains where they are.
        for (int i = 0; i < n; ++i)
        {
            // Uses the same arithmetic as the full loop, so both paths give identical results,
            // down to the sign of a zero.
            const float l = in0[i];
            const float r = in1 != nullptr ? in1[i] : 0.0f;
            float x = l;
            if (mode == 0 && in1 != nullptr)
                x = gainRight * r + gainLeft * l;
            else if (mode == 2 && in1 != nullptr)
                x = r;
            buffers.rawInputBuffer[i] = x;
            buffers.voiceBuffer[i] = trimGain * x;
        }
        // The detector still has to run in silence, otherwise its averaged energies would freeze
        // instead of decaying.
        if (in1 != nullptr)
            detectInputChannelMode (0.0, 0.0, 0.0, n);
        result.peak = 0.0f;
        return result;
    }
    for (int i = 0; i < n; ++i)
    {
        const float l = in0[i];
        const float r = in1 != nullptr ? in1[i] : 0.0f;
        peakLeft = juce::jmax (peakLeft, std::abs (l));
        peakRight = juce::jmax (peakRight, std::abs (r));
        sumL += (double) l * l;
        sumR += (double) r * r;
        sumLR += (double) l * r;

        float x = l;
        if (mode == 0)
        {
            // The gains glide per sample, so a change of the detected mode does not click. They
            // move even with one input, although they are not applied then.
            inputStage.channelGainLeft += (targetLeft - inputStage.channelGainLeft) * c20;
            inputStage.channelGainRight += (targetRight - inputStage.channelGainRight) * c20;
            if (in1 != nullptr)
                x = inputStage.channelGainRight * r + inputStage.channelGainLeft * l;
        }
        else if (mode == 2 && in1 != nullptr)
        {
            x = r;
        }
        buffers.rawInputBuffer[i] = x;
        // The trim follows with a fixed 0.005 per sample, a time constant of about 200 samples:
        // some 4 ms at 48000 Hz.
        inputStage.inputTrimGain += (trimTarget - inputStage.inputTrimGain) * 0.005f;
        buffers.voiceBuffer[i] = inputStage.inputTrimGain * x;
    }
    // Runs after the loop, so a newly detected mode sets the targets from the next slice on.
    if (in1 != nullptr)
        detectInputChannelMode (sumL, sumR, sumLR, n);

    result.peak = juce::jmax (peakLeft, peakRight);
    return result;
}

// The raw microphone for the automatic set-up: what fits.
void LarimonAudioProcessor::copyToMicTap (int n) noexcept
{
    // The copies below use micTapBuffer without testing it, so the flag may be set only while the
    // buffer exists.
    if (! micTap.micTapEnabled.load())
        return;
    int start1, size1, start2, size2;
    // The free room may wrap around the end of the buffer, hence two regions. With 300 places
    // free, a slice of 512 keeps its first 300 samples and drops the rest. finishedWrite comes
    // last, as it makes the samples visible to the reader.
    micTap.micTapFifo.prepareToWrite (juce::jmin (n, micTap.micTapFifo.getFreeSpace()), start1, size1, start2, size2);
    std::copy (buffers.rawInputBuffer, buffers.rawInputBuffer + size1, micTap.micTapBuffer.get() + start1);
    std::copy (buffers.rawInputBuffer + size1, buffers.rawInputBuffer + size1 + size2, micTap.micTapBuffer.get() + start2);
    micTap.micTapFifo.finishedWrite (size1 + size2);
}

// Runs in speaker mode and while the speakers are measured; the measurement listens more keenly.
void LarimonAudioProcessor::runFeedbackSuppressor (int n, bool speaker, bool calibrating, bool bypass) noexcept
{
    // Bypass switches the suppressor off even during a measurement. process is called in either
    // case, and the settings must be in place before it.
    feedbackSuppressor.enabled = (speaker || calibrating) && ! bypass;
    feedbackSuppressor.testMode = calibrating;
    float sensitivity = paramPointers.feedbackSensitivityParam->load() / 100.0f;
    if (calibrating)
        sensitivity = juce::jmax (sensitivity, 0.7f);
    feedbackSuppressor.sensitivity = juce::jlimit (0.0f, 1.0f, sensitivity);
    // The chain has not run for this slice yet, so this pitch comes from the one before.
    feedbackSuppressor.voicePitchValid = voiceChain.isPitchTracked();
    feedbackSuppressor.voicePitchHz = voiceChain.isPitchTracked() ? voiceChain.getTrackedHz() : 0.0f;
    feedbackSuppressor.process (buffers.voiceBuffer, n);
}

// The measurement's gain; it glides back to unity once the measurement ends.
void LarimonAudioProcessor::applyCalibrationGain (int n, double rate, bool calibrating) noexcept
{
    const float calibrationTarget =
        calibrating ? std::pow (10.0f, juce::jlimit (-24.0f, 12.0f, calibration.calibrationGainDb.load()) / 20.0f) : 1.0f;
    // The exact comparison works because the end of this method snaps the gain to 1 after the
    // glide.
    if (calibrationTarget == 1.0f && calibration.calibrationGain == 1.0f)
        return;

    const float c5 = (float) (1.0 - std::exp (-1.0 / (rate * 0.005)));
    for (int i = 0; i < n; ++i)
    {
        calibration.calibrationGain += (calibrationTarget - calibration.calibrationGain) * c5;
        buffers.voiceBuffer[i] *= calibration.calibrationGain;
    }
    // The glide alone may never reach exactly 1. From a gain of 4 it takes about ten time
    // constants of 5 ms to come within 0.0001; then the snap lets later calls return early.
    if (! calibrating && std::abs (calibration.calibrationGain - 1.0f) < 0.0001f)
        calibration.calibrationGain = 1.0f;
}

// The voice level before the chain, in dB (-100 for silence).
float LarimonAudioProcessor::measureVoiceLevel (int n) noexcept
{
    double sumSquares = 0.0;
    for (int i = 0; i < n; ++i)
        sumSquares += (double) buffers.voiceBuffer[i] * buffers.voiceBuffer[i];
    // A constant amplitude of 0.1 gives -20 dB. The divisor is at least 1, and the test below
    // keeps zero away from the logarithm.
    const double rms = std::sqrt (sumSquares / juce::jmax (n, 1));
    const float levelDb = rms > 0.0 ? (float) juce::jmax (-100.0, 20.0 * std::log10 (rms)) : -100.0f;
    meters.voiceRmsDb.store (levelDb);
    return levelDb;
}

void LarimonAudioProcessor::updateInputMeters (const InputStage& input) noexcept
{
    // Uses the trim's target rather than its gliding value. A peak of 0.5 with no trim and 80
    // percent volume gives 0.4. The voice counts as present above 0.004, about -48 dB.
    const float level = input.muted ? 0.0f : input.peak * input.trimTarget * input.micVolume;
    blockStatus.voiceSignalPresent.store (level > 0.004f);
    smoothMeter (meters.micMeter, level * 2.8f);
    smoothMeter (meters.micMeterSoft, level * 2.5f);
}

// The pitch for the displays: the current pitch, the note queue, the history and the frame queue.
void LarimonAudioProcessor::publishPitchReadouts (const VoiceChainMeters& chainMeters, int n, double rate, bool muted,
                                                  float levelDb) noexcept
{
    const float seconds = (float) (n / rate);
    meters.pitchHz.store (chainMeters.detectedHz);
    // Queues voiced, unmuted slices only, and drops the new note when the queue is full rather
    // than waiting.
    if (chainMeters.detectedHz > 0.0f && ! muted && pitchFifos.pitchNoteFifo.getFreeSpace() > 0)
    {
        const auto scope = pitchFifos.pitchNoteFifo.write (1);
        const int slot = scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2;
        // MIDI note numbers with fractions: 440 Hz is 69, 220 Hz is 57. The scope marks the slot
        // as written when it ends, after this assignment.
        pitchFifos.pitchNotes[slot] = { 12.0f * std::log2 (chainMeters.detectedHz / 440.0f) + 69.0f, seconds };
    }

    // A detected note of 60.3 corrected by -30 cents gives 60.0; 0 stands for no pitch.
    const float corrected = chainMeters.detectedNote > 0.0f ? chainMeters.detectedNote + chainMeters.correctionCents / 100.0f : 0.0f;
    const int h = pitchHistory.writeIndex.load (std::memory_order_relaxed);
    pitchHistory.detected[h].store (chainMeters.detectedNote, std::memory_order_relaxed);
    pitchHistory.corrected[h].store (corrected, std::memory_order_relaxed);
    pitchHistory.target[h].store (chainMeters.targetNote, std::memory_order_relaxed);
    // The release store comes after the three values, so a reader that acquires the index also
    // sees the entry before it.
    pitchHistory.writeIndex.store ((h + 1) % PitchHistory::size, std::memory_order_release);

    if (pitchFifos.pitchFrameFifo.getFreeSpace() > 0)
    {
        // Unlike the note queue, this one also takes unvoiced and muted slices, with notes of 0,
        // so their durations are kept.
        const bool voiced = chainMeters.detectedNote > 0.0f && ! muted;
        const auto scope = pitchFifos.pitchFrameFifo.write (1);
        const int slot = scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2;
        pitchFifos.pitchFrames[slot] = { voiced ? chainMeters.detectedNote : 0.0f, voiced ? corrected : 0.0f, levelDb, seconds };
    }
}

// While the speakers are measured the voice never exceeds 10^-0.6.
void LarimonAudioProcessor::limitCalibrationOutput (float* out0, float* out1, int n, double rate) noexcept
{
    const float t = std::pow (10.0f, -0.6f);
    const float release = (float) std::exp (-1.0 / (rate * 0.2));
    for (int i = 0; i < n; ++i)
    {
        // The envelope rises at once and falls with a time constant of 200 ms. Since it is at
        // least as high as the current sample, a peak of 0.5 is scaled by about 0.502 to 0.251
        // without overshoot. Both channels share the gain, which keeps their balance.
        float e = juce::jmax (release * calibration.calibrationLimiterEnvelope, std::abs (out0[i]));
        if (out1 != nullptr)
            e = juce::jmax (e, std::abs (out1[i]));
        calibration.calibrationLimiterEnvelope = e;
        if (e > t)
        {
            const float g = t / e;
            out0[i] *= g;
            if (out1 != nullptr)
                out1[i] *= g;
        }
    }
}

// The chain's output before pads, music and master gain.
void LarimonAudioProcessor::copyProcessedStem (const float* out0, const float* out1, int n) noexcept
{
    std::copy (out0, out0 + n, buffers.processedStemLeft);
    const float* right = out1 != nullptr ? out1 : out0;
    std::copy (right, right + n, buffers.processedStemRight);
}

void LarimonAudioProcessor::readMusicBlock (int n, double rate) noexcept
{
    const bool karaoke = controls.karaokeActive.load();
    MusicInputRing::BlockInputs in;
    in.deviceRate = rate;
    in.karaoke = karaoke;
    // Music is heard only when mixed in and not muted; the self-capture guard silences it too,
    // except in karaoke. readBlock is called even with a target of 0.
    in.gainTarget = (controls.musicMixedIn.load() && ! controls.musicMuted.load() && (! controls.selfCaptureGuard.load() || karaoke))
                        ? paramPointers.musicVolumeParam->load() / 100.0f
                        : 0.0f;
    musicRing.readBlock (in, n, buffers.musicLeft, buffers.musicRight, buffers.musicReference);
}

void LarimonAudioProcessor::detectInputChannelMode (double sumL, double sumR, double sumLR, int n) noexcept
{
    if (n <= 0)
        return;
    const double sr = sampleRate.load();
    const double rate = sr > 8000.0 ? sr : 48000.0;
    // The step grows with the slice length, so the 300 ms averaging runs equally fast for any
    // slicing: 480 samples at 48000 Hz give about 0.033.
    const float a = blockFactors.channelEnergyFollow.get (-n / (rate * 0.3), [] (double x) { return (float) (1.0 - std::exp (x)); });
    inputStage.energyLeft += ((float) (sumL / n) - inputStage.energyLeft) * a;
    inputStage.energyRight += ((float) (sumR / n) - inputStage.energyRight) * a;
    inputStage.energyCross += ((float) (sumLR / n) - inputStage.energyCross) * a;

    const int current = inputStage.autoChannelMode.load();
    int proposal = current;
    // With both mean squares below 1e-7, about -70 dB, there is nothing to judge and the current
    // mode stays.
    if (! (inputStage.energyLeft < 1e-7f && inputStage.energyRight < 1e-7f))
    {
        // A ratio of energies, not amplitudes: 0.001 means the right channel is 30 dB below the
        // left.
        const double ratio = inputStage.energyRight / juce::jmax ((double) inputStage.energyLeft, 1e-20);
        if (ratio < 0.001)
            proposal = leftOnly;
        else if (ratio > 1000.0)
            proposal = rightOnly;
        else
        {
            // Normalised to 1 for signals of the same shape. A right channel at 0.8 of the left
            // has a ratio of 0.64 and counts as equal; at 0.5 the ratio is 0.25 and the channels
            // differ, as they do when one is inverted.
            const double correlation = inputStage.energyCross / std::sqrt (juce::jmax ((double) inputStage.energyLeft * inputStage.energyRight, 1e-30));
            proposal = (correlation > 0.95 && ratio > 0.5 && ratio < 2.0) ? channelsEqual : channelsDiffer;
        }
    }

    if (proposal == current)
    {
        inputStage.autoChannelCandidate = proposal;
        inputStage.autoChannelCandidateSeconds = 0.0;
        return;
    }
    // The hold time has to be collected by one uninterrupted candidate, so another proposal starts
    // again from zero.
    if (proposal != inputStage.autoChannelCandidate)
    {
        inputStage.autoChannelCandidate = proposal;
        inputStage.autoChannelCandidateSeconds = 0.0;
    }
    inputStage.autoChannelCandidateSeconds += n / rate;
    // The first result applies at once, a change to differing channels after 50 ms, other changes
    // after a second. With 480 samples at 48000 Hz that is about 5 or 100 slices in a row.
    const double hold = current == channelsUnmeasured ? 0.0 : (proposal == channelsDiffer ? 0.05 : 1.0);
    if (inputStage.autoChannelCandidateSeconds >= hold)
        inputStage.autoChannelMode.store (proposal);
}
