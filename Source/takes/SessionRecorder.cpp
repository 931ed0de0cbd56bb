#include "takes/SessionRecorder.h"
#include "LifecycleTrace.h"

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
    lifecycle::note ("SessionRecorder take stopped");
}
