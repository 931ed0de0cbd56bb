// The second half of the audio block: the music path, pads and take preview, the stream mix and
// the device output, both limiters, and the ways out (Mix Out, camera, meters, recorder stems).
#include "PluginProcessor.h"
#include "MeterSmoothing.h"
#include "RingAppend.h"

#include <cmath>

void LarimonAudioProcessor::processMusicAndOutputs (juce::AudioBuffer<float>& buffer, int n, bool recordingBlock,
                                                    bool speakerMode) noexcept
{
    const int numOut = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    float* out0 = buffer.getWritePointer (0);
    float* out1 = numOut > 1 ? buffer.getWritePointer (1) : nullptr;
    const double rate = sampleRate.load();

    const bool karaoke = controls.karaokeActive.load();
    const bool toStream = controls.outputIsStream.load();
    const int monitorMode = controls.monitorMusicMode.load();
    // Music the singer hears straight from its source (the sound card plays it, not the program).
    const bool direct = (monitorMode == 2 || (monitorMode == 0 && controls.heardDirectlyAuto.load())) && ! karaoke;

    const bool transposing = runMusicStages (out0, out1, n, direct, toStream);
    writeMusicAnalysis (n);
    const bool pathActive = isMusicPathActive (transposing);
    blockStatus.musicPathActive.store (pathActive);
    if (speakerMode)
        feedMusicReference (n, pathActive);

    // Voice over music is measured without the pads.
    voiceOverMusicMeter.process (out0, out1, buffers.musicLeft, buffers.musicRight, n);
    sfxEngine.process (out0, out1, n, paramPointers.sfxVolumeParam->load() / 100.0f);

    const OutputRouting routing = chooseOutputRouting (direct, toStream);
    const bool previewOn = takePlayer.renderNextBlock (buffers.previewLeft, buffers.previewRight, n, ! recordingBlock);
    mixStreamAndDevice (out0, out1, n, routing, recordingBlock, previewOn);
    const float streamPeak = limitOutputs (out0, out1, n, routing.separateOutput);

    if (mixOut.mixOutActive.load())
        writeMixOut (n, rate);
    if (cameraAudio.active.load() && n > 0)
        writeCameraAudio (n, rate);
    writeDeviceOutput (out0, out1, n, routing);
    recordStreamPeak (n, streamPeak);
    if (recordingBlock && recorder.recording.load() && n > 0)
        writeRecorderStems (n, out1 != nullptr);
}

// Transposer, vocal reducer, leveller, small speakers, Music EQ and vocal space; holding the
// compare control counts them all off. Returns whether the transposer shifts the music.
bool LarimonAudioProcessor::runMusicStages (const float* voiceLeft, const float* voiceRight, int n, bool direct,
                                            bool toStream) noexcept
{
    const bool compareHeld = controls.musicCompareHeld.load();
    const auto param = [this] (int k) { return paramPointers.musicParams[k]->load(); };

    // Music the singer hears straight from its source is not transposed for the singer.
    const bool applies = ! (direct && ! toStream);
    blockStatus.transposeApplies.store (applies);
    const int transpose = (int) paramPointers.musicTransposeParam->load();
    musicTransposer.targetSemitones = applies ? juce::jlimit (-12, 12, transpose) : 0;
    musicTransposer.process (buffers.musicLeft, buffers.musicRight, n);
    const double rate = sampleRate.load (std::memory_order_relaxed);
    blockStatus.musicTransposeLatencyMs.store (musicTransposer.isActive() && rate > 0.0
                                                   ? (float) (musicTransposer.getEngineLatency() * 1000.0 / rate)
                                                   : 0.0f,
                                               std::memory_order_relaxed);

    vocalReducer.enabled = param (musicVoxOn) > 0.5f && ! compareHeld;
    vocalReducer.amount = juce::jlimit (0.0f, 1.0f, param (musicVoxAmount) / 100.0f);
    vocalReducer.process (buffers.musicLeft, buffers.musicRight, n);

    songLeveller.enabled = param (musicLevelOn) > 0.5f && ! compareHeld;
    const int levelTarget = (int) param (musicLevelTarget);
    songLeveller.targetLufs = levelTarget <= 0 ? -20.0f : (levelTarget == 1 ? -18.0f : -16.0f);
    songLeveller.process (buffers.musicLeft, buffers.musicRight, n);

    smallSpeakers.enabled = param (musicSpkOn) > 0.5f && ! compareHeld;
    smallSpeakers.bass = juce::jlimit (0.0f, 1.0f, param (musicSpkBass) / 100.0f);
    smallSpeakers.width = juce::jlimit (0.0f, 1.5f, param (musicSpkWidth) / 100.0f);
    smallSpeakers.process (buffers.musicLeft, buffers.musicRight, n);

    musicEqStage.enabled = param (musicEqOn) > 0.5f && ! compareHeld;
    if (musicEqStage.needsProcessing())
    {
        std::array<EqBand, MusicEqStage::numBands> bands;
        for (int i = 0; i < MusicEqStage::numBands; ++i)
            bands[(size_t) i] = equaliserBands.getMusicEqBand (i);
        musicEqStage.setBands (bands);
        musicEqStage.process (buffers.musicLeft, buffers.musicRight, n);
    }

    vocalSpaceStage.enabled = param (musicSpaceOn) > 0.5f && ! compareHeld;
    vocalSpaceStage.depthDb = juce::jlimit (0.0f, 6.0f, param (musicSpaceDb));
    vocalSpaceStage.process (buffers.musicLeft, buffers.musicRight, voiceLeft, voiceRight, n);

    return applies && transpose != 0;
}

// The processed music for the EQ graph.
void LarimonAudioProcessor::writeMusicAnalysis (int n) noexcept
{
    appendToRing<maxBlock> (musicAnalysisRing.writeIndex, n,
                            [this] (int slot, int i) { musicAnalysisRing.samples[slot].store (buffers.musicLeft[i], std::memory_order_relaxed); });
}

// Is any stage changing the music, or still settling back?
bool LarimonAudioProcessor::isMusicPathActive (bool transposing) const noexcept
{
    return transposing || musicEqStage.enabled || musicEqStage.getFade() > 0.0f || vocalSpaceStage.enabled
           || ! vocalSpaceStage.isSettled() || songLeveller.enabled || std::abs (songLeveller.getGainDb()) > 0.005f
           || vocalReducer.enabled || vocalReducer.getAmountSmoothed() > 0.0f
           || (smallSpeakers.enabled && (smallSpeakers.bass > 0.0f || smallSpeakers.width != 1.0f))
           || smallSpeakers.getBassSmoothed() != 0.0f || smallSpeakers.getWidthSmoothed() != 1.0f;
}

// The feedback suppressor's music reference: what the speakers play. An untouched path left the
// reader's own mono mix in buffers.musicReference.
void LarimonAudioProcessor::feedMusicReference (int n, bool pathActive) noexcept
{
    if (pathActive)
        for (int i = 0; i < n; ++i)
            buffers.musicReference[i] = (buffers.musicLeft[i] + buffers.musicRight[i]) * 0.5f;
    feedbackSuppressor.pushReference (buffers.musicReference, nullptr, n);
}

// Gains, and whether the device hears a mix of its own: music the sound card already plays, or
// music delayed in the stream to meet the voice, leaves the device output separate.
LarimonAudioProcessor::OutputRouting LarimonAudioProcessor::chooseOutputRouting (bool direct, bool toStream) noexcept
{
    OutputRouting routing;
    routing.toStream = toStream;
    routing.direct = direct;
    const float gainDb = paramPointers.gainParam->load();
    routing.master = gainDb > -100.0f
                         ? blockFactors.masterGain.get (gainDb, [] (double db) { return std::pow (10.0f, (float) db / 20.0f); })
                         : 0.0f;
    routing.monitor = paramPointers.monitorLevelParam->load() / 100.0f;
    const bool mixMusic = toStream || ! direct;
    controls.outputRoute.store (toStream ? routeStream : (direct ? routeMusicDirect : routeThroughProgram));

    const int delayLength = musicDelay.musicDelayLine.getNumSamples();
    const int alignment = voiceChain.getLatencySamples() + controls.deviceRoundTripSamples.load();
    routing.delay = (mixMusic && ! toStream && delayLength > 0 && alignment >= 0)
                        ? juce::jmin (alignment, delayLength - maxBlock)
                        : 0;
    controls.streamMusicDelay.store (routing.delay);
    routing.separateOutput = ! mixMusic || routing.delay > 0;
    routing.musicToOutput = direct ? 0.0f : 1.0f;
    return routing;
}

// The stream mix and, when it differs, the device mix; the backing stem is the stream without the voice.
void LarimonAudioProcessor::mixStreamAndDevice (float* out0, float* out1, int n, const OutputRouting& routing,
                                                bool recordingBlock, bool previewOn) noexcept
{
    const int delayLength = musicDelay.musicDelayLine.getNumSamples();
    float* delayLeft = delayLength > 0 ? musicDelay.musicDelayLine.getWritePointer (0) : nullptr;
    float* delayRight = delayLength > 0 ? musicDelay.musicDelayLine.getWritePointer (1) : nullptr;
    const int delayMask = delayLength - 1;
    const int delay = routing.delay;
    const float master = routing.master;
    int writeIndex = musicDelay.musicDelayWriteIndex;
    for (int i = 0; i < n; ++i)
    {
        const float vl = out0[i];
        const float vr = out1 != nullptr ? out1[i] : out0[i];
        float ml = buffers.musicLeft[i], mr = buffers.musicRight[i];
        if (delayLeft != nullptr)
        {
            delayLeft[writeIndex] = ml;
            delayRight[writeIndex] = mr;
            if (delay > 0)
            {
                const int from = (writeIndex - delay) & delayMask;
                ml = delayLeft[from];
                mr = delayRight[from];
            }
            writeIndex = (writeIndex + 1) & delayMask;
        }
        if (recordingBlock)
        {
            buffers.backingStemLeft[i] = (vl - buffers.processedStemLeft[i]) + ml;
            buffers.backingStemRight[i] = (vr - buffers.processedStemRight[i]) + mr;
        }
        const float pl = previewOn ? buffers.previewLeft[i] : 0.0f;
        const float pr = previewOn ? buffers.previewRight[i] : 0.0f;
        buffers.streamLeft[i] = (ml + vl) * master + pl;
        buffers.streamRight[i] = (mr + vr) * master + pr;
        if (routing.separateOutput)
        {
            out0[i] = (routing.musicToOutput * buffers.musicLeft[i] + vl) * master + pl;
            if (out1 != nullptr)
                out1[i] = (routing.musicToOutput * buffers.musicRight[i] + vr) * master + pr;
        }
    }
    musicDelay.musicDelayWriteIndex = writeIndex;
}

// Both limiters and the stream meter; returns the stream's peak.
float LarimonAudioProcessor::limitOutputs (float* out0, float* out1, int n, bool separateOutput) noexcept
{
    streamLimiter.process (buffers.streamLeft, buffers.streamRight, n);
    meters.limiterGain.exchange (streamLimiter.getReductionDb());
    if (separateOutput)
        outputLimiter.process (out0, out1, n);
    float streamPeak = 0.0f;
    for (int i = 0; i < n; ++i)
        streamPeak = juce::jmax (streamPeak, std::abs (buffers.streamLeft[i]), std::abs (buffers.streamRight[i]));
    smoothMeter (meters.streamMeter, streamPeak * 2.2f);
    return streamPeak;
}

// Mix Out: the stream for the second output device.
void LarimonAudioProcessor::writeMixOut (int n, double rate) noexcept
{
    mixOut.mixOutRing->write (buffers.streamLeft, buffers.streamRight, n, rate);
}

// The camera: the stream in mono.
void LarimonAudioProcessor::writeCameraAudio (int n, double rate) noexcept
{
    cameraAudio.rate.store (rate);
    appendToRing<cameraRingSize> (cameraAudio.writeIndex, n, [this] (int slot, int i) {
        cameraAudio.samples[slot] = (buffers.streamLeft[i] + buffers.streamRight[i]) * 0.5f;
    });
    cameraAudio.samplesWritten.fetch_add (n);
}

// The device output: its own mix or the stream, at the monitor level (full level when the
// device is the stream itself), and its meters.
void LarimonAudioProcessor::writeDeviceOutput (float* out0, float* out1, int n, const OutputRouting& routing) noexcept
{
    const bool separateOutput = routing.separateOutput;
    const float outputGain = routing.toStream ? 1.0f : (controls.outputMutedByGuardian.load() ? 0.0f : routing.monitor);
    float peakLeft = 0.0f, peakRight = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        out0[i] = (separateOutput ? out0[i] : buffers.streamLeft[i]) * outputGain;
        peakLeft = juce::jmax (peakLeft, std::abs (out0[i]));
        if (out1 != nullptr)
        {
            out1[i] = (separateOutput ? out1[i] : buffers.streamRight[i]) * outputGain;
            peakRight = juce::jmax (peakRight, std::abs (out1[i]));
        }
    }
    if (out1 == nullptr)
        peakRight = peakLeft;
    smoothMeter (meters.outputMeterLeft, peakLeft * 2.2f);
    smoothMeter (meters.outputMeterRight, peakRight * 2.2f);
}

// The stream's peak history, one point per 10 ms.
void LarimonAudioProcessor::recordStreamPeak (int n, float streamPeak) noexcept
{
    auto& history = streamPeakHistory;
    history.runningPeak = juce::jmax (history.runningPeak, streamPeak);
    history.samplesAccumulated += n;
    while (history.samplesAccumulated >= history.period)
    {
        const int w = history.writeIndex.load (std::memory_order_relaxed);
        history.peaks[w].store (history.runningPeak, std::memory_order_relaxed);
        history.writeIndex.store ((w + 1) % StreamPeakHistory::size, std::memory_order_release);
        history.samplesAccumulated -= history.period;
        history.runningPeak = history.samplesAccumulated > 0 ? streamPeak : 0.0f;
    }
}

// The recorder's stems, from the slice's buffers.
static_assert (LarimonAudioProcessor::maxBlock <= SessionRecorder::maxSliceFrames);

void LarimonAudioProcessor::writeRecorderStems (int n, bool stereo) noexcept
{
    const float* mix[2] = { buffers.streamLeft, stereo ? buffers.streamRight : buffers.streamLeft };
    const float* processed[2] = { buffers.processedStemLeft, buffers.processedStemRight };
    const float* backing[2] = { buffers.backingStemLeft, buffers.backingStemRight };
    recorder.writeBlock (n, mix, processed, buffers.dryStemBuffer, backing);
}
