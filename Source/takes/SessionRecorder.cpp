#include "takes/SessionRecorder.h"
#include "LifecycleTrace.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "services/JsonWriter.h"
#include "I18n.h"

SessionRecorder::SessionRecorder()
{
    diskThread.startThread();
    lifecycle::note ("SessionRecorder made");
}

SessionRecorder::~SessionRecorder()
{
    stop();
    diskThread.stopThread (4000);
    lifecycle::note ("SessionRecorder deleted");
}

void SessionRecorder::setTakeSettingsProvider (std::function<juce::var()> provider)
{
    const juce::ScopedLock sl (lock);
    takeSettingsProvider = std::move (provider);
    lifecycle::note (takeSettingsProvider ? "SessionRecorder provider set" : "SessionRecorder provider cleared");
}

bool SessionRecorder::hasTakeSettingsProvider() const
{
    const juce::ScopedLock sl (lock);
    return takeSettingsProvider != nullptr;
}

SessionRecorder::TakeInfo SessionRecorder::getCurrentTake() const
{
    const juce::ScopedLock sl (lock);
    return currentTake;
}

SessionRecorder::TakeInfo SessionRecorder::getLastTake() const
{
    const juce::ScopedLock sl (lock);
    return lastTake;
}

bool SessionRecorder::makeWriter (Stem stem, const juce::File& file, int channels, int bits, juce::String& error)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file, 32768);
    if (! stream->openedOk())
    {
        error = TRANS ("Can't create %path%").replace ("%path%", file.getFullPathName());
        return false;
    }
    const double rate = sampleRate.load();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned int) channels,
                                                                         bits, {}, 0));
    if (writer == nullptr)
    {
        error = "WAV writer rejected " + juce::String (juce::roundToInt (rate)) + " Hz / " + juce::String (channels) + " ch";
        return false;
    }
    stream.release(); // owned by the writer now
    pending[stem] = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (writer.release(), diskThread, 131072);
    pending[stem]->setFlushInterval ((int) rate);
    return true;
}

bool SessionRecorder::start (double rate, const juce::File& parentFolder, juce::String& error, int stemMask)
{
    stop();
    error.clear();
    const int mask = (stemMask & 14) | 1;
    sampleRate.store (rate > 8000.0 ? rate : 48000.0);

    if (! parentFolder.createDirectory())
    {
        error = TRANS ("Can't create folder %path%").replace ("%path%", parentFolder.getFullPathName());
        return false;
    }
    const auto freeBytes = freeBytesOverride ? freeBytesOverride (parentFolder) : parentFolder.getBytesFreeOnVolume();
    if (freeBytes < minimumFreeBytes)
    {
        error = TRANS ("Not enough free disk space to record (need at least 200 MB).");
        return false;
    }

    const auto name = "Take " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H-%M-%S");
    auto folder = parentFolder.getChildFile (name);
    for (int n = 2; folder.exists(); ++n)
        folder = parentFolder.getChildFile (name + "_" + juce::String (n));
    if (! folder.createDirectory())
    {
        error = TRANS ("Can't create folder %path%").replace ("%path%", folder.getFullPathName());
        return false;
    }

    TakeInfo take;
    take.folder = folder;
    take.mix = folder.getChildFile ("Mix.wav");
    if ((mask & 2) != 0)
        take.vocalProcessed = folder.getChildFile ("Vocal (processed).wav");
    if ((mask & 4) != 0)
        take.vocalDry = folder.getChildFile ("Vocal (dry).wav");
    if ((mask & 8) != 0)
        take.backing = folder.getChildFile ("Backing.wav");

    const bool opened = makeWriter (mixStem, take.mix, 2, 24, error)
                        && ((mask & 2) == 0 || makeWriter (processedStem, take.vocalProcessed, 2, 32, error))
                        && ((mask & 4) == 0 || makeWriter (dryStem, take.vocalDry, 1, 32, error))
                        && ((mask & 8) == 0 || makeWriter (backingStem, take.backing, 2, 32, error));
    if (! opened)
    {
        for (auto& w : pending)
            w.reset();
        folder.deleteRecursively();
        return false;
    }
    if (! diskThread.isThreadRunning())
        diskThread.startThread (juce::Thread::Priority::high);

    std::function<juce::var()> provider;
    {
        const juce::ScopedLock sl (lock);
        currentTake = take;
        provider = takeSettingsProvider;
    }
    samplesWritten.store (0);
    samplesDropped.store (0);
    startTimeMs = juce::Time::currentTimeMillis();
    startSettings = provider ? provider() : juce::var();
    writeRecordingJson (take, false);

    int expected = 0;
    while (! writerLock.compare_exchange_weak (expected, 1))
    {
        expected = 0;
        juce::Thread::yield();
    }
    {
        const juce::ScopedLock sl (lock);
        for (int i = 0; i < numStems; ++i)
            writers[i] = std::move (pending[i]);
    }
    recording.store (true);
    writerLock.store (0);
    lifecycle::note ("SessionRecorder take started");
    return true;
}

void SessionRecorder::stop()
{
    if (! recording.load())
        return;

    // Wait for the audio block to leave the writers, then take them out.
    int expected = 0;
    while (! writerLock.compare_exchange_weak (expected, 1))
    {
        expected = 0;
        juce::Thread::yield();
    }
    recording.store (false);
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> closing[numStems];
    {
        const juce::ScopedLock sl (lock);
        for (int i = 0; i < numStems; ++i)
            closing[i] = std::move (writers[i]);
    }
    writerLock.store (0);
    for (auto& w : closing)
        w.reset(); // flushes its queue

    TakeInfo finished;
    {
        const juce::ScopedLock sl (lock);
        lastTake = currentTake;
        lastTake.seconds = (double) samplesWritten.load() / sampleRate.load();
        currentTake = {};
        finished = lastTake;
    }
    writeRecordingJson (finished, true);
    lifecycle::note ("SessionRecorder take stopped");
}

void SessionRecorder::writeRecordingJson (const TakeInfo& take, bool finished)
{
    if (take.folder == juce::File() || ! take.folder.isDirectory())
        return;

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
    root->setProperty ("start", startSettings.isObject() ? startSettings : juce::var());
    if (finished)
    {
        std::function<juce::var()> provider;
        {
            const juce::ScopedLock sl (lock);
            provider = takeSettingsProvider;
        }
        root->setProperty ("stoppedAt", juce::Time::getCurrentTime().toISO8601 (true));
        root->setProperty ("seconds", take.seconds);
        root->setProperty ("droppedSamples", samplesDropped.load());
        const auto end = provider ? provider() : juce::var();
        root->setProperty ("end", end.isObject() ? end : juce::var());
    }
    mirel::platform::writeFileAtomically (take.folder.getChildFile ("recording.json"),
                                          writeJson (doc, JsonLayout::multiLine, jsonExactDecimals, JsonLineEnd::crlf));
}

juce::File getRecordingsFolder()
{
    return mirel::platform::documentsFolder().getChildFile ("Mirel Studio").getChildFile ("Recordings");
}

juce::File findRecentTakeRecord (const juce::File& root, juce::int64 nowMs)
{
    juce::File best;
    juce::int64 bestTime = 0;
    for (const auto& folder : root.findChildFiles (juce::File::findDirectories, false))
    {
        const auto record = folder.getChildFile ("recording.json");
        if (! record.existsAsFile())
            continue;
        const auto modified = record.getLastModificationTime().toMilliseconds();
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
