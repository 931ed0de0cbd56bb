/*
 * Records a short take with the processor's recorder and turns its files into FLAC with level
 * figures. start throws the previous sample away and begins a take, a timer follows its length,
 * and stop hands the finished take to a worker. The worker uses copies only and sends its result
 * back to the message thread, where it is accepted only if no discard came in between. The
 * recorder is shared with the user's own takes, so the code compares take folders before it stops
 * or deletes anything.
 */
#include "services/SupportSample.h"
#include "PluginProcessor.h"
#include "platform/BorrowedStream.h"
#include "platform/CheckedFileOutputStream.h"
#include "platform/Folders.h"
#include "services/JsonFields.h"
#include "I18n.h"
#include <sys/stat.h>
#include <unistd.h>
#include <cmath>

namespace support
{
int maxSampleSeconds (double rate)
{
    // Written as a negation so that a rate that is not a number also ends here, along with zero
    // and negative rates.
    if (! (rate > 0.0))
        return 30;
    // At 48000 Hz a second takes 48000 * 2 * 3 = 288000 bytes, which allows 72 s, so the 30 s cap
    // applies. At 192000 Hz it takes 1152000 bytes, and the result is 18 s.
    return (int) juce::jmin (30.0, std::floor (20905984.0 / (rate * 2.0 * 3.0)));
}

juce::File supportSamplesFolder()
{
    return mirel::platform::localAppDataProductFolder().getChildFile ("Support Samples");
}

bool prepareSupportSamplesFolder (const juce::File& folder)
{
    if (! folder.getParentDirectory().createDirectory())
        return false;
    // The result of mkdir is not looked at, since it also fails when the folder already exists.
    // The checks below decide.
    const auto path = folder.getFullPathName();
    ::mkdir (path.toRawUTF8(), 0700);
    // lstat does not follow links, so a symbolic link to a folder fails the S_ISDIR test.
    struct stat info {};
    if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::getuid())
        return false;
    // Brings a folder that already existed with other permissions to 0700.
    return (info.st_mode & 0777) == 0700 || ::chmod (path.toRawUTF8(), 0700) == 0;
}

// Returns true only when the whole FLAC file is written and closed; stats is filled only then.
// Once the source could be opened, a failure leaves no destination file behind.
bool writeSupportSampleFlac (const juce::File& source, const juce::File& destination, SupportSample::SampleFile& stats,
                             juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (source));
    if (reader == nullptr)
    {
        error = "cannot read " + source.getFileName();
        return false;
    }
    destination.deleteFile();
    // The writer gets a borrowed stream: the file is closed last, so a short write (a full disk)
    // shows, the FLAC ending's included.
    mirel::platform::CheckedFileOutputStream file (destination, 32768);
    auto stream = std::make_unique<mirel::platform::BorrowedStream> (file);
    const int channels = (int) juce::jmin (reader->numChannels, 2u);
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    // Until a writer exists, the stream still belongs to the unique_ptr, so a failed creation
    // frees it. It is released only after the check below.
    if (file.openedOk() && channels > 0)
        writer.reset (flac.createWriterFor (stream.get(), reader->sampleRate, (unsigned int) channels, 24, {}, 5));
    if (writer == nullptr)
    {
        file.close();
        destination.deleteFile();
        error = "cannot write FLAC";
        return false;
    }
    stream.release(); // the writer owns it

    constexpr int blockFrames = 8192;
    juce::AudioBuffer<float> buffer (channels, blockFrames);
    float peak = 0.0f;
    juce::int64 clipped = 0;
    bool ok = true;
    for (juce::int64 pos = 0; pos < reader->lengthInSamples && ok;)
    {
        const int n = (int) juce::jmin ((juce::int64) blockFrames, reader->lengthInSamples - pos);
        ok = reader->read (&buffer, 0, n, pos, true, channels > 1);
        for (int c = 0; c < channels; ++c)
        {
            auto* data = buffer.getWritePointer (c);
            for (int i = 0; i < n; ++i)
            {
                // Measured before limiting, so a source above full scale shows a peak over 0 dB.
                // Each channel counts for itself: a stereo frame with both sides at 0.999 or more
                // adds 2.
                const float a = std::abs (data[i]);
                peak = juce::jmax (peak, a);
                if (a >= 0.999f)
                    ++clipped;
                data[i] = juce::jlimit (-1.0f, 1.0f, data[i]);
            }
        }
        ok = ok && writer->writeFromAudioSampleBuffer (buffer, 0, n);
        pos += n;
    }
    // Destroying the writer writes the end of the FLAC data, so it must happen before the file is
    // closed.
    writer.reset();
    // close comes first in the condition so that it also runs after an earlier error.
    ok = file.close() && ok;
    if (! ok)
    {
        destination.deleteFile();
        error = "cannot write FLAC";
        return false;
    }
    stats.file = destination;
    stats.bytes = destination.getSize();
    stats.sampleRate = reader->sampleRate;
    stats.channels = channels;
    // Silence has no logarithm and is reported as -120 dB, also the lowest value given. A peak of
    // 0.5 gives about -6 dB.
    stats.peakDb = peak > 0.0f ? juce::jmax (-120.0f, 20.0f * std::log10 (peak)) : -120.0f;
    stats.clippedSamples = clipped;
    return true;
}

SupportSample::SupportSample (LarimonAudioProcessor& p) : processor (p) {}

SupportSample::~SupportSample()
{
    // A worker may still be running and posts its result later. That callback holds its own
    // reference to the flag, sees false and leaves this object alone.
    alive->store (false);
    stopTimer();
    if (state == State::Recording && ownTakeIsRunning())
        processor.recorder.stop();
}

void SupportSample::changed()
{
    if (onChange)
        onChange();
}

// The recording flag alone is not enough: it is also set while a take of the user runs. The folder
// tells the two apart.
bool SupportSample::ownTakeIsRunning() const
{
    return ownTake.folder != juce::File() && processor.recorder.recording.load()
           && processor.recorder.getCurrentTake().folder == ownTake.folder;
}

bool SupportSample::start (juce::String& errorOut)
{
    if (processor.recorder.recording.load())
    {
        errorOut = TRANS ("A recording is running. Stop it first, then record the sample");
        return false;
    }
    // Comes after the check for a running recording, so a refused start keeps the previous sample.
    // If a later step fails, the state is Idle.
    discard();

    folder = supportSamplesFolder();
    if (! prepareSupportSamplesFolder (folder))
    {
        errorOut = TRANS ("The sample could not be saved on this computer");
        return false;
    }

    processor.takePlayer.transport.stop();
    const double rate = processor.sampleRate.load();
    processor.recordStartSampleRate = rate;
    if (! processor.recorder.start (rate, folder, errorOut, 1 | 4))
        return false;

    ownTake = processor.recorder.getCurrentTake();
    state = State::Recording;
    seconds = 0.0;
    droppedSamples = 0;
    error.clear();
    startTimer (200);
    changed();
    return true;
}

void SupportSample::timerCallback()
{
    if (state != State::Recording)
    {
        stopTimer();
        return;
    }
    // Another take replacing ours (a user's take started meanwhile) counts as stopped from elsewhere.
    if (! ownTakeIsRunning())
    {
        stop();
        return;
    }
    auto& rec = processor.recorder;
    // Written samples over the rate: 1440000 at 48000 Hz are 30 s. The limit is compared at each
    // timer tick, every 200 ms.
    seconds = (double) rec.samplesWritten.load() / rec.sampleRate.load();
    droppedSamples = rec.droppedSamples.load();
    if (seconds >= maxSampleSeconds (processor.getSampleRate()))
        stop();
    else
        changed();
}

void SupportSample::stop()
{
    if (state != State::Recording)
        return;
    stopTimer();
    auto& rec = processor.recorder;
    // If the take was ended elsewhere, its length comes from the recorder's last take, provided
    // that is ours. Otherwise the values of the last timer tick stay.
    if (ownTakeIsRunning())
    {
        seconds = (double) rec.samplesWritten.load() / rec.sampleRate.load();
        droppedSamples = rec.droppedSamples.load();
        rec.stop();
    }
    else if (const auto last = rec.getLastTake(); last.folder == ownTake.folder)
    {
        seconds = last.seconds;
    }
    state = State::Processing;
    changed();

    // The worker gets copies because discard or a new start may change the members while it runs.
    const auto take = ownTake;
    const auto samples = folder;
    const auto myGeneration = generation;
    auto guard = alive;
    auto work = [this, take, samples, myGeneration, guard] {
        auto result = recordRun (take, samples);
        juce::MessageManager::callAsync ([this, myGeneration, guard, result = std::move (result)]() mutable {
            if (guard->load())
                applyResult (myGeneration, std::move (result));
        });
    };
    // Without a thread the conversion runs right here and blocks until it is done; the result
    // still arrives through callAsync.
    if (! juce::Thread::launch (work))
        work();
}

// Static, so it can't reach the object's members from the worker thread. One converted file is
// enough for a usable result; the first error is kept beside it.
SupportSample::Result SupportSample::recordRun (SessionRecorder::TakeInfo take, juce::File samplesFolder)
{
    Result result;
    // Only files of the sample's own take inside the sample folder are converted or deleted.
    const auto inside = [&samplesFolder] (const juce::File& f) { return f.isAChildOf (samplesFolder); };
    for (const auto& [name, source] : { std::pair<juce::String, juce::File> { "mix", take.mix },
                                        std::pair<juce::String, juce::File> { "dry", take.vocalDry } })
    {
        if (source == juce::File() || ! source.existsAsFile() || ! inside (source))
            continue;
        SampleFile stats;
        stats.name = name;
        juce::String fileError;
        if (writeSupportSampleFlac (source, source.withFileExtension (".flac"), stats, fileError))
            result.files.push_back (stats);
        else if (result.error.isEmpty())
            result.error = fileError;
        // The source is deleted whether or not the conversion worked.
        source.deleteFile();
    }
    // These details are optional: if the file is missing, too big or unreadable, recording stays
    // void and statsJson leaves it out.
    const auto record = take.folder.getChildFile ("recording.json");
    if (inside (record) && record.existsAsFile() && record.getSize() < 4 * 1024 * 1024)
        if (parseJsonFile (record, result.recording).failed())
            result.recording = juce::var();
    if (result.files.empty() && result.error.isEmpty())
        result.error = "no audio was recorded";
    return result;
}

void SupportSample::applyResult (juce::int64 generationOfResult, Result result)
{
    // If discard raised the generation from 3 to 4 during the conversion, the result carrying 3 is
    // dropped here.
    if (generationOfResult != generation || state != State::Processing)
        return;
    files = std::move (result.files);
    recording = result.recording;
    error = result.error;
    state = files.empty() ? State::Failed : State::Ready;
    changed();
}

void SupportSample::discard()
{
    ++generation;
    if (state == State::Recording)
    {
        stopTimer();
        if (ownTakeIsRunning())
            processor.recorder.stop();
    }
    // folder is unset until the first start, so before that nothing is deleted. Afterwards every
    // subfolder goes except one that is being recorded into right now.
    if (folder.isDirectory())
    {
        const auto running = processor.recorder.recording.load() ? processor.recorder.getCurrentTake().folder : juce::File();
        for (const auto& sub : folder.findChildFiles (juce::File::findDirectories, false))
            if (sub != running)
                sub.deleteRecursively();
    }
    files.clear();
    recording = juce::var();
    seconds = 0.0;
    ownTake = {};
    state = State::Idle;
    changed();
}

juce::var SupportSample::statsJson() const
{
    if (state != State::Ready)
        return {};
    auto* root = new juce::DynamicObject();
    juce::var result (root);
    root->setProperty ("seconds", std::round (seconds * 10.0) / 10.0);
    root->setProperty ("droppedSamples", droppedSamples);
    juce::Array<juce::var> list;
    for (const auto& f : files)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("name", f.name);
        o->setProperty ("bytes", f.bytes);
        o->setProperty ("sampleRate", f.sampleRate);
        o->setProperty ("channels", f.channels);
        o->setProperty ("peakDb", std::round (f.peakDb * 10.0) / 10.0);
        o->setProperty ("clippedSamples", f.clippedSamples);
        list.add (juce::var (o));
    }
    root->setProperty ("files", list);
    // The object is shared with the member, not copied, so a change made through the returned
    // value would show here too.
    if (recording.isObject())
        root->setProperty ("recording", recording);
    return result;
}
} // namespace support
