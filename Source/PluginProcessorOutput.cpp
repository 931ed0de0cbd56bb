// The second half of the audio block: the music path, pads and take preview, the stream mix and
// the device output, both limiters, and the ways out (Mix Out, camera, meters, recorder stems).
#include "PluginProcessor.h"

#include <cmath>

namespace
{
inline float smoothedMeter (float old, float peak) noexcept
{
    return old * 0.72f + juce::jlimit (0.0f, 1.0f, peak * 2.2f) * 0.28f;
}
} // namespace

void LarimonAudioProcessor::processMusicAndOutputs (juce::AudioBuffer<float>& buffer, int n, bool recordingBlock,
                                                    bool speakerMode) noexcept
{
    const int numOut = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    float* out0 = buffer.getWritePointer (0);
    float* out1 = numOut > 1 ? buffer.getWritePointer (1) : nullptr;
    const double rate = sampleRate.load();

    const bool compareHeld = musicCompareHeld.load();
    const bool karaoke = karaokeActive.load();
    const bool toStream = outputIsStream.load();
    const int monitorMode = monitorMusicMode.load();
    const auto param = [this] (int k) { return musicParams[k]->load(); };

    // 22. Transposer: not applied to music the singer hears straight from its source.
    const bool direct = (monitorMode == 2 || (monitorMode == 0 && heardDirectlyAuto.load())) && ! karaoke;
    const bool applies = ! (direct && ! toStream);
    transposeApplies.store (applies);
    const int transpose = (int) musicTransposeParam->load();
    musicTransposer.targetSemitones = applies ? juce::jlimit (-12, 12, transpose) : 0;
    musicTransposer.process (musicLeft, musicRight, n);

    // 23-27. Music stages; holding the compare control counts them all off.
    vocalReducer.enabled = param (5) > 0.5f && ! compareHeld;
    vocalReducer.amount = juce::jlimit (0.0f, 1.0f, param (6) / 100.0f);
    vocalReducer.process (musicLeft, musicRight, n);

    songLeveller.enabled = param (3) > 0.5f && ! compareHeld;
    const int levelTarget = (int) param (4);
    songLeveller.targetLufs = levelTarget <= 0 ? -20.0f : (levelTarget == 1 ? -18.0f : -16.0f);
    songLeveller.process (musicLeft, musicRight, n);

    smallSpeakers.enabled = param (7) > 0.5f && ! compareHeld;
    smallSpeakers.bass = juce::jlimit (0.0f, 1.0f, param (8) / 100.0f);
    smallSpeakers.width = juce::jlimit (0.0f, 1.5f, param (9) / 100.0f);
    smallSpeakers.process (musicLeft, musicRight, n);

    musicEqStage.enabled = param (0) > 0.5f && ! compareHeld;
    if (musicEqStage.needsProcessing())
    {
        std::array<EqBand, MusicEqStage::numBands> bands;
        for (int i = 0; i < MusicEqStage::numBands; ++i)
            bands[(size_t) i] = equaliserBands.getMusicEqBand (i);
        musicEqStage.setBands (bands);
        musicEqStage.process (musicLeft, musicRight, n);
    }

    vocalSpaceStage.enabled = param (1) > 0.5f && ! compareHeld;
    vocalSpaceStage.depthDb = juce::jlimit (0.0f, 6.0f, param (2));
    vocalSpaceStage.process (musicLeft, musicRight, out0, out1, n);

    // 28. The processed music for the EQ graph.
    {
        int w = musicAnalysisRing.writeIndex.load (std::memory_order_relaxed);
        for (int i = 0; i < n; ++i)
        {
            musicAnalysisRing.samples[w] = musicLeft[i];
            w = (w + 1) & (maxBlock - 1);
        }
        musicAnalysisRing.writeIndex.store (w, std::memory_order_release);
    }

    // 29. Is any stage changing the music, or still settling back?
    const bool pathActive =
        (applies && transpose != 0) || musicEqStage.enabled || musicEqStage.getFade() > 0.0f
        || vocalSpaceStage.enabled || ! vocalSpaceStage.isSettled() || songLeveller.enabled
        || std::abs (songLeveller.getGainDb()) > 0.005f || vocalReducer.enabled || vocalReducer.getAmountSmoothed() > 0.0f
        || (smallSpeakers.enabled && (smallSpeakers.bass > 0.0f || smallSpeakers.width != 1.0f))
        || smallSpeakers.getBassSmoothed() != 0.0f || smallSpeakers.getWidthSmoothed() != 1.0f;
    musicPathActive.store (pathActive);

    // 30. The feedback suppressor's music reference: what the speakers play.
    if (speakerMode)
    {
        if (pathActive)
            for (int i = 0; i < n; ++i)
                musicReference[i] = (musicLeft[i] + musicRight[i]) * 0.5f;
        feedbackSuppressor.pushReference (musicReference, nullptr, n);
    }

    // 31-32. Voice over music (without pads), then the pads into the voice.
    voiceOverMusicMeter.process (out0, out1, musicLeft, musicRight, n);
    sfxEngine.process (out0, out1, n, sfxVolumeParam->load() / 100.0f);

    // 33. Gains and routing.
    const float gainDb = gainParam->load();
    const float master = gainDb > -100.0f ? std::pow (10.0f, gainDb / 20.0f) : 0.0f;
    const float monitor = monitorLevelParam->load() / 100.0f;
    const bool mixMusic = toStream || ! direct;
    outputRoute.store (toStream ? 2 : (direct ? 1 : 0));

    const int delayLength = musicDelayLine.getNumSamples();
    const int alignment = voiceChain.getLatencySamples() + deviceRoundTripSamples.load();
    const int delay = (mixMusic && ! toStream && delayLength > 0 && alignment >= 0)
                          ? juce::jmin (alignment, delayLength - maxBlock)
                          : 0;
    streamMusicDelay.store (delay);
    const bool separateOutput = ! mixMusic || delay > 0;
    const float musicToOutput = direct ? 0.0f : 1.0f;

    const bool previewOn = takePlayer.renderNextBlock (previewLeft, previewRight, n, ! recordingBlock);

    // 34. The stream mix and, when it differs, the device mix.
    float* delayLeft = delayLength > 0 ? musicDelayLine.getWritePointer (0) : nullptr;
    float* delayRight = delayLength > 0 ? musicDelayLine.getWritePointer (1) : nullptr;
    const int delayMask = delayLength - 1;
    int writeIndex = musicDelayWriteIndex;
    for (int i = 0; i < n; ++i)
    {
        const float vl = out0[i];
        const float vr = out1 != nullptr ? out1[i] : out0[i];
        float ml = musicLeft[i], mr = musicRight[i];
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
            backingStemLeft[i] = (vl - processedStemLeft[i]) + ml;
            backingStemRight[i] = (vr - processedStemRight[i]) + mr;
        }
        const float pl = previewOn ? previewLeft[i] : 0.0f;
        const float pr = previewOn ? previewRight[i] : 0.0f;
        streamLeft[i] = (ml + vl) * master + pl;
        streamRight[i] = (mr + vr) * master + pr;
        if (separateOutput)
        {
            out0[i] = (musicToOutput * musicLeft[i] + vl) * master + pl;
            if (out1 != nullptr)
                out1[i] = (musicToOutput * musicRight[i] + vr) * master + pr;
        }
    }
    musicDelayWriteIndex = writeIndex;

    // 35. Limiting.
    streamLimiter.process (streamLeft, streamRight, n);
    limiterGain.exchange (streamLimiter.getReductionDb());
    if (separateOutput)
        outputLimiter.process (out0, out1, n);
    float streamPeak = 0.0f;
    for (int i = 0; i < n; ++i)
        streamPeak = juce::jmax (streamPeak, std::abs (streamLeft[i]), std::abs (streamRight[i]));
    streamMeter.store (streamMeter.load() * 0.72f + juce::jlimit (0.0f, 1.0f, streamPeak * 2.2f) * 0.28f);

    // 36.1 Mix Out: the stream for the second output device.
    if (mixOutActive.load())
    {
        auto& ring = *mixOutRing;
        if (rate > 8000.0)
            ring.rate.store (rate);
        int w = ring.writePosition.load (std::memory_order_relaxed);
        for (int i = 0; i < n; ++i)
        {
            ring.left[w] = streamLeft[i];
            ring.right[w] = streamRight[i];
            w = (w + 1) & (MixOutRing::size - 1);
        }
        ring.writePosition.store (w, std::memory_order_release);
    }

    // 36.2 Camera: the stream in mono.
    if (cameraAudio.active.load() && n > 0)
    {
        cameraAudio.rate.store (rate);
        int w = cameraAudio.writeIndex.load (std::memory_order_relaxed);
        for (int i = 0; i < n; ++i)
        {
            cameraAudio.samples[w] = (streamLeft[i] + streamRight[i]) * 0.5f;
            w = (w + 1) & (cameraRingSize - 1);
        }
        cameraAudio.writeIndex.store (w, std::memory_order_release);
        cameraAudio.samplesWritten.fetch_add (n);
    }

    // 36.3 Device output.
    const float outputGain = toStream ? 1.0f : (outputMutedByGuardian.load() ? 0.0f : monitor);
    float peakLeft = 0.0f, peakRight = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        out0[i] = (separateOutput ? out0[i] : streamLeft[i]) * outputGain;
        peakLeft = juce::jmax (peakLeft, std::abs (out0[i]));
        if (out1 != nullptr)
        {
            out1[i] = (separateOutput ? out1[i] : streamRight[i]) * outputGain;
            peakRight = juce::jmax (peakRight, std::abs (out1[i]));
        }
    }
    if (out1 == nullptr)
        peakRight = peakLeft;
    outputMeterLeft.store (smoothedMeter (outputMeterLeft.load(), peakLeft));
    outputMeterRight.store (smoothedMeter (outputMeterRight.load(), peakRight));

    // 36.4 Stream peak history, one point per 10 ms.
    auto& history = streamPeakHistory;
    history.runningPeak = juce::jmax (history.runningPeak, streamPeak);
    history.samplesAccumulated += n;
    while (history.samplesAccumulated >= history.period)
    {
        const int w = history.writeIndex.load (std::memory_order_relaxed);
        history.peaks[w] = history.runningPeak;
        history.writeIndex.store ((w + 1) % StreamPeakHistory::size, std::memory_order_release);
        history.samplesAccumulated -= history.period;
        history.runningPeak = history.samplesAccumulated > 0 ? streamPeak : 0.0f;
    }

    // 36.5 Recorder stems; the message thread holds the lock word while it makes or removes writers.
    if (recordingBlock && recorder.recording.load() && n > 0)
    {
        int expected = 0;
        if (recorder.writerLock.compare_exchange_strong (expected, 1))
        {
            auto& writers = recorder.writers;
            if (writers[SessionRecorder::mixStem] != nullptr)
            {
                const float* mix[2] = { streamLeft, out1 != nullptr ? streamRight : streamLeft };
                const float* processed[2] = { processedStemLeft, processedStemRight };
                const float* dry[1] = { dryStemBuffer };
                const float* backing[2] = { backingStemLeft, backingStemRight };
                bool accepted = writers[SessionRecorder::mixStem]->write (mix, n);
                if (writers[SessionRecorder::processedStem] != nullptr)
                    accepted = writers[SessionRecorder::processedStem]->write (processed, n) && accepted;
                if (writers[SessionRecorder::dryStem] != nullptr)
                    accepted = writers[SessionRecorder::dryStem]->write (dry, n) && accepted;
                if (writers[SessionRecorder::backingStem] != nullptr)
                    accepted = writers[SessionRecorder::backingStem]->write (backing, n) && accepted;
                (accepted ? recorder.samplesWritten : recorder.samplesDropped).fetch_add (n);
            }
            recorder.writerLock.store (0);
        }
    }
}
