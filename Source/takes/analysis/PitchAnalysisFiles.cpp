/*
 * Keeps a take's pitch analysis on disk and reuses it while the vocal's hash still matches. The
 * job hashes the voice file, looks for a stored pair with that hash and, on a miss, decodes the
 * vocal, analyses it and stores the result under the same hash. Frames go to a little-endian
 * binary file, notes and hash to JSON. Reading checks version, hash, sizes and values before it
 * hands anything over; a failed check is just a miss, so the job analyses again.
 */
#include "takes/analysis/PitchAnalysisFiles.h"

#include "platform/Files.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"
#include "takes/TakeFiles.h"

#include <openssl/evp.h>

#include <cmath>
#include <cstring>

namespace pitchanalysis
{
namespace
{
constexpr juce::int64 maxNotesBytes = 64 * 1024 * 1024;
constexpr juce::int64 maxPitchBytes = 256LL * 1024 * 1024;

juce::File analysisFolder (const juce::File& takeFolder) { return takeFolder.getChildFile ("analysis"); }

void putInt32 (juce::MemoryOutputStream& out, juce::int32 v) { out.writeInt (v); }
void putFloat (juce::MemoryOutputStream& out, float v) { out.writeFloat (v); }

// Builds the value from little-endian bytes, so neither the host's byte order nor the alignment of
// p matters. Each byte goes through uint8 first: where char is signed, 0x80 would otherwise widen
// to 0xFFFFFF80 and overwrite the higher bytes.
juce::int32 int32At (const char* p)
{
    std::uint32_t v = (std::uint32_t) (std::uint8_t) p[0] | (std::uint32_t) (std::uint8_t) p[1] << 8
                    | (std::uint32_t) (std::uint8_t) p[2] << 16 | (std::uint32_t) (std::uint8_t) p[3] << 24;
    juce::int32 out;
    std::memcpy (&out, &v, 4);
    return out;
}

float floatAt (const char* p)
{
    const auto bits = int32At (p);
    float out;
    std::memcpy (&out, &bits, 4);
    return out;
}

double doubleAt (const char* p)
{
    // The low word is made unsigned before it widens; a negative one would fill the upper 32 bits
    // with ones and spoil the OR with hi.
    const std::uint64_t lo = (std::uint32_t) int32At (p), hi = (std::uint32_t) int32At (p + 4);
    const std::uint64_t bits = lo | hi << 32;
    double out;
    std::memcpy (&out, &bits, 8);
    return out;
}

// Numbers and booleans convert; a missing key, a string or another type gives the fallback. A note
// without "end" thus reads as ending at 0.0, and with a start of 0 or later plausible() rejects
// the whole cache.
double numberOr (const juce::var& object, const char* key, double fallback)
{
    const auto v = object.getProperty (key, {});
    return v.isInt() || v.isInt64() || v.isDouble() || v.isBool() ? (double) v : fallback;
}

bool finite (double x) { return std::isfinite (x); }

// A damaged cache must not reach the shifter or the editor: frames within the analyser's range,
// notes finite, in order and apart.
bool plausible (const Result& r)
{
    if (! (finite (r.sampleRate) && r.sampleRate > 0.0))
        return false;
    for (const auto& f : r.frames)
    {
        if (! finite (f.f0Hz) || ! finite (f.confidence) || ! finite (f.levelDb))
            return false;
        // 0 passes as unvoiced. Another pitch outside the range, say 59 Hz, rejects the whole
        // cache and not just its frame.
        if (f.f0Hz != 0.0f && ! (f.f0Hz >= 60.0f && f.f0Hz <= 1100.0f))
            return false;
    }
    // Below any start from 0 up, so the first note passes the order check. Later notes may touch
    // the one before (start 1.2 after end 1.2) but not overlap it.
    double previousEnd = -1.0;
    for (const auto& n : r.notes)
    {
        for (double x : { n.start, n.end, n.leadIn, (double) n.centerMidi, (double) n.driftCents, (double) n.vibratoCents,
                          (double) n.vibratoHz, (double) n.levelDb })
            if (! finite (x))
                return false;
        if (! (n.end > n.start) || n.start < previousEnd)
            return false;
        previousEnd = n.end;
    }
    return true;
}
} // namespace

juce::String hashDryVocal (const juce::File& voiceFile)
{
    // A FIFO or device would hold the open.
    if (voiceFile.getFullPathName().isEmpty() || ! mirel::platform::isRegularFile (voiceFile))
        return {};
    juce::FileInputStream in (voiceFile);
    if (! in.openedOk())
        return juce::String::repeatedString ("0", 32);

    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex (ctx, EVP_md5(), nullptr);
    juce::HeapBlock<char> buffer (1 << 16);
    // Reads 64 KB at a time, so memory use doesn't grow with the file. Header bytes are hashed as
    // well, so a change to them alone also makes the stored analysis stale.
    for (;;)
    {
        const int n = in.read (buffer.get(), 1 << 16);
        if (n <= 0)
            break;
        EVP_DigestUpdate (ctx, buffer.get(), (size_t) n);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex (ctx, digest, &length);
    EVP_MD_CTX_free (ctx);
    return juce::String::toHexString (digest, (int) length, 0);
}

bool writePitchAnalysis (const juce::File& takeFolder, const Result& result, const juce::String& dryHash)
{
    const auto folder = analysisFolder (takeFolder);
    if (! mirel::platform::makeFolderInExistingParent (folder))
        return false;

    // Layout: tag, version, sample rate at byte 8, frame count at byte 16, then 12 bytes a frame
    // from byte 20. JUCE streams write these little-endian, as int32At() and doubleAt() expect.
    // One second is 400 frames, so 20 + 4800 = 4820 bytes.
    juce::MemoryOutputStream bin;
    bin.write ("MRPA", 4);
    putInt32 (bin, 1);
    bin.writeDouble (result.sampleRate);
    putInt32 (bin, (juce::int32) result.frames.size());
    for (const auto& f : result.frames)
    {
        putFloat (bin, f.f0Hz);
        putFloat (bin, f.confidence);
        putFloat (bin, f.levelDb);
    }
    if (! mirel::platform::writeFileAtomically (folder.getChildFile ("pitch.bin"), bin.getData(), bin.getDataSize()))
        return false;

    juce::Array<juce::var> notes;
    for (const auto& n : result.notes)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("id", n.id);
        o->setProperty ("start", n.start);
        o->setProperty ("end", n.end);
        o->setProperty ("leadIn", n.leadIn);
        o->setProperty ("centerMidi", (double) n.centerMidi);
        o->setProperty ("driftCents", (double) n.driftCents);
        o->setProperty ("vibratoCents", (double) n.vibratoCents);
        o->setProperty ("vibratoHz", (double) n.vibratoHz);
        o->setProperty ("levelDb", (double) n.levelDb);
        notes.add (juce::var (o));
    }
    // The hash goes out with the last file. If the run stops after pitch.bin, a notes.json from
    // before still carries its old hash, which a changed vocal doesn't match.
    auto* root = new juce::DynamicObject();
    root->setProperty ("version", 1);
    root->setProperty ("dryHash", dryHash);
    root->setProperty ("hopSeconds", hopSeconds);
    root->setProperty ("notes", notes);
    return mirel::platform::writeFileAtomically (folder.getChildFile ("notes.json"), writeJson (juce::var (root), JsonLayout::multiLine, 15));
}

bool readPitchAnalysis (const juce::File& takeFolder, const juce::String& expectedHash, Result& result)
{
    const auto folder = analysisFolder (takeFolder);
    juce::var json;
    if (parseJsonFile (folder.getChildFile ("notes.json"), json, maxNotesBytes).failed() || ! json.isObject())
        return false;
    const auto version = json.getProperty ("version", {});
    if (! ((version.isInt() || version.isInt64() || version.isDouble()) && (double) version == 1.0))
        return false;
    // An empty expected hash is refused first, because a notes.json without "dryHash" also reads
    // as an empty string and would match.
    if (expectedHash.isEmpty() || json.getProperty ("dryHash", {}).toString() != expectedHash)
        return false;

    const auto bytes = mirel::platform::readSmallRegularFile (folder.getChildFile ("pitch.bin"), maxPitchBytes);
    if (! bytes || bytes->getSize() < 20)
        return false;
    const auto* p = static_cast<const char*> (bytes->getData());
    const auto size = (juce::int64) bytes->getSize();
    if (std::memcmp (p, "MRPA", 4) != 0 || int32At (p + 4) != 1)
        return false;

    Result filled;
    filled.sampleRate = doubleAt (p + 8);
    // The count must be checked before resize(): a negative one would become a huge size_t, and
    // one too large would send the loop past the data. Bytes after the last frame are tolerated.
    const juce::int32 count = int32At (p + 16);
    // In 64 bits: 12 x N overflows 32 bits for N above 178,956,970.
    if (count < 0 || size - 20 < 12 * (juce::int64) count)
        return false;
    filled.frames.resize ((size_t) count);
    for (juce::int32 i = 0; i < count; ++i)
    {
        const char* f = p + 20 + 12 * (juce::int64) i;
        filled.frames[(size_t) i] = { floatAt (f), floatAt (f + 4), floatAt (f + 8) };
    }

    if (const auto* notes = json.getProperty ("notes", {}).getArray())
        for (const auto& n : *notes)
        {
            Note note;
            note.id = (int) numberOr (n, "id", 0.0);
            note.start = numberOr (n, "start", 0.0);
            note.end = numberOr (n, "end", 0.0);
            note.leadIn = numberOr (n, "leadIn", 0.0);
            note.centerMidi = (float) numberOr (n, "centerMidi", 0.0);
            note.driftCents = (float) numberOr (n, "driftCents", 0.0);
            note.vibratoCents = (float) numberOr (n, "vibratoCents", 0.0);
            note.vibratoHz = (float) numberOr (n, "vibratoHz", 0.0);
            note.levelDb = (float) numberOr (n, "levelDb", -120.0);
            filled.notes.push_back (note);
        }
    if (! plausible (filled))
        return false;
    result = std::move (filled);
    return true;
}

Result analysePitchJob (const juce::File& takeFolder, const juce::File& voiceFile, juce::String& error,
                        const CancelCheck& cancelled)
{
    error.clear();
    if (voiceFile.getFullPathName().isEmpty() || ! voiceFile.existsAsFile())
    {
        error = TRANS ("This take has no Vocal (dry).wav");
        return {};
    }
    // One hash serves both the lookup and the write below, so a later job on the same bytes can
    // find this result.
    const auto hash = hashDryVocal (voiceFile);
    Result stored;
    if (readPitchAnalysis (takeFolder, hash, stored))
        return stored;

    // The first channel only.
    juce::AudioBuffer<float> buffer;
    double rate = 0.0;
    if (! readVoiceFirstChannel (voiceFile, buffer, rate, error))
    {
        if (error.isEmpty())
            error = TRANS ("Vocal (dry).wav can't be read");
        return {};
    }
    const auto result = analysePitch (buffer.getReadPointer (0), buffer.getNumSamples(), rate, cancelled);
    if (result.sampleRate > 0.0)
    {
        // The outcome isn't passed on: if storing fails, the caller still gets the analysis and a
        // later job has to compute it again.
        writePitchAnalysis (takeFolder, result, hash);
        return result;
    }
    error = TRANS ("Cancelled");
    return {};
}
} // namespace pitchanalysis
