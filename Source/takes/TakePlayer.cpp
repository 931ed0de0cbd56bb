/*
 * Plays a take or a single audio file to the audio device. For a take, LinesSource reads the line
 * files into channel pairs, a read-ahead buffer fills from it on readerThread, and MixedSource
 * mixes the buffered blocks by the current plan; a single file skips the mixer. The transport
 * pulls from either, and renderNextBlock applies the smoothed gain. prepare and a successful load
 * must both have happened before anything is rendered. Loading and rendering share the plan under
 * a spin lock, and the read-ahead pointer through atomics that unload waits on.
 */
#include "takes/TakePlayer.h"
#include "LifecycleTrace.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
float gainOf (float db) noexcept
{
    return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
}
} // namespace

// ---- LinesSource

TakePlayer::LinesSource::LinesSource (std::vector<std::unique_ptr<juce::AudioFormatReader>> lineReaders)
    : readers (std::move (lineReaders))
{
    // The shortest line sets the length: files of 480000 and 479500 samples play 479500, so no
    // line runs out before the others.
    for (size_t i = 0; i < readers.size(); ++i)
        length = i == 0 ? readers[i]->lengthInSamples : juce::jmin (length, readers[i]->lengthInSamples);
}

void TakePlayer::LinesSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // Cleared first, so samples past the end and channels without a line stay silent. Past the
    // end, length - position is negative and the clamp makes the read count 0.
    info.clearActiveBufferRegion();
    const int n = (int) std::clamp<juce::int64> (length - position, 0, info.numSamples);
    for (size_t i = 0; i < readers.size() && n > 0; ++i)
    {
        const int left = 2 * (int) i;
        if (left + 1 >= info.buffer->getNumChannels())
            break;
        float* channels[2] { info.buffer->getWritePointer (left, info.startSample),
                             info.buffer->getWritePointer (left + 1, info.startSample) };
        // This buffer only refers to the target's memory, so read fills the caller's channels
        // directly. The pointers already include startSample, hence the offset 0 in the read.
        juce::AudioBuffer<float> line (channels, 2, n);
        // A failed read leaves silence.
        if (! readers[i]->read (&line, 0, n, position, true, true))
            line.clear();
    }
    // Advances by the full request even past the end, so it stays in step with the mixer's
    // position.
    position += info.numSamples;
}

// ---- MixedSource

TakePlayer::MixedSource::MixedSource (std::unique_ptr<LinesSource> lines, int lines_, double rate,
                                      juce::SpinLock& lock, const TakeMixPlan& sharedPlan,
                                      mirel::platform::JobQueue& readerQueue)
    : lineCount (lines_), planLock (lock), plan (sharedPlan), buffering (std::move (lines), 2 * lines_, readerQueue)
{
    mixer.prepare (rate);
    inBlock.clear();
    outBlock.clear();
}

void TakePlayer::MixedSource::prepareToPlay (int, double)
{
    // Blocks are fixed at mixBlock frames and sized at construction.
}

// Only notes the seek for the mixing side; limiter, colour and block state are left to
// getNextAudioBlock, which may be using them at this moment.
void TakePlayer::MixedSource::setNextReadPosition (juce::int64 newPosition)
{
    buffering.setNextReadPosition (newPosition); // the reader starts there at once
    requestedPosition.store (newPosition);
    readPosition.store (newPosition);
    // Set last, so a block that sees the flag also finds the new position. Several seeks before
    // the next block collapse into the latest.
    seekPending.store (true);
}

void TakePlayer::MixedSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // Does not wait for setMixPlan: if the lock is taken, this block uses the previous copy of the
    // plan.
    if (planLock.tryEnter())
    {
        planCopy = plan;
        planLock.exit();
    }

    if (seekPending.exchange (false))
    {
        mixPosition = requestedPosition.load();
        // Buffer and mixPosition must start from the same sample, or the plan's gains would land
        // on the wrong audio.
        buffering.setNextReadPosition (mixPosition);
        mixer.getLimiter().reset();
        mixer.getColour().reset();
        // After the reset the limiter first puts out its empty delay. Dropping that many samples
        // makes the first one heard the requested position.
        skipRemaining = mixer.getLatencySamples();
        blockRemaining = 0;
    }

    auto* out = info.buffer;
    int done = 0;
    while (done < info.numSamples)
    {
        // Mixing runs in fixed blocks whatever size is asked for, so the rest of a mixed block is
        // kept here and handed out by the next calls. Output channels beyond the second repeat the
        // right one.
        if (blockRemaining > 0)
        {
            const int k = juce::jmin (blockRemaining, info.numSamples - done);
            for (int c = 0; c < out->getNumChannels(); ++c)
                out->copyFrom (c, info.startSample + done, outBlock, juce::jmin (c, 1), blockOffset, k);
            blockOffset += k;
            blockRemaining -= k;
            done += k;
            continue;
        }
        buffering.getNextAudioBlock (juce::AudioSourceChannelInfo (&inBlock, 0, mixBlock));
        const TakeMixer::Line lines[2] { { inBlock.getReadPointer (0), inBlock.getReadPointer (1) },
                                         { inBlock.getReadPointer (2), inBlock.getReadPointer (3) } };
        mixer.process (lines, lineCount, outBlock.getWritePointer (0), outBlock.getWritePointer (1), mixBlock,
                       mixPosition, planCopy);
        mixPosition += mixBlock;
        // If the latency exceeds a block, nothing remains of this one and the loop mixes another.
        const int skip = (int) std::min<juce::int64> (skipRemaining, mixBlock);
        skipRemaining -= skip;
        blockOffset = skip;
        blockRemaining = mixBlock - skip;
    }
    // Counts delivered frames, while mixPosition runs ahead by the latency and the undelivered
    // rest of the block.
    readPosition.fetch_add (info.numSamples);
}

// ---- TakePlayer

TakePlayer::TakePlayer()
{
    formatManager.registerBasicFormats();
    openReader = [] (const juce::File& file) { return takeAudioFormats (file); };
    gain.reset (512);
    gain.setCurrentAndTargetValue (1.0f);
    lifecycle::note ("TakePlayer made");
}

TakePlayer::~TakePlayer()
{
    // The sources were built on readerThread's queue, so they go before it is shut down.
    unload();
    transport.releaseResources();
    readerThread.shutdown (2000);
    lifecycle::note ("TakePlayer deleted");
}

void TakePlayer::prepare (double deviceRate, int samplesPerBlock)
{
    const double rate = deviceRate > 8000.0 ? deviceRate : 48000.0;
    sampleRate.store (rate);
    blockSize = juce::jmax (32, samplesPerBlock);
    if (scratch.getNumChannels() != 2 || scratch.getNumSamples() != blockSize)
        scratch.setSize (2, blockSize);
    // Gain changes glide over 30 ms, 1440 samples at 48000, to avoid clicks. The current value is
    // set at once, so preparing does not cause a glide of its own.
    gain.reset ((int) std::floor (0.03 * rate));
    gain.setCurrentAndTargetValue (gainOf (gainDb.load()));
    transport.prepareToPlay (blockSize, rate);
    prepared.store (true);
}

bool TakePlayer::load (const TakeFiles& take)
{
    // Counted even if the load fails, so unloadIfLatest can tell this request from later ones. The
    // old take is gone by then too: a failed load leaves the player empty.
    ++loads;
    unload();
    const int lines = take.kind();
    std::vector<std::unique_ptr<juce::AudioFormatReader>> readers;
    for (int i = 0; i < lines; ++i)
    {
        auto reader = openReader (take.lineFile (i));
        if (reader == nullptr)
            return false;
        readers.push_back (std::move (reader));
    }
    if (readers.empty())
        return false;

    const double rate = readers.front()->sampleRate > 0.0 ? readers.front()->sampleRate : 48000.0;
    auto next = std::make_unique<MixedSource> (std::make_unique<LinesSource> (std::move (readers)), lines, rate,
                                               planLock, plan, readerThread);
    {
        // Until a page sends the plan of its edit, the take plays whole and unchanged.
        TakeMixPlan whole;
        // Set before the transport gets the source, so the first block cannot use the plan of the
        // take before.
        whole.endSample = next->getTotalLength();
        setMixPlan (whole);
    }
    // The transport keeps a plain pointer, which stays valid when next moves into source. The
    // file's rate lets it resample for the device.
    transport.setSource (next.get(), 0, nullptr, rate);
    lineCount = lines;
    readAhead.store (&next->readAhead());
    source = std::move (next);
    loadedPath = take.folder.getFullPathName();
    // Set last, as renderNextBlock returns early until then.
    loaded.store (true);
    return true;
}

bool TakePlayer::loadFile (const juce::File& file)
{
    ++loads;
    unload();
    auto reader = openReader (file);
    if (reader == nullptr)
        return false;
    const double rate = reader->sampleRate > 0.0 ? reader->sampleRate : 48000.0;
    // The source takes over the released reader and deletes it with itself.
    auto plain = std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true);
    auto next = std::make_unique<TakeReadAhead> (std::move (plain), 2, readerThread);
    transport.setSource (next.get(), 0, nullptr, rate);
    readAhead.store (next.get());
    source = std::move (next);
    loadedPath = file.getFullPathName();
    loaded.store (true);
    return true;
}

void TakePlayer::unload()
{
    // The order matters: the transport lets go of the source and the pointer is cleared before the
    // source is destroyed.
    transport.stop();
    loaded.store (false);
    transport.setSource (nullptr);
    readAhead.store (nullptr);
    // catchUpReading and framesReady raise this flag before they load the pointer, and here the
    // pointer is cleared before the flag is read. So either they find null or this loop waits
    // until they are done.
    while (readAheadInUse.load())
        std::this_thread::yield();
    source.reset();
    loadedPath.clear();
    lineCount = 0;
}

void TakePlayer::unloadIfLatest (juce::uint64 number)
{
    // A load begun after the one with this number makes the call do nothing, so a late request
    // cannot stop a newer take.
    if (number == loads)
        unload();
}

void TakePlayer::setMixPlan (const TakeMixPlan& newPlan)
{
    const juce::SpinLock::ScopedLockType hold (planLock);
    plan = newPlan;
}

void TakePlayer::play()
{
    if (source == nullptr)
        return;
    const double length = transport.getLengthInSeconds();
    // Starts over when less than 10 ms remain: at 59.995 s of 60 s, play begins at 0.
    if (transport.hasStreamFinished() || transport.getCurrentPosition() >= length - 0.01)
        transport.setPosition (0.0);
    transport.start();
}

void TakePlayer::setPosition (double seconds)
{
    // The transport's own rate: its lengths and positions are in its frames.
    if (source == nullptr)
        return;
    transport.setPosition (juce::jlimit (0.0, juce::jmax (0.0, transport.getLengthInSeconds()), seconds));
}

double TakePlayer::getPosition() const
{
    return source == nullptr ? 0.0 : transport.getCurrentPosition();
}

// False means the outputs were left untouched. The transport is pulled even when not allowed, so a
// playing take moves on unheard.
bool TakePlayer::renderNextBlock (float* outLeft, float* outRight, int numSamples, bool allowed) noexcept
{
    if (! prepared.load() || ! loaded.load())
        return false;
    catchUpReading();
    gain.setTargetValue (gainOf (gainDb.load()));
    const bool wrote = allowed && transport.isPlaying();
    for (int done = 0; done < numSamples;)
    {
        // The scratch holds blockSize samples, so larger requests are split: 1200 with a block of
        // 512 runs as 512, 512 and 176.
        const int n = juce::jmin (blockSize, numSamples - done);
        transport.getNextAudioBlock (juce::AudioSourceChannelInfo (&scratch, 0, n));
        if (wrote)
        {
            const float* l = scratch.getReadPointer (0);
            const float* r = scratch.getReadPointer (1);
            for (int i = 0; i < n; ++i)
            {
                const float g = gain.getNextValue();
                outLeft[done + i] = g * l[i];
                outRight[done + i] = g * r[i];
            }
        }
        done += n;
    }
    return wrote;
}

void TakePlayer::catchUpReading() noexcept
{
    // The flag goes up before the pointer is loaded; the other way round, unload could delete the
    // buffer between the two steps.
    readAheadInUse.store (true);
    if (auto* r = readAhead.load())
        r->catchUp();
    readAheadInUse.store (false);
}

int TakePlayer::framesReady() noexcept
{
    // Stays 0 when nothing is loaded.
    int frames = 0;
    readAheadInUse.store (true);
    if (auto* r = readAhead.load())
        frames = r->framesReady();
    readAheadInUse.store (false);
    return frames;
}
