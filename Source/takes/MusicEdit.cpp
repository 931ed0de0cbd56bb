/*
 * Reads a stored music value into a limited edit and applies it to a song, either to two channels
 * in memory or from a take's backing file into a rendered copy. Both routes feed the same chain of
 * reduction, EQ and loudness meter in blocks. Loudness is known only once the last block has
 * passed, so the levelling gain is a separate pass afterwards. The file route works on a temporary
 * file, changes its samples in place for the gain, and renames it over the result only when
 * everything has worked. A key made from the normalised edit is stored beside the audio to tell
 * which edit it holds.
 */
#include "takes/MusicEdit.h"
#include "dsp/LoudnessMeter.h"
#include "dsp/MusicEqProfiles.h"
#include "dsp/MusicEqStage.h"
#include "dsp/VocalReducer.h"
#include "platform/Files.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"
#include "takes/TakeFiles.h"
#include "takes/export/WavWriter.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace
{
// Frames per step. The memory and file routes both step by it, so the chain gets the same block
// sizes from either.
constexpr int blockSize = 4096;

// The fallback is limited as well. A stored frequency of 25000 with the range 20..20000 becomes
// 20000.
double limitedNumber (const juce::var& value, double low, double high, double fallback)
{
    return juce::jlimit (low, high, jsonNumber (value, fallback));
}

// The mid and side energies of a stretch, added to the running sums in order.
void addMidSide (const float* left, const float* right, int n, double& mid, double& side)
{
    for (int i = 0; i < n; ++i)
    {
        // Left 0.5 and right 0.3 give mid 0.4 and side 0.1; identical channels add nothing to the
        // side sum.
        const double m = ((double) left[i] + (double) right[i]) / 2.0;
        const double s = ((double) left[i] - (double) right[i]) / 2.0;
        mid += m * m;
        side += s * s;
    }
}

// Mono means a side energy more than 24 dB below the mid: a ratio of 0.001 is -30 dB and counts,
// 0.01 is -20 dB and does not. The tiny addend keeps the logarithm finite when the side is exactly
// zero, and a song without mid energy, silence included, is not called mono.
bool monoByEnergy (double mid, double side)
{
    return mid > 0.0 && 10.0 * std::log10 ((side + 1e-30) / mid) < -24.0;
}

// Reduction, EQ and loudness, fed block by block in the order of the backing.
class BackingChain
{
public:
    // A stage exists only when the edit uses it, and process skips a null one. The mono verdict
    // must be known before this runs, since it decides whether there is a reducer at all.
    BackingChain (const MusicEdit& edit, double sampleRate, bool monoSong, long long expectedSamples)
    {
        if (edit.vocalReduce > 0.0f && ! monoSong)
        {
            reducer = std::make_unique<VocalReducer>();
            reducer->prepare (sampleRate);
            reducer->enabled = true;
            // Percent to a fraction: 40 becomes 0.4.
            reducer->amount = juce::jlimit (0.0f, 1.0f, edit.vocalReduce / 100.0f);
        }
        if (edit.eq)
        {
            eq = std::make_unique<MusicEqStage>();
            eq->setBands (edit.bands);
            eq->enabled = true;
            eq->prepare (sampleRate);
        }
        meter.reset (sampleRate, expectedSamples);
    }

    // At most blockSize samples.
    void process (float* left, float* right, int n)
    {
        if (reducer != nullptr)
            reducer->process (left, right, n);
        if (eq != nullptr)
            eq->process (left, right, n);
        // Last in the chain, so the loudness is that of the reduced and equalised sound, which the
        // levelling gain is worked out from.
        meter.process (left, right, n);
    }

    bool reduced() const { return reducer != nullptr; }
    // The reducer's own verdict. When a reducer ran, callers let it replace the one from the
    // energy sums.
    bool reducerMono() const { return reducer != nullptr && reducer->isMono(); }
    double loudness() const { return meter.integratedLufs(); }

private:
    std::unique_ptr<VocalReducer> reducer;
    std::unique_ptr<MusicEqStage> eq;
    LoudnessMeter meter;
};

// Fills in loudness and levelling; true when a gain is to be applied.
bool finishResult (BackingResult& result, const MusicEdit& edit, double lufs)
{
    result.inLufs = result.outLufs = (float) lufs;
    // Nothing is levelled without a target or when the measured loudness is -70 LUFS or lower, as
    // for silence; in and out loudness then stay equal and the gain stays 0 dB.
    if (! (edit.levelLufs < 0.0f && result.inLufs > -70.0f))
        return false;
    // The limits can leave the result short of the target: -30 LUFS with a target of -14 asks for
    // 16 dB, gets 9 and ends at -21.
    const float g = juce::jlimit (-12.0f, 9.0f, edit.levelLufs - result.inLufs);
    result.gainDb = g;
    result.outLufs = result.inLufs + g;
    return true;
}

// Decibels to an amplitude factor: 6 dB is about 1.995, -12 dB about 0.251.
float gainOf (const BackingResult& result) { return (float) std::pow (10.0, result.gainDb / 20.0); }

void applyGain (float* samples, size_t count, float gain)
{
    for (size_t i = 0; i < count; ++i)
        samples[i] *= gain;
}

} // namespace

// Walks the chunk list with pread at explicit offsets, so the descriptor's own file position is
// neither used nor moved. The outputs are set only once a data chunk is found.
bool findWavData (int fd, juce::int64& offset, juce::int64& size)
{
    unsigned char header[12];
    if (::pread (fd, header, 12, 0) != 12 || std::memcmp (header + 8, "WAVE", 4) != 0)
        return false;
    const bool rf64 = std::memcmp (header, "RF64", 4) == 0;
    if (! rf64 && std::memcmp (header, "RIFF", 4) != 0)
        return false;
    juce::int64 position = 12, rf64DataSize = -1;
    // The bound ends the walk in a file with a very long run of small chunks and no data chunk
    // among the first 64.
    for (int chunks = 0; chunks < 64; ++chunks)
    {
        unsigned char chunk[8];
        if (::pread (fd, chunk, 8, (off_t) position) != 8)
            return false;
        const juce::int64 length = (juce::int64) juce::ByteOrder::littleEndianInt (chunk + 4);
        if (rf64 && chunks == 0)
        {
            // An RF64 file's first chunk holds the 64-bit sizes: the file's, then the data's.
            unsigned char sizes[16];
            if (std::memcmp (chunk, "ds64", 4) != 0 || length < 16 || ::pread (fd, sizes, 16, (off_t) position + 8) != 16)
                return false;
            rf64DataSize = (juce::int64) juce::ByteOrder::littleEndianInt64 (sizes + 8);
        }
        if (std::memcmp (chunk, "data", 4) == 0)
        {
            offset = position + 8;
            // In RF64 a 32-bit length of all ones says that the real one is in the ds64 chunk;
            // another length is taken as it stands.
            size = rf64 && length == 0xffffffffLL ? rf64DataSize : length;
            // Rejects a 64-bit length that reads as negative when signed.
            return size >= 0;
        }
        // Chunks start at even offsets, so an odd length is followed by a pad byte: 7 bytes at
        // position 12 put the next chunk at 12 + 8 + 7 + 1 = 28.
        position += 8 + length + (length & 1);
    }
    return false;
}

namespace
{
// Reads or writes all the bytes at the offset, through interruptions and partial transfers.
template <typename Transfer, typename Byte>
bool transferFully (Transfer transfer, int fd, Byte* data, size_t bytes, juce::int64 at)
{
    while (bytes > 0)
    {
        const auto moved = transfer (fd, data, bytes, (off_t) at);
        if (moved < 0 && errno == EINTR)
            continue;
        // Zero bytes moved counts as failure too. A read at the end of the file returns 0, and the
        // loop would not end otherwise.
        if (moved <= 0)
            return false;
        data += moved;
        bytes -= (size_t) moved;
        at += moved;
    }
    return true;
}

bool readFully (int fd, void* data, size_t bytes, juce::int64 at)
{
    return transferFully (::pread, fd, static_cast<char*> (data), bytes, at);
}

bool writeFully (int fd, const void* data, size_t bytes, juce::int64 at)
{
    return transferFully (::pwrite, fd, static_cast<const char*> (data), bytes, at);
}

// Cancelling is kept apart from failing because the caller reports a different error text for
// each.
enum class PassOutcome
{
    done,
    failed,
    cancelled
};

// Multiplies the 32-bit float samples of the written file by the gain, block by block, in place.
PassOutcome applyGainInPlace (const juce::File& file, float gain, const std::function<bool()>& cancelled)
{
    // O_NOFOLLOW makes the open fail when the file's own name is a symbolic link, so the samples
    // are not rewritten through one.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return PassOutcome::failed;
    juce::int64 offset = 0, size = 0;
    auto outcome = findWavData (fd, offset, size) ? PassOutcome::done : PassOutcome::failed;
    // Room for one block of interleaved stereo: 8192 floats, 32768 bytes.
    std::vector<float> samples ((size_t) blockSize * 2);
    const auto blockBytes = (juce::int64) (samples.size() * sizeof (float));
    for (juce::int64 done = 0; outcome == PassOutcome::done && done < size; done += blockBytes)
    {
        if (cancelled && cancelled())
        {
            outcome = PassOutcome::cancelled;
            break;
        }
        const auto bytes = (size_t) juce::jmin (blockBytes, size - done);
        if (! readFully (fd, samples.data(), bytes, offset + done))
        {
            outcome = PassOutcome::failed;
            break;
        }
        // WAV samples are little-endian. The swaps before and after the gain do something only on
        // a big-endian machine.
        for (size_t i = 0; i < bytes / sizeof (float); ++i)
            samples[i] = juce::ByteOrder::swapIfBigEndian (samples[i]);
        applyGain (samples.data(), bytes / sizeof (float), gain);
        for (size_t i = 0; i < bytes / sizeof (float); ++i)
            samples[i] = juce::ByteOrder::swapIfBigEndian (samples[i]);
        if (! writeFully (fd, samples.data(), bytes, offset + done))
            outcome = PassOutcome::failed;
    }
    // A write error may surface only at close, so a pass that seemed done can still fail here.
    // Earlier failures and cancellation keep their outcome.
    if (::close (fd) != 0 && outcome == PassOutcome::done)
        outcome = PassOutcome::failed;
    return outcome;
}
} // namespace

MusicEdit::MusicEdit()
{
    // fromVar relies on these defaults: a malformed band, or a wrong value inside one, leaves what
    // is set here.
    for (int i = 0; i < numBands; ++i)
        bands[(size_t) i] = defaultMusicEqBand (i);
}

MusicEdit MusicEdit::fromVar (const juce::var& value)
{
    MusicEdit edit;
    if (! isJsonObject (value))
        return edit;

    const auto* eqBands = value.getProperty ("eq", {}).getArray();
    // The list counts only with exactly eight entries; otherwise the EQ stays off and its name is
    // not read.
    if (eqBands != nullptr && eqBands->size() == numBands)
    {
        edit.eq = true;
        for (int i = 0; i < numBands; ++i)
        {
            const auto* band = eqBands->getReference (i).getArray();
            if (band == nullptr || band->size() != 5)
                continue;
            auto& b = edit.bands[(size_t) i];
            // The cast drops the fraction after limiting, so 2.7 becomes type 2.
            b.type = (int) limitedNumber (band->getReference (0), 0.0, 4.0, b.type);
            b.frequency = (float) limitedNumber (band->getReference (1), 20.0, 20000.0, b.frequency);
            b.gain = (float) limitedNumber (band->getReference (2), -18.0, 18.0, b.gain);
            b.q = (float) limitedNumber (band->getReference (3), 0.1, 18.0, b.q);
            b.on = jsonTruth (band->getReference (4));
        }
        edit.eqName = jsonString (value, "eqName", {});
    }
    edit.vocalReduce = (float) limitedNumber (value.getProperty ("vocalReduce", {}), 0.0, 100.0, 0.0);
    const double level = jsonNumber (value.getProperty ("levelLufs", {}), 0.0);
    // Zero, positive and missing levels all mean no levelling. Negative ones are limited: -3
    // becomes -6 and -50 becomes -30.
    edit.levelLufs = level < 0.0 ? (float) juce::jlimit (-30.0, -6.0, level) : 0.0f;
    return edit;
}

juce::var MusicEdit::toVar() const
{
    if (! hasEdit())
        return {};
    juce::var result (new juce::DynamicObject());
    auto* object = result.getDynamicObject();
    if (eq)
    {
        juce::Array<juce::var> list;
        // The order within a band is the one fromVar reads by position: type, frequency, gain, q,
        // on. The two must change together.
        for (const auto& b : bands)
            list.add (juce::Array<juce::var> { b.type, (double) b.frequency, (double) b.gain, (double) b.q, b.on });
        object->setProperty ("eq", list);
        object->setProperty ("eqName", eqName);
    }
    if (vocalReduce > 0.0f)
        object->setProperty ("vocalReduce", (double) vocalReduce);
    if (levelLufs < 0.0f)
        object->setProperty ("levelLufs", (double) levelLufs);
    return result;
}

// The round trip through fromVar and toVar limits the numbers and drops unused parts, which is why
// a vocalReduce of 150 gives the same key as 100.
juce::String makeMusicKey (const juce::var& music)
{
    const auto edit = MusicEdit::fromVar (music);
    if (! edit.hasEdit())
        return {};
    juce::var key (new juce::DynamicObject());
    key.getDynamicObject()->setProperty ("version", 1);
    key.getDynamicObject()->setProperty ("music", edit.toVar());
    return writeJson (key, JsonLayout::oneLine, 15);
}

BackingResult processBacking (float* left, float* right, int numSamples, double sampleRate, const MusicEdit& edit)
{
    BackingResult result;
    numSamples = juce::jmax (0, numSamples);
    bool monoSong = false;
    if (edit.vocalReduce > 0.0f)
    {
        // A first run over the whole song, because the chain has to know before its first block
        // whether to reduce.
        double mid = 0.0, side = 0.0;
        addMidSide (left, right, numSamples, mid, side);
        monoSong = result.mono = monoByEnergy (mid, side);
    }
    BackingChain chain (edit, sampleRate, monoSong, numSamples);
    for (int pos = 0; pos < numSamples; pos += blockSize)
        chain.process (left + pos, right + pos, juce::jmin (blockSize, numSamples - pos));
    if (chain.reduced())
        result.mono = chain.reducerMono();
    // The gain waits for the last block: integrated loudness covers the whole song.
    if (finishResult (result, edit, chain.loudness()))
    {
        applyGain (left, (size_t) numSamples, gainOf (result));
        applyGain (right, (size_t) numSamples, gainOf (result));
    }
    return result;
}

bool renderBackingEdit (const juce::File& takeFolder, const juce::var& music, juce::String& error,
                        const std::function<bool()>& cancelled)
{
    error.clear();
    const auto key = makeMusicKey (music);
    // Without an edit there is nothing to render. This is a success and no file is touched.
    if (key.isEmpty() || isBackingEditCurrent (takeFolder, music))
        return true;
    const auto edit = MusicEdit::fromVar (music);

    const auto source = takeFolder.getChildFile ("Backing.wav");
    auto reader = takeAudioFormats (source);
    // A file that can't be opened, is empty or has more than INT_MAX samples gets the same error
    // as a missing one.
    if (reader == nullptr || reader->lengthInSamples < 1 || reader->lengthInSamples > INT_MAX || reader->numChannels < 1)
    {
        error = TRANS ("This take has no Backing.wav");
        return false;
    }
    const auto length = reader->lengthInSamples;
    const double rate = reader->sampleRate;
    juce::AudioBuffer<float> block (2, blockSize);
    const auto isCancelled = [&] { return cancelled && cancelled(); };
    const auto cancel = [&] {
        error = TRANS ("Cancelled");
        return false;
    };
    // Fills both channels of the block, copying the first into the second for a mono file, since
    // the chain works on two. It sets the error itself, so callers just return false.
    const auto readBlock = [&] (juce::int64 position, int n) {
        const bool ok = reader->read (&block, 0, n, position, true, true);
        if (reader->numChannels == 1)
            block.copyFrom (1, 0, block, 0, 0, n);
        if (! ok)
            error = TRANS ("Can't read %path%").replace ("%path%", source.getFullPathName());
        return ok;
    };

    // Pass 1: the mono verdict over the whole song.
    BackingResult result;
    bool monoSong = false;
    if (edit.vocalReduce > 0.0f)
    {
        double mid = 0.0, side = 0.0;
        for (juce::int64 pos = 0; pos < length; pos += blockSize)
        {
            if (isCancelled())
                return cancel();
            const int n = (int) juce::jmin ((juce::int64) blockSize, length - pos);
            if (! readBlock (pos, n))
                return false;
            addMidSide (block.getReadPointer (0), block.getReadPointer (1), n, mid, side);
        }
        monoSong = result.mono = monoByEnergy (mid, side);
    }

    // Pass 2: reduction, EQ and loudness into the temporary file.
    const auto analysis = takeFolder.getChildFile ("analysis");
    const auto temporary = analysis.getChildFile ("Backing (edited).tmp.wav");
    // Removes the unfinished file as well, so that each write failure can leave through this one
    // call.
    const auto cantWrite = [&] {
        temporary.deleteFile();
        error = TRANS ("Can't write the file");
        return false;
    };
    if (! mirel::platform::makeFolderInExistingParent (analysis) || (temporary.exists() && ! temporary.deleteFile()))
        return cantWrite();
    {
        // The writer lives only in this scope: the file has to be finished and closed before pass
        // 3 opens it again by name.
        auto stream = std::make_unique<mirel::platform::CheckedFileOutputStream> (temporary, 32768);
        if (! stream->openedOk())
            return cantWrite();
        // Pass 3 multiplies the samples as 32-bit floats, so this depth can't change without
        // changing applyGainInPlace.
        WavWriter writer (std::move (stream), rate, 32, {});
        if (! writer.openedOk())
            return cantWrite();
        BackingChain chain (edit, rate, monoSong, length);
        for (juce::int64 pos = 0; pos < length; pos += blockSize)
        {
            if (isCancelled())
            {
                writer.finish();
                temporary.deleteFile();
                return cancel();
            }
            const int n = (int) juce::jmin ((juce::int64) blockSize, length - pos);
            if (! readBlock (pos, n))
            {
                writer.finish();
                temporary.deleteFile();
                return false;
            }
            auto* left = block.getWritePointer (0);
            auto* right = block.getWritePointer (1);
            chain.process (left, right, n);
            if (! writer.write (left, right, n))
                return cantWrite();
        }
        // The header is completed here, and pass 3 needs it to find the data chunk.
        if (! writer.finish())
            return cantWrite();
        if (chain.reduced())
            result.mono = chain.reducerMono();
        finishResult (result, edit, chain.loudness());
    }

    // Pass 3: the levelling gain.
    if (result.gainDb != 0.0f)
    {
        const auto outcome = applyGainInPlace (temporary, gainOf (result), cancelled);
        if (outcome == PassOutcome::cancelled)
        {
            temporary.deleteFile();
            return cancel();
        }
        if (outcome == PassOutcome::failed)
            return cantWrite();
    }

    // The key goes before the new audio takes its name and comes back after it.
    analysis.getChildFile ("music.json").deleteFile();
    if (! mirel::platform::replaceFileAtomically (temporary, analysis.getChildFile ("Backing (edited).wav")))
        return cantWrite();
    juce::var stored (new juce::DynamicObject());
    auto* object = stored.getDynamicObject();
    object->setProperty ("key", key);
    object->setProperty ("inLufs", (double) result.inLufs);
    object->setProperty ("gainDb", (double) result.gainDb);
    object->setProperty ("mono", result.mono);
    // The result is not checked: the audio is in place by now, and the render succeeds even
    // without its record.
    mirel::platform::writeFileAtomically (analysis.getChildFile ("music.json"), writeJson (stored, JsonLayout::oneLine));
    return true;
}
