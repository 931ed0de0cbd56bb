#include "takes/TakeReadAhead.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace
{
constexpr int numSlots = TakeReadAhead::ringFrames / TakeReadAhead::slotFrames;
constexpr int positionBits = 40;
constexpr std::uint64_t positionMask = (std::uint64_t (1) << positionBits) - 1;
constexpr std::uint32_t generationMask = (1u << (64 - positionBits)) - 1;

// A position and the generation it belongs to, in one atomic word.
std::uint64_t pack (std::uint32_t generation, juce::int64 position) noexcept
{
    const auto p = (std::uint64_t) std::clamp<juce::int64> (position, 0, (juce::int64) positionMask);
    return ((std::uint64_t) (generation & generationMask) << positionBits) | p;
}

std::uint32_t generationOf (std::uint64_t word) noexcept { return (std::uint32_t) (word >> positionBits); }
juce::int64 positionOf (std::uint64_t word) noexcept { return (juce::int64) (word & positionMask); }
} // namespace

struct TakeReadAhead::Ring
{
    struct Slot
    {
        std::uint32_t generation = 0;
        juce::int64 start = 0;
    };

    Ring (std::unique_ptr<juce::PositionableAudioSource> s, int numChannels)
        : source (std::move (s)), channels (juce::jmax (1, numChannels)), length (source->getTotalLength()),
          frames ((size_t) channels * ringFrames, 0.0f)
    {
    }

    // Plain samples: the buffer class keeps a flag that every copy into it writes.
    float* channel (int c) noexcept { return frames.data() + (size_t) c * ringFrames; }

    std::unique_ptr<juce::PositionableAudioSource> source; // reader thread only
    const int channels;
    const juce::int64 length;
    std::vector<float> frames; // channels x ringFrames
    Slot slots[numSlots];
    std::atomic<juce::int64> written { 0 }; // slots filled, the reader's
    std::atomic<juce::int64> read { 0 };    // slots used up, the audio thread's
    std::atomic<std::uint64_t> request { pack (1, 0) }; // where to read, by generation
    std::atomic<std::uint64_t> consumer { pack (1, 0) }; // where the audio thread reads
    std::atomic<juce::int64> reported { 0 };
    std::atomic<bool> stop { false };

    void fill (mirel::platform::JobQueue::Control& control);

    // Slots are written in seek order: one of the newest seek is not stale, even when the
    // audio thread has not taken that seek up yet.
    bool isNewest (std::uint32_t generation) const noexcept
    {
        return generation == generationOf (request.load (std::memory_order_acquire));
    }
};

void TakeReadAhead::Ring::fill (mirel::platform::JobQueue::Control& control)
{
    juce::AudioBuffer<float> block (channels, slotFrames);
    std::uint32_t generation = generationOf (request.load()) + 1; // differs: the first pass starts over
    juce::int64 next = 0, sourceAt = -1, lead = 0;

    while (! stop.load() && ! control.cancelled.load())
    {
        const auto wanted = request.load (std::memory_order_acquire);
        if (generationOf (wanted) != generation)
        {
            generation = generationOf (wanted);
            next = positionOf (wanted);
            lead = 0;
        }
        else
        {
            // The audio thread went past what was read (a slow disk): start again ahead of it,
            // by what it played during the last read.
            const auto at = consumer.load (std::memory_order_acquire);
            if (generationOf (at) == generation && positionOf (at) >= next)
                next = positionOf (at) + lead;
        }

        const auto w = written.load (std::memory_order_relaxed);
        if (w - read.load (std::memory_order_acquire) >= numSlots || next >= length)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
            continue;
        }

        const auto before = positionOf (consumer.load (std::memory_order_acquire));
        if (sourceAt != next)
            source->setNextReadPosition (next);
        block.clear();
        source->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, slotFrames));
        sourceAt = next + slotFrames;
        const auto after = positionOf (consumer.load (std::memory_order_acquire));
        lead = std::clamp<juce::int64> (2 * (after - before), 0, (juce::int64) positionMask / 2);

        if (generationOf (request.load (std::memory_order_acquire)) != generation)
            continue; // a seek came while reading: this block is of no use

        const int index = (int) (w % numSlots);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::copy (channel (c) + index * slotFrames, block.getReadPointer (c), slotFrames);
        slots[index] = { generation, next };
        written.store (w + 1, std::memory_order_release);
        next += slotFrames;
    }
}

TakeReadAhead::TakeReadAhead (std::unique_ptr<juce::PositionableAudioSource> source, int numChannels,
                              mirel::platform::JobQueue& readerQueue)
    : ring (std::make_shared<Ring> (std::move (source), numChannels))
{
    consumerGeneration = generationOf (ring->request.load());
    readerQueue.post ([r = ring] (mirel::platform::JobQueue::Control& control) { r->fill (control); });
}

TakeReadAhead::~TakeReadAhead()
{
    // The loop ends at its next look; whichever side lets go last frees the ring.
    ring->stop.store (true);
}

void TakeReadAhead::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto& r = *ring;
    catchUp();

    auto* buffer = info.buffer;
    const int n = info.numSamples;
    const int outChannels = buffer->getNumChannels();
    const int shared = juce::jmin (outChannels, r.channels);
    const auto w = r.written.load (std::memory_order_acquire);
    auto used = r.read.load (std::memory_order_relaxed);
    int done = 0;
    while (done < n && used < w)
    {
        const int index = (int) (used % numSlots);
        const auto& slot = r.slots[index];
        const auto at = consumerPosition + done;
        if (slot.generation != consumerGeneration && r.isNewest (slot.generation))
            break; // read for a seek that came after this block began: kept for the next one
        if (slot.generation != consumerGeneration || slot.start + slotFrames <= at)
        {
            ++used; // of an earlier seek, or already played as silence
            continue;
        }
        if (slot.start > at)
        {
            const int gap = (int) std::min<juce::int64> (slot.start - at, n - done);
            for (int c = 0; c < outChannels; ++c)
                buffer->clear (c, info.startSample + done, gap);
            done += gap;
            continue;
        }
        const int offset = (int) (at - slot.start);
        const int k = juce::jmin (slotFrames - offset, n - done);
        for (int c = 0; c < shared; ++c)
            juce::FloatVectorOperations::copy (buffer->getWritePointer (c, info.startSample + done),
                                               r.channel (c) + index * slotFrames + offset, k);
        for (int c = shared; c < outChannels; ++c)
            buffer->clear (c, info.startSample + done, k);
        done += k;
        if (offset + k == slotFrames)
            ++used;
    }
    if (done < n)
        for (int c = 0; c < outChannels; ++c)
            buffer->clear (c, info.startSample + done, n - done);

    r.read.store (used, std::memory_order_release);
    consumerPosition += n;
    r.consumer.store (pack (consumerGeneration, consumerPosition), std::memory_order_release);
    // A seek that came meanwhile has set the position already.
    if (generationOf (r.request.load (std::memory_order_acquire)) == consumerGeneration)
        r.reported.store (consumerPosition);
}

void TakeReadAhead::catchUp() noexcept
{
    auto& r = *ring;
    const auto wanted = r.request.load (std::memory_order_acquire);
    if (generationOf (wanted) == consumerGeneration)
        return;
    consumerGeneration = generationOf (wanted);
    consumerPosition = positionOf (wanted);
    // What was read for the old place makes room for the new one.
    const auto w = r.written.load (std::memory_order_acquire);
    auto used = r.read.load (std::memory_order_relaxed);
    while (used < w && r.slots[used % numSlots].generation != consumerGeneration
           && ! r.isNewest (r.slots[used % numSlots].generation))
        ++used;
    r.read.store (used, std::memory_order_release);
    r.consumer.store (pack (consumerGeneration, consumerPosition), std::memory_order_release);
}

void TakeReadAhead::setNextReadPosition (juce::int64 newPosition)
{
    auto& r = *ring;
    if (newPosition == r.reported.load())
        return; // already there: what was read ahead stays
    auto old = r.request.load();
    while (! r.request.compare_exchange_weak (old, pack (generationOf (old) + 1, newPosition)))
    {
    }
    r.reported.store (positionOf (pack (0, newPosition)));
}

juce::int64 TakeReadAhead::getNextReadPosition() const
{
    return ring->reported.load();
}

juce::int64 TakeReadAhead::getTotalLength() const
{
    return ring->length;
}

int TakeReadAhead::framesReady() const noexcept
{
    const auto wanted = ring->request.load (std::memory_order_acquire);
    const auto generation = generationOf (wanted);
    const auto at = generation == consumerGeneration ? consumerPosition : positionOf (wanted);
    const auto w = ring->written.load (std::memory_order_acquire);
    juce::int64 ready = 0;
    for (auto s = ring->read.load (std::memory_order_acquire); s < w; ++s)
    {
        const auto& slot = ring->slots[s % numSlots];
        if (slot.generation != generation || slot.start > at + ready)
            continue;
        const juce::int64 left = slot.start + slotFrames - (at + ready);
        if (left > 0)
            ready += left;
    }
    // Everything up to the end counts as all of it.
    return at + ready >= ring->length ? ringFrames : (int) std::min<juce::int64> (ready, ringFrames);
}
