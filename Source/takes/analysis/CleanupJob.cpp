/*
 * Cleans a take's dry vocal and keeps the result, with its statistics, in the take's analysis
 * folder. cleanupJob returns the stored voice while readCleanCache finds it current; otherwise it
 * reads the source, runs the passes in place over its buffer and stores the outcome. The key in
 * clean.json vouches for the WAV beside it, so it is removed before that WAV is replaced and
 * written last. Once the passes are done, trouble with storing no longer fails the job.
 */
#include "takes/analysis/CleanupJob.h"

#include "dsp/WavFileWriter.h"
#include "platform/CheckedFileOutputStream.h"
#include "platform/Files.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"
#include "takes/TakeFiles.h"
#include "takes/analysis/NoiseAndReverb.h"
#include "takes/analysis/PitchAnalysisFiles.h"
#include "takes/analysis/SpectralFrames.h"
#include "takes/analysis/VoiceRepairs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr juce::int64 maxCleanJsonBytes = 1024 * 1024;

juce::File analysisFolder (const juce::File& takeFolder) { return takeFolder.getChildFile ("analysis"); }

// Resolving twice is harmless: cleanupJob hands its resolved file to readCleanCache, which gets
// the same one back.
juce::File sourceOf (const juce::File& takeFolder, const juce::File& sourceFile)
{
    return sourceFile == juce::File() ? takeFolder.getChildFile ("Vocal (dry).wav") : sourceFile;
}

// The 10th percentile of the levels of the whole 20 ms frames that hold any signal.
void measureFloorDirectly (const float* x, int count, double sampleRate, CleanupStats& stats)
{
    // 960 samples at 48 kHz; a rate too low for one sample per frame leaves the stats as they are.
    const int frame = (int) (0.02 * sampleRate);
    if (frame <= 0)
        return;
    std::vector<double> levels;
    for (int start = 0; start + frame <= count; start += frame)
    {
        double sum = 0.0;
        for (int i = start; i < start + frame; ++i)
            sum += (double) x[i] * x[i];
        // Digitally silent frames are left out, as they would pull the percentile far below the
        // real noise floor.
        if (sum > 1e-12)
            levels.push_back (powerToDb (sum / frame));
    }
    if (levels.empty())
        return;
    std::sort (levels.begin(), levels.end());
    // With 50 levels this is the sixth lowest; with fewer than ten it is the lowest.
    stats.noiseDb = (float) levels[levels.size() / 10];
}

// The byte count the RIFF or RF64 header of a WAV file gives for the whole file; -1 when unreadable.
juce::int64 headerFileSize (const juce::File& file)
{
    // A FIFO would hold the open.
    if (! mirel::platform::isRegularFile (file))
        return -1;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return -1;
    char id[4];
    if (in.read (id, 4) != 4)
        return -1;
    // Read as unsigned, so sizes of 2 GB and more do not turn negative.
    const auto riffSize = (juce::int64) (juce::uint32) in.readInt();
    // The RIFF size leaves out the tag and the size field itself, 8 bytes: a field of 36 means a
    // file of 44.
    if (std::memcmp (id, "RIFF", 4) == 0)
        return riffSize + 8;
    // RF64 keeps its real size as 64 bits in the ds64 chunk, at byte 20: after the tag, the 32-bit
    // size, "WAVE", the chunk name and the chunk size.
    if (std::memcmp (id, "RF64", 4) != 0 || ! in.setPosition (20))
        return -1;
    return in.readInt64() + 8;
}

// Writes the voice as a mono 32-bit WAV; false when any byte failed to reach the file.
bool writeVoice (const juce::File& file, const float* samples, int count, double sampleRate)
{
    mirel::platform::CheckedFileOutputStream stream (file, 32768);
    if (! stream.openedOk())
        return false;
    {
        // Lives only in this scope, because it has to be gone before the stream is closed and the
        // header is read back.
        auto writer = mirel::dsp::createWavWriter (stream, sampleRate, 1, 32);
        if (writer == nullptr)
            return false;
        const float* channels[] = { samples };
        if (! writer->writeFromFloatArrays (channels, 1, count) || ! stream.ok())
            return false;
    } // the writer puts the final header
    // JUCE's writer takes a full disk for success: the file must hold what its header claims.
    return stream.close() && headerFileSize (file) == file.getSize();
}

} // namespace

// A stop leaves the samples partly processed, so after false the caller must not use them as a
// cleaned voice.
bool runCleanupPasses (float* samples, int count, double sampleRate, const CleanupSettings& settings,
                       const pitchanalysis::Result& pitch, CleanupStats& stats, const CleanupStop& shouldStop)
{
    const auto stopped = [&] { return shouldStop && shouldStop(); };
    stats = {};
    // Non-finite samples of a float file would poison every level and sort of the passes.
    for (int i = 0; i < count; ++i)
        if (! std::isfinite (samples[i]))
            samples[i] = 0.0f;
    if (settings.clicks)
        stats.clicks = removeMouthClicks (samples, count, sampleRate);
    if (stopped())
        return false;
    if (settings.plosives)
        stats.plosives = reducePlosives (samples, count, sampleRate, 12.0f);
    if (stopped())
        return false;
    // Only the noise level is taken from this, which keeps the click and plosive counts set above.
    CleanupStats measured;
    reduceNoise (samples, count, sampleRate, settings.denoise / 100.0f, &measured);
    stats.noiseDb = measured.noiseDb;
    // With noise reduction off, or a level that amounts to silence, the floor is measured from the
    // samples themselves; lowerBreaths needs it below.
    if (settings.denoise <= 0.0f || stats.noiseDb <= -199.0f)
        measureFloorDirectly (samples, count, sampleRate, stats);
    if (stopped())
        return false;
    if (settings.dereverb > 0.0f)
    {
        // Estimated after the noise pass and before the reverb is reduced, as the reduction works
        // from this value.
        stats.rt60 = estimateRt60 (samples, count, sampleRate);
        reduceReverb (samples, count, sampleRate, settings.dereverb / 100.0f, stats.rt60);
    }
    if (stopped())
        return false;
    if (settings.breathDb < 0.0f)
        stats.breaths = lowerBreaths (samples, count, sampleRate, pitch, settings.breathDb, stats.noiseDb);
    // Asked once more, so a stop that arrives during the last pass still counts.
    return ! stopped();
}

// Keys are compared as text, so a change to the property order, the number format or what the
// settings write makes existing caches stale. A missing source gives size and time 0 instead of
// failing.
juce::String makeCleanKey (const juce::File& sourceFile, const CleanupSettings& settings)
{
    const bool present = sourceFile.existsAsFile();
    auto* object = new juce::DynamicObject();
    object->setProperty ("version", 1);
    object->setProperty ("dry", present ? sourceFile.getSize() : (juce::int64) 0);
    object->setProperty ("dryTime", present ? sourceFile.getLastModificationTime().toMilliseconds() : (juce::int64) 0);
    object->setProperty ("settings", settings.toVar());
    return writeJson (juce::var (object), JsonLayout::oneLine, 15);
}

// The JSON and its key are checked before either audio file is opened, and the stats are set only
// when every test has passed.
bool readCleanCache (const juce::File& takeFolder, const CleanupSettings& settings, CleanupStats& stats,
                     const juce::File& sourceFile)
{
    const auto source = sourceOf (takeFolder, sourceFile);
    const auto analysis = analysisFolder (takeFolder);
    juce::var stored;
    const auto bytes = mirel::platform::readSmallRegularFile (analysis.getChildFile ("clean.json"), maxCleanJsonBytes);
    if (! bytes || parseJsonSafely (*bytes, stored).failed() || ! isJsonObject (stored))
        return false;
    const auto key = stored.getProperty ("key", {});
    if (! key.isString() || key.toString() != makeCleanKey (source, settings))
        return false;
    const auto cleaned = analysis.getChildFile ("Vocal (clean).wav");
    if (! mirel::platform::isRegularFile (cleaned))
        return false;
    // A cut-short cache (a full disk) is no longer the take's voice.
    auto cleanReader = takeAudioFormats (cleaned);
    auto sourceReader = takeAudioFormats (source);
    if (cleanReader == nullptr || sourceReader == nullptr || cleanReader->lengthInSamples != sourceReader->lengthInSamples
        || cleanReader->sampleRate != sourceReader->sampleRate)
        return false;
    stats = CleanupStats::fromVar (stored.getProperty ("stats", {}));
    return true;
}

bool cleanupJob (const juce::File& takeFolder, const CleanupSettings& settings, juce::AudioBuffer<float>& buffer,
                 double& sampleRate, CleanupStats& stats, juce::String& error, const CleanupStop& shouldStop,
                 const juce::File& sourceFile)
{
    const auto source = sourceOf (takeFolder, sourceFile);
    const auto analysis = analysisFolder (takeFolder);
    const auto cleaned = analysis.getChildFile ("Vocal (clean).wav");
    CleanupStats cachedStats;
    // A current cache whose audio cannot be read falls through to a fresh clean-up; the separate
    // stats keep the caller's untouched until the audio is there.
    if (readCleanCache (takeFolder, settings, cachedStats, source) && readVoiceFirstChannel (cleaned, buffer, sampleRate))
    {
        stats = cachedStats;
        return true;
    }

    // The key of the file as it is read, so a change while cleaning leaves the cache stale.
    const auto key = makeCleanKey (source, settings);
    if (juce::String readError; ! readVoiceFirstChannel (source, buffer, sampleRate, readError))
    {
        // Shown translated by the caller; the damaged-file text is translated already.
        error = readError.isNotEmpty() ? readError : juce::String (NEEDS_TRANS ("This take has no readable Vocal (dry).wav"));
        return false;
    }

    pitchanalysis::Result pitch;
    // Only the breath pass uses the pitch, so the analysis is skipped when breaths keep their
    // level and an empty result is passed on.
    if (settings.breathDb < 0.0f)
    {
        // The callback holds its own copy of the stop test; an empty one means never stop.
        const auto stop = shouldStop;
        pitch = pitchanalysis::analysePitchJob (takeFolder, source, error, [stop] (int) { return stop && stop(); });
        if (pitch.sampleRate <= 0.0)
            return false;
    }
    CleanupStats measured;
    // The buffer is worked on directly, so a cancelled job leaves it half cleaned, while the
    // caller's stats are set only on success.
    if (! runCleanupPasses (buffer.getWritePointer (0), buffer.getNumSamples(), sampleRate, settings, pitch, measured, shouldStop))
    {
        error = NEEDS_TRANS ("Cancelled");
        return false;
    }
    stats = measured;

    // The voice is written under a temporary name, so the cached file is replaced only by one that
    // was written in full. A leftover from an interrupted run is removed first. Each early return
    // from here on is true, since the buffer already holds the cleaned voice.
    const auto temporary = analysis.getChildFile ("Vocal (clean).tmp.wav");
    if (! mirel::platform::makeFolderInExistingParent (analysis) || (temporary.exists() && ! temporary.deleteFile()))
        return true;
    if (! writeVoice (temporary, buffer.getReadPointer (0), buffer.getNumSamples(), sampleRate))
    {
        temporary.deleteFile();
        return true;
    }
    // The key goes before the new voice takes its name and comes back after it.
    const auto keyFile = analysis.getChildFile ("clean.json");
    keyFile.deleteFile();
    if (! mirel::platform::replaceFileAtomically (temporary, cleaned))
    {
        temporary.deleteFile();
        return true;
    }
    auto* object = new juce::DynamicObject();
    object->setProperty ("key", key);
    object->setProperty ("stats", stats.toVar());
    // If this write fails, the new voice has no key and the next call cleans the source again.
    mirel::platform::writeFileAtomically (keyFile, writeJson (juce::var (object), JsonLayout::oneLine, 15));
    return true;
}
