#include "takes/TakePlayer.h"
#include "LifecycleTrace.h"

TakePlayer::TakePlayer()
{
    readerThread.startThread();
    lifecycle::note ("TakePlayer made");
}

TakePlayer::~TakePlayer()
{
    unload();
    readerThread.stopThread (4000);
    lifecycle::note ("TakePlayer deleted");
}

bool TakePlayer::renderNextBlock (float*, float*, int, bool) noexcept
{
    // No take can be loaded on this build yet.
    return false;
}

bool TakePlayer::load (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return false;
    unload();
    const double fileRate = reader->sampleRate;
    auto next = std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true);
    transport.setSource (next.get(), 32768, &readerThread, fileRate);
    const juce::ScopedLock sl (loadLock);
    source = std::move (next);
    loadedFile = file;
    return true;
}

void TakePlayer::unload()
{
    transport.stop();
    transport.setSource (nullptr);
    const juce::ScopedLock sl (loadLock);
    source.reset();
    loadedFile = juce::File();
}

juce::File TakePlayer::getLoadedFile() const
{
    const juce::ScopedLock sl (loadLock);
    return loadedFile;
}
