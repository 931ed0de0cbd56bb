/*
 * Records up to four WAV stems of a take at once without making the audio thread wait for the
 * disk. The audio side puts each slice into one queue per stem; a background loop empties the
 * queues into the files every few milliseconds. Starting opens the files, gives the take to the
 * loop and only then to the audio side, and stopping undoes this in the opposite order before
 * emptying the queues a last time. A JSON record is written at both ends of the take, and a final
 * one that can't be saved is kept for another try. Failures on the disk side travel back through
 * shared atomics.
 */
#include "takes/SessionRecorder.h"
#include "LifecycleTrace.h"
#include "dsp/WavFileWriter.h"
#include "platform/CheckedFileOutputStream.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/SoundServerRing.h"
#include "services/JsonWriter.h"
#include "I18n.h"
#include "takes/FormatDuration.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace
{
constexpr int diskChunkFrames = 8192;
constexpr int diskPollMs = 3;
} // namespace

// One open stem: its queue, its file and the frames that reached the file.
struct StemFile
{
    mirel::platform::SoundServerRing queue;
    std::unique_ptr<mirel::platform::CheckedFileOutputStream> file;
    // Declared after the file so that it is destroyed before it: it writes into that stream
    // without owning it.
    std::unique_ptr<juce::AudioFormatWriter> writer;
    int channels = 0;
    juce::int64 written = 0;   // frames handed to the writer
    juce::int64 confirmed = 0; // frames the file's header counts after the last good flush or close
    juce::int64 sinceFlush = 0;
    bool failed = false;
};

// Everything one recording needs. The recorder and the disk loop share ownership, while the audio
// thread has a plain pointer that stays valid because the recorder clears it under its spin lock
// before letting go of the take.
struct SessionRecorder::Take
{
    std::unique_ptr<StemFile> stems[numStems];
    // In frames. Starting a take sets it to one second's worth.
    int flushInterval = 48000;
    std::vector<float> slice;              // audio thread: one slice interleaved
    std::vector<float> chunk;              // draining thread: interleaved frames from a queue
    juce::AudioBuffer<float> planar { 2, diskChunkFrames };
};

// Owned jointly by the recorder and the disk loop, so a loop that outlives the recorder still has
// valid state to work on.
struct SessionRecorder::DiskState
{
    std::mutex lock;              // held while a take's files are written
    std::shared_ptr<Take> take;   // the take the loop drains
    std::atomic<bool> writeFailed { false };
    std::atomic<int> writeError { 0 }; // the errno of the first failure
    std::atomic<int> stallMs { 0 };
    std::atomic<bool> stalled { false };
};

namespace
{
// Splits the interleaved chunk into one array per channel: with two channels, the right sample of
// frame 3 is at index 3 * 2 + 1 = 7. The stream's state is checked along with the writer's answer,
// so either one can report the failure. At most diskChunkFrames frames fit.
bool writeStem (StemFile& stem, SessionRecorder::Take& take, int n)
{
    auto& planar = take.planar;
    for (int ch = 0; ch < stem.channels; ++ch)
    {
        auto* dest = planar.getWritePointer (ch);
        for (int i = 0; i < n; ++i)
            dest[i] = take.chunk[(size_t) (i * stem.channels + ch)];
    }
    return stem.writer->writeFromFloatArrays (planar.getArrayOfReadPointers(), stem.channels, n) && stem.file->ok();
}

void noteFailure (SessionRecorder::DiskState& disk, const StemFile& stem)
{
    int none = 0;
    // Only the first failure gets its errno stored, with EIO standing in when the stream has none.
    // The number goes in before the flag, so whoever sees the flag also finds a reason.
    disk.writeError.compare_exchange_strong (none, stem.file->error() != 0 ? stem.file->error() : EIO);
    disk.writeFailed.store (true);
}

// Moves what the queues hold into the files, flushing each one every flushInterval frames.
void drain (SessionRecorder::Take& take, SessionRecorder::DiskState& disk)
{
    for (auto& stem : take.stems)
    {
        if (stem == nullptr)
            continue;
        for (;;)
        {
            // Reads stop exactly at the flush point. At an interval of 48000, a full queue gives
            // five reads of 8192, then one of 7040.
            const auto untilFlush = (int) juce::jmin ((juce::int64) diskChunkFrames, take.flushInterval - stem->sinceFlush);
            const int n = stem->queue.read (take.chunk.data(), untilFlush);
            if (n <= 0)
                break;
            if (stem->failed)
                continue; // the take goes on without this file; its frames are lost
            if (! writeStem (*stem, take, n))
            {
                stem->failed = true;
                noteFailure (disk, *stem);
                continue;
            }
            stem->written += n;
            stem->sinceFlush += n;
            if (stem->sinceFlush >= take.flushInterval)
            {
                // Reset before the outcome is known, so that untilFlush stays above zero for a
                // failed stem too and its queue goes on being emptied.
                stem->sinceFlush = 0;
                stem->writer->flush(); // brings the header up to date
                stem->file->flush();
                // Only frames flushed without an error count as confirmed; if a later write fails,
                // the take's length falls back to this figure.
                if (stem->file->ok())
                    stem->confirmed = stem->written;
                else
                {
                    stem->failed = true;
                    noteFailure (disk, *stem);
                }
            }
        }
    }
}

// Writes the header and closes the file; the frames it counts are known only when that worked.
void closeStem (StemFile& stem, SessionRecorder::DiskState& disk)
{
    // The writer goes first, as destroying it completes the header through the stream that is
    // closed next.
    stem.writer.reset();
    if (stem.file->close() && ! stem.failed)
        stem.confirmed = stem.written;
    else
        noteFailure (disk, stem);
}
} // namespace

SessionRecorder::SessionRecorder() : disk (std::make_shared<DiskState>())
{
    lifecycle::note ("SessionRecorder made");
}

SessionRecorder::~SessionRecorder()
{
    stop();
    // stop() makes its retry before it writes the record of the take it ends, so this is the first
    // retry for that one.
    retryPendingRecord();
    if (diskThread != nullptr)
        diskThread->shutdown (2000); // a loop held by a stuck disk ends on its own thread later
    lifecycle::note ("SessionRecorder deleted");
}

void SessionRecorder::setTakeSettingsProvider (std::function<juce::var()> provider)
{
    // The same lock guards the take infos. The provider is copied out under it and called after it
    // is released, so a slow provider doesn't hold up the getters.
    const juce::ScopedLock sl (infoLock);
    settingsProvider = std::move (provider);
    lifecycle::note (settingsProvider ? "SessionRecorder provider set" : "SessionRecorder provider cleared");
}

bool SessionRecorder::hasTakeSettingsProvider() const
{
    const juce::ScopedLock sl (infoLock);
    return settingsProvider != nullptr;
}

SessionRecorder::TakeInfo SessionRecorder::getCurrentTake() const
{
    const juce::ScopedLock sl (infoLock);
    return currentTake;
}

SessionRecorder::TakeInfo SessionRecorder::getLastTake() const
{
    const juce::ScopedLock sl (infoLock);
    return lastTake;
}

bool SessionRecorder::hasWriteFailed() const noexcept
{
    return disk->writeFailed.load();
}

void SessionRecorder::stallDiskOnce (int ms) noexcept
{
    // Picked up by the disk loop on its next round, and used once.
    disk->stallMs.store (ms);
}

bool SessionRecorder::isDiskStalled() const noexcept
{
    return disk->stalled.load();
}

juce::Time SessionRecorder::now() const
{
    return clock ? clock() : juce::Time::getCurrentTime();
}

bool SessionRecorder::openStem (Take& take, Stem stem, const juce::File& file, int channels, int bits, juce::String& error)
{
    auto s = std::make_unique<StemFile>();
    s->file = std::make_unique<mirel::platform::CheckedFileOutputStream> (file, 32768);
    // A count of n set beforehand makes the nth opening fail. Left at 0, it goes negative and
    // never matches.
    if (--failStemOpen == 0 || ! s->file->openedOk())
    {
        error = TRANS ("Can't create %path%").replace ("%path%", file.getFullPathName());
        return false;
    }
    const double rate = sampleRate.load();
    s->writer = mirel::dsp::createWavWriter (*s->file, rate, channels, bits);
    if (s->writer == nullptr)
    {
        error = "WAV writer rejected " + juce::String (juce::roundToInt (rate)) + " Hz / " + juce::String (channels) + " ch";
        return false;
    }
    s->channels = channels;
    // Allocates the queue here, before the audio thread can see the stem.
    s->queue.setSize (channels, queueFrames);
    take.stems[stem] = std::move (s);
    return true;
}

bool SessionRecorder::start (double rate, const juce::File& root, juce::String& error, int stemMask)
{
    // A take still running is finished first, even if the new one then fails to start. That may
    // leave its record pending, hence the retry after it.
    stop();
    retryPendingRecord();
    error.clear();
    // The mix is recorded whatever the mask says; 2, 4 and 8 add the processed vocal, the dry
    // vocal and the backing, and other bits are ignored. A mask of 0 or 16 becomes 1.
    const int mask = (stemMask & 14) | 1;
    // A rate of 8000 or less, or NaN, is replaced by 48000.
    sampleRate.store (rate > 8000.0 ? rate : 48000.0);

    if (! root.createDirectory())
    {
        error = TRANS ("Can't create folder %path%").replace ("%path%", root.getFullPathName());
        return false;
    }
    const auto freeBytes = freeBytesOverride ? freeBytesOverride (root) : root.getBytesFreeOnVolume();
    if (freeBytes < minimumFreeBytes)
    {
        error = TRANS ("Not enough free disk space to record (need at least 200 MB).");
        return false;
    }

    const auto name = "Take " + now().formatted ("%Y-%m-%d %H-%M-%S");
    auto folder = root.getChildFile (name);
    // Two takes within the same second get separate folders: the second one's name ends in "_2",
    // the next in "_3".
    for (int n = 2; folder.exists(); ++n)
        folder = root.getChildFile (name + "_" + juce::String (n));
    if (! folder.createDirectory())
    {
        error = TRANS ("Can't create folder %path%").replace ("%path%", folder.getFullPathName());
        return false;
    }

    // Stems outside the mask keep an empty path, which leaves them out of the record's file list.
    TakeInfo info;
    info.folder = folder;
    info.mix = folder.getChildFile ("Mix.wav");
    if ((mask & 2) != 0)
        info.vocalProcessed = folder.getChildFile ("Vocal (processed).wav");
    if ((mask & 4) != 0)
        info.vocalDry = folder.getChildFile ("Vocal (dry).wav");
    if ((mask & 8) != 0)
        info.backing = folder.getChildFile ("Backing.wav");

    auto take = std::make_shared<Take>();
    take->flushInterval = juce::jmax (1, (int) sampleRate.load());
    // Sized for the largest stereo slice now, so that writeBlock has no need to allocate.
    take->slice.resize ((size_t) maxSliceFrames * 2);
    take->chunk.resize ((size_t) diskChunkFrames * 2);
    // The chain stops at the first stem that fails, and the error is the one that stem set.
    const bool opened = openStem (*take, mixStem, info.mix, 2, 24, error)
                        && ((mask & 2) == 0 || openStem (*take, processedStem, info.vocalProcessed, 2, 32, error))
                        && ((mask & 4) == 0 || openStem (*take, dryStem, info.vocalDry, 1, 32, error))
                        && ((mask & 8) == 0 || openStem (*take, backingStem, info.backing, 2, 32, error));
    failStemOpen = 0;
    if (! opened)
    {
        // Closes the files already opened before their folder is deleted.
        take.reset();
        folder.deleteRecursively();
        return false;
    }

    // The loop is started once and then serves each later take; between takes it finds none and
    // just sleeps. It captures the shared state and not the recorder, which may be gone before it.
    if (diskThread == nullptr)
    {
        diskThread = std::make_unique<mirel::platform::JobQueue> ("Session Recorder Disk Writer", 1, true);
        diskThread->post ([d = disk] (mirel::platform::JobQueue::Control& control) {
            while (! control.cancelled.load())
            {
                // The exchange clears the request as it reads it. The sleep comes before the lock
                // is taken, so stop() can still get at the take meanwhile.
                if (const int ms = d->stallMs.exchange (0); ms > 0)
                {
                    d->stalled.store (true);
                    std::this_thread::sleep_for (std::chrono::milliseconds (ms));
                    d->stalled.store (false);
                }
                {
                    const std::lock_guard<std::mutex> sl (d->lock);
                    if (d->take != nullptr)
                        drain (*d->take, *d);
                }
                // Sleeps with the lock released, which lets stop() in between two drains.
                std::this_thread::sleep_for (std::chrono::milliseconds (diskPollMs));
            }
        });
    }

    std::function<juce::var()> provider;
    {
        const juce::ScopedLock sl (infoLock);
        currentTake = info;
        provider = settingsProvider;
    }
    samplesWritten.store (0);
    droppedSamples.store (0);
    slowDiskSamples.store (0);
    missedInputSamples.store (0);
    // Failure flags and counters are cleared before the take is handed to any thread, so what they
    // later show belongs to this take.
    disk->writeFailed.store (false);
    disk->writeError.store (0);
    startTimeMs = now().toMilliseconds();
    startSettings = provider ? provider() : juce::var();
    // Written before any audio arrives, so a take that is cut short still has a record, marked as
    // not finished.
    writeRecordingJson (info, false);

    {
        // The disk loop gets the take before the audio side does, so something is emptying the
        // queues from the first slice on.
        const std::lock_guard<std::mutex> sl (disk->lock);
        disk->take = take;
    }
    running = take;
    {
        // From here writeBlock can see the take. The pointer and the flag change under one lock,
        // so it can't meet one without the other.
        const juce::SpinLock::ScopedLockType sl (writerLock);
        live = take.get();
        recording.store (true);
    }
    lifecycle::note ("SessionRecorder take started");
    return true;
}

void SessionRecorder::stop()
{
    retryPendingRecord();
    {
        // Once this lock is released no new slice can enter the queues, so the drain below comes
        // to an end. Without a running take, nothing further is changed.
        const juce::SpinLock::ScopedLockType sl (writerLock);
        if (! recording.load())
            return;
        recording.store (false);
        live = nullptr;
    }
    auto take = std::move (running);
    {
        // Waits while the disk thread writes; afterwards it leaves the take alone.
        const std::lock_guard<std::mutex> sl (disk->lock);
        disk->take.reset();
    }
    juce::int64 frames = -1;
    if (take != nullptr)
    {
        // Collects what arrived since the loop's last round. The loop has given the take up, so
        // this thread is now the only reader of its queues.
        drain (*take, *disk);
        for (auto& stem : take->stems)
            if (stem != nullptr)
            {
                closeStem (*stem, *disk);
                // The shortest stem decides the length, so that every file covers it: 96000, 96000
                // and 48000 confirmed frames at 48 kHz give 1 s. The initial -1 marks that no stem
                // has been seen.
                frames = frames < 0 ? stem->confirmed : juce::jmin (frames, stem->confirmed);
            }
        take.reset();
    }

    TakeInfo finished;
    {
        const juce::ScopedLock sl (infoLock);
        lastTake = currentTake;
        lastTake.seconds = (double) juce::jmax ((juce::int64) 0, frames) / sampleRate.load();
        // 0 stands for no failure, so a failure without a number is stored as EIO.
        lastTake.writeError = ! disk->writeFailed.load() ? 0 : disk->writeError.load() != 0 ? disk->writeError.load() : EIO;
        currentTake = {};
        finished = lastTake;
    }
    writeRecordingJson (finished, true);
    lifecycle::note ("SessionRecorder take stopped");
}

void SessionRecorder::noteMissingInput (juce::int64 totalFrames) noexcept
{
    // The totals are cumulative, and a negative last value means there is none to compare with
    // yet. Totals of 100 and then 164 add 64 while recording; growth outside a take only moves the
    // baseline.
    const auto grown = lastMissingInput >= 0 ? totalFrames - lastMissingInput : 0;
    lastMissingInput = totalFrames;
    if (grown > 0 && recording.load (std::memory_order_relaxed))
    {
        missedInputSamples.fetch_add (grown);
        droppedSamples.fetch_add (grown);
    }
}

void SessionRecorder::writeBlock (int numSamples, const float* const* mix, const float* const* processed, const float* dry,
                                  const float* const* backing) noexcept
{
    if (numSamples <= 0 || numSamples > maxSliceFrames)
        return;
    // Only tries the lock, so the audio thread never waits for a start or stop.
    const juce::SpinLock::ScopedTryLockType sl (writerLock);
    if (! sl.isLocked() || live == nullptr)
        return; // a start or stop is swapping the take: the slice goes nowhere, uncounted

    auto& take = *live;
    const bool failed = disk->writeFailed.load (std::memory_order_relaxed);
    bool room = ! failed;
    // All or nothing: a slice goes into every open stem or into none. Otherwise one full queue
    // would shift that stem against the others for the rest of the take.
    for (auto& stem : take.stems)
        room = room && (stem == nullptr || stem->queue.writable() >= numSamples);
    if (! room)
    {
        droppedSamples.fetch_add (numSamples);
        // Drops after a write failure count only as dropped; slowDiskSamples is kept for queues
        // that were full while the disk still worked.
        if (! failed)
            slowDiskSamples.fetch_add (numSamples);
        return;
    }

    // Indexed by stem. The dry entry is null because that stem has one channel and is copied
    // straight from dry.
    const float* const* sources[numStems] = { mix, processed, nullptr, backing };
    for (int s = 0; s < numStems; ++s)
    {
        auto* stem = take.stems[s].get();
        if (stem == nullptr)
            continue;
        float* out = take.slice.data();
        if (stem->channels == 1)
            std::copy (dry, dry + numSamples, out);
        else
            for (int i = 0; i < numSamples; ++i)
            {
                out[2 * i] = sources[s][0][i];
                out[2 * i + 1] = sources[s][1][i];
            }
        stem->queue.write (out, numSamples);
    }
    // Counts frames queued, not frames that have reached the disk.
    samplesWritten.fetch_add (numSamples);
}

bool SessionRecorder::writeRecordingJson (const TakeInfo& take, bool finished)
{
    // A take without a folder, or whose folder has been removed, has nothing to record, which
    // counts as success.
    if (take.folder == juce::File() || ! take.folder.isDirectory())
        return true;

    const auto rate = sampleRate.load();
    auto* root = new juce::DynamicObject();
    juce::var doc (root);
    root->setProperty ("format", 1);
    root->setProperty ("startedAt", juce::Time (startTimeMs).toISO8601 (true));
    root->setProperty ("sampleRate", rate);
    juce::Array<juce::var> files;
    for (const auto* f : { &take.mix, &take.vocalProcessed, &take.vocalDry, &take.backing })
        if (*f != juce::File())
            files.add (f->getFileName());
    root->setProperty ("files", files);
    root->setProperty ("finished", finished);
    // Settings that are not an object are stored as null, so the key is present either way.
    root->setProperty ("start", startSettings.isObject() ? startSettings : juce::var());
    if (finished)
    {
        std::function<juce::var()> provider;
        {
            const juce::ScopedLock sl (infoLock);
            provider = settingsProvider;
        }
        root->setProperty ("stoppedAt", now().toISO8601 (true));
        root->setProperty ("seconds", take.seconds);
        root->setProperty ("droppedSamples", droppedSamples.load());
        if (missedInputSamples.load() > 0)
            root->setProperty ("missedInputSamples", missedInputSamples.load());
        const auto end = provider ? provider() : juce::var();
        root->setProperty ("end", end.isObject() ? end : juce::var());
        if (take.writeError != 0)
            root->setProperty ("writeFailed", true);
    }
    const auto file = take.folder.getChildFile ("recording.json");
    const auto text = writeJson (doc, JsonLayout::multiLine, jsonExactDecimals, JsonLineEnd::crlf);
    if (mirel::platform::writeFileAtomically (file, text))
        return true;
    // A failed first record isn't kept, because the one written at the stop replaces it whole.
    if (finished)
    {
        // The stems are closed and counted; only this file is missing its end. Written later.
        const std::lock_guard<std::mutex> sl (pendingLock);
        pendingRecord = file;
        pendingRecordText = text;
    }
    return false;
}

bool SessionRecorder::retryPendingRecord()
{
    // The text was fixed when the take stopped, so a late write keeps the original stop time and
    // settings.
    const std::lock_guard<std::mutex> sl (pendingLock);
    if (pendingRecord == juce::File())
        return true;
    // A take folder removed since has nothing left to finish.
    if (! pendingRecord.getParentDirectory().isDirectory()
        || mirel::platform::writeFileAtomically (pendingRecord, pendingRecordText))
    {
        pendingRecord = juce::File();
        pendingRecordText.clear();
        return true;
    }
    return false;
}

juce::String SessionRecorder::writeFailureText (const TakeInfo& take)
{
    if (take.writeError == 0)
        return {};
    // A take of 75.4 s reads 01:15 here.
    const auto time = formatDuration (take.seconds, false);
    // A used-up quota is reported like a full disk.
    if (take.writeError == ENOSPC || take.writeError == EDQUOT)
        return TRANS ("The disk is full: the take stopped at %time%").replace ("%time%", time);
    return TRANS ("Can't write the take (%error%): it stopped at %time%")
        .replace ("%error%", juce::String (std::strerror (take.writeError)))
        .replace ("%time%", time);
}

juce::File getRecordingsFolder()
{
    return mirel::platform::documentsFolder().getChildFile ("Mirel Studio").getChildFile ("Recordings");
}

juce::File findRecentTakeRecord (const juce::File& root, juce::int64 nowMs)
{
    juce::File best;
    juce::int64 bestTime = 0;
    // Looks only at folders directly inside the root, and at those that hold a record.
    for (const auto& folder : root.findChildFiles (juce::File::findDirectories, false))
    {
        const auto record = folder.getChildFile ("recording.json");
        if (! record.existsAsFile())
            continue;
        const auto modified = record.getLastModificationTime().toMilliseconds();
        // Newer than 24 hours, so a record exactly a day old is out. The first match is taken as
        // it is; a later one must be strictly newer, so of two with equal times the first found
        // stays.
        if (modified > nowMs - 86400000 && (best == juce::File() || modified > bestTime))
        {
            best = record;
            bestTime = modified;
        }
    }
    return best;
}

juce::File findRecentTakeRecord()
{
    return findRecentTakeRecord (getRecordingsFolder(), juce::Time::currentTimeMillis());
}
