/*
 * Plays pad sounds by passing commands from the message thread to the audio thread through a
 * fixed-size queue. play, stopAll and setSample post commands; process applies the waiting ones,
 * mixes the voices and publishes the progress of each slot. A sample's useCount rises when a play
 * is posted and falls when its voice ends, which tells releaseParkedSamples when a replaced sample
 * can be freed. prepare sets the rate and the fade step that mixing uses.
 */
#include "dsp/SfxEngine.h"

#include <algorithm>
#include <cmath>

SfxEngine::SfxEngine()
{
    for (auto& p : slotProgress)
        p.store (-1.0f, std::memory_order_relaxed);

    parked.reserve (numSlots);
}

SfxEngine::~SfxEngine() = default;

void SfxEngine::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 8000.0 ? newSampleRate : 48000.0;
    // At 48000 Hz a fade takes 480 steps of 1/480.
    fadeStep = (float) (1.0 / (sampleRate * 0.01));
}

//==============================================================================
void SfxEngine::postCommand (const Command& command) noexcept
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    commandFifo.prepareToWrite (1, start1, size1, start2, size2);

    if (size1 + size2 == 0)
    {
        // No voice will take over the use that play counted, so it is given back here. Otherwise
        // the sample could never leave the parked list.
        if (command.sample != nullptr)
            command.sample->useCount.fetch_sub (1, std::memory_order_acq_rel);
        return;
    }

    // The single free place lies in the first or the second range, depending on where the ring
    // wraps. finishedWrite comes after the copy, so the reader never sees a half-written command.
    commands[(size_t) (size1 > 0 ? start1 : start2)] = command;
    commandFifo.finishedWrite (1);
}

void SfxEngine::play (int slot, float gain) noexcept
{
    if (! juce::isPositiveAndBelow (slot, numSlots))
        return;

    auto* sample = slots[(size_t) slot].get();

    if (sample == nullptr)
        return;

    // Counted before posting: the audio thread may take the command at once, and its decrement has
    // to find this use already there.
    sample->useCount.fetch_add (1, std::memory_order_acq_rel);

    Command c;
    c.kind = kindPlay;
    c.slot = slot;
    c.sample = sample;
    c.gain = gain;
    postCommand (c);
}

void SfxEngine::stopAll() noexcept
{
    Command c;
    c.kind = kindStopAll;
    c.gain = 0.0f;
    postCommand (c);
}

void SfxEngine::setSample (int slot, SamplePtr newSample)
{
    if (! juce::isPositiveAndBelow (slot, numSlots))
        return;

    Command c;
    c.kind = kindStop;
    c.slot = slot;
    c.gain = 0.0f;
    postCommand (c);

    auto& current = slots[(size_t) slot];

    // The old sample is parked rather than dropped, because a fading voice or a queued play may
    // still read it through a raw pointer.
    if (current != nullptr)
        parked.push_back (std::move (current));

    current = std::move (newSample);
    releaseParkedSamples();
}

void SfxEngine::releaseParkedSamples()
{
    // The acquire load pairs with the audio thread's release decrement, so its last
    // reads of the buffer happen before the memory is freed here.
    parked.erase (std::remove_if (parked.begin(), parked.end(),
                                  [] (const SamplePtr& s) { return s->useCount.load (std::memory_order_acquire) <= 0; }),
                  parked.end());
}

//==============================================================================
void SfxEngine::endVoice (Voice& voice) noexcept
{
    if (voice.sample != nullptr)
        voice.sample->useCount.fetch_sub (1, std::memory_order_acq_rel);

    // The default voice has a null sample, which marks it free. The sample must not be touched
    // after the decrement, as the message thread may free it from then on.
    voice = Voice();
}

void SfxEngine::applyCommand (const Command& command) noexcept
{
    if (command.kind == kindPlay)
    {
        if (command.sample == nullptr)
            return;

        // The slot's earlier sound fades out while the new one starts in another voice, so a
        // repeated pad overlaps itself briefly instead of cutting off.
        for (auto& v : voices)
            if (v.sample != nullptr && v.slot == command.slot)
                v.stopping = true;

        Voice* target = nullptr;

        for (auto& v : voices)
        {
            if (v.sample == nullptr)
            {
                target = &v;
                break;
            }
        }

        if (target == nullptr)
        {
            // With no voice free, the one started longest ago gives way at once, without a fade.
            // endVoice returns its use of the sample before the voice is overwritten.
            target = &voices[0];

            for (auto& v : voices)
                if (v.order < target->order)
                    target = &v;

            endVoice (*target);
        }

        target->sample = command.sample;
        target->slot = command.slot;
        target->position = 0.0;
        target->gain = command.gain;
        target->fade = 1.0f;
        target->stopping = false;
        target->order = ++playCounter;
        return;
    }

    const bool all = command.kind == kindStopAll;

    for (auto& v : voices)
        if (v.sample != nullptr && (all || v.slot == command.slot))
            v.stopping = true;
}

void SfxEngine::mixVoice (Voice& v, float* left, float* right, int numSamples, float masterGain) noexcept
{
    const auto& buffer = v.sample->buffer;
    const int length = buffer.getNumChannels() > 0 ? buffer.getNumSamples() : 0;
    // Source samples per output sample: a 44100 Hz sound at a 48000 Hz output moves on by 0.91875
    // each time.
    const double step = v.sample->sampleRate / sampleRate;

    if (length < 2 || ! (step > 0.0) || ! std::isfinite (step))
    {
        // process ends a voice whose fade is zero, so a sound that cannot be played gives its
        // voice back in the same block.
        v.fade = 0.0f;
        return;
    }

    const float* src0 = buffer.getReadPointer (0);
    const float* src1 = buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : src0;
    const float g0 = masterGain * v.gain;

    for (int i = 0; i < numSamples; ++i)
    {
        const int index = (int) v.position;

        // A sound that reaches its end stops at once; the last sample is never a left point.
        if (index + 1 >= length)
        {
            v.fade = 0.0f;
            break;
        }

        if (v.stopping)
        {
            v.fade -= fadeStep;

            if (v.fade <= 0.0f)
                break;
        }

        // Position 2.25 reads three quarters of sample 2 and one quarter of sample 3.
        const float frac = (float) (v.position - index);
        const float l = src0[index] + (src0[index + 1] - src0[index]) * frac;
        const float r = src1[index] + (src1[index + 1] - src1[index]) * frac;
        const float g = g0 * v.fade;

        if (right != nullptr)
        {
            left[i] += l * g;
            right[i] += r * g;
        }
        else
        {
            left[i] += (l + r) * 0.5f * g;
        }

        v.position += step;
    }
}

void SfxEngine::process (float* left, float* right, int numSamples, float masterGain) noexcept
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    commandFifo.prepareToRead (commandFifo.getNumReady(), start1, size1, start2, size2);

    for (int i = 0; i < size1; ++i)
        applyCommand (commands[(size_t) (start1 + i)]);

    for (int i = 0; i < size2; ++i)
        applyCommand (commands[(size_t) (start2 + i)]);

    // The places are handed back only after the commands in them were applied, so the writer
    // cannot overwrite one that is still being read.
    commandFifo.finishedRead (size1 + size2);

    std::array<float, numSlots> progress;
    std::array<std::uint32_t, numSlots> newest {};
    std::array<bool, numSlots> reported {};
    progress.fill (-1.0f);

    for (auto& v : voices)
    {
        if (v.sample == nullptr)
            continue;

        if (left != nullptr && numSamples > 0)
            mixVoice (v, left, right, numSamples, masterGain);

        if (v.fade <= 0.0f)
        {
            endVoice (v);
            continue;
        }

        if (! v.stopping && juce::isPositiveAndBelow (v.slot, numSlots))
        {
            const auto s = (size_t) v.slot;

            // Two voices may hold the same slot; the one with the larger order reports the
            // progress. The flag lets the first voice found report whatever its order is.
            if (! reported[s] || v.order > newest[s])
            {
                reported[s] = true;
                newest[s] = v.order;
                progress[s] = (float) (v.position / (double) v.sample->buffer.getNumSamples());
            }
        }
    }

    for (size_t s = 0; s < (size_t) numSlots; ++s)
        slotProgress[s].store (progress[s], std::memory_order_relaxed);
}
