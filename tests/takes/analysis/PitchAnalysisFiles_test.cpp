/*
 * Runs analysePitchJob on synthesised voices and checks the two files it keeps in a take's
 * "analysis" folder, pitch.bin and notes.json. A job reuses the pair when readPitchAnalysis
 * accepts it for the hash of the voice file, and otherwise analyses again and replaces it. The
 * tests patch pitch.bin by offset and so depend on its layout: magic at 0, version at 4, rate at
 * 8, frame count at 16, then 12 bytes a frame from 20 on. The system's md5sum, Python and the
 * mirel-dsp program serve as independent checks of the hash, the JSON and the bytes.
 */
#include "BuildPaths.h"
#include "takes/analysis/PitchAnalysisFiles.h"

#include "support/ChildProcesses.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <unistd.h>

using namespace pitchanalysis;

namespace
{
constexpr double twoPi = 6.283185307179586;

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
{
    // juce::FileOutputStream opens an existing file at its end, so without the delete a second
    // voice would be appended to the first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) buffer.getNumChannels(), 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The WAV header gets its final lengths when the writer is destroyed at the end of this
    // function; the file must not be read before that.
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

// A take folder with one second of a voice: channel 0 a 220 Hz tone with a break, the others silent.
juce::File makeTake (const juce::File& folder, int channels = 1, int toneChannel = 0)
{
    juce::AudioBuffer<float> b (channels, 48000);
    b.clear();
    // The silent stretch from sample 20000 to 26000 lasts 125 ms, or 50 frames of 2.5 ms. That is
    // far more than the few unvoiced frames a note may bridge, so the tone gives two notes.
    for (int i = 0; i < 48000; ++i)
        if (i < 20000 || i > 26000)
            b.setSample (toneChannel, i, 0.4f * (float) std::sin (twoPi * 220.0 * i / 48000.0));
    const auto voice = folder.getChildFile ("Vocal (dry).wav");
    writeWav (voice, b, 48000.0);
    return voice;
}

juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock m;
    f.loadFileAsData (m);
    return m;
}

// Overwrites four bytes in place, in the machine's byte order; the caller must keep at + 4 within
// the block. memcpy avoids an unaligned write through a cast pointer.
void putInt32 (juce::MemoryBlock& m, size_t at, juce::int32 v) { std::memcpy (static_cast<char*> (m.getData()) + at, &v, 4); }
void putFloat (juce::MemoryBlock& m, size_t at, float v) { std::memcpy (static_cast<char*> (m.getData()) + at, &v, 4); }

// Compares the frames bit for bit, so -0.0 and 0.0 count as different and equal NaN patterns as
// the same. The empty check keeps memcmp from getting the null pointer an empty vector may return.
bool sameFrames (const Result& a, const Result& b)
{
    return a.frames.size() == b.frames.size()
        && (a.frames.empty() || std::memcmp (a.frames.data(), b.frames.data(), a.frames.size() * sizeof (Frame)) == 0);
}

// Members are initialised in the order they are declared, and the later ones use the earlier: temp
// has to come first, and folder before bin and notes. The last two are just paths; no file is
// there until a job has written it.
struct Take
{
    mireltest::ScopedTempFolder temp { "mirel-pitchfiles" };
    juce::File folder = temp.folder;
    juce::File voice = makeTake (temp.folder);
    juce::File bin = folder.getChildFile ("analysis").getChildFile ("pitch.bin");
    juce::File notes = folder.getChildFile ("analysis").getChildFile ("notes.json");
};
} // namespace

// The first job writes both files; the second reads them without analysing (pitch.bin untouched).
TEST (PitchAnalysisFiles, TheFirstJobWritesTheSecondReads)
{
    Take take;
    // Starts with text in it, to show that a successful job clears the error.
    juce::String error = "stale";
    const auto first = analysePitchJob (take.folder, take.voice, error, {});
    EXPECT_TRUE (error.isEmpty());
    ASSERT_EQ (first.sampleRate, 48000.0);
    ASSERT_EQ (first.notes.size(), 2u);
    ASSERT_TRUE (take.bin.existsAsFile());
    ASSERT_TRUE (take.notes.existsAsFile());
    // A 20-byte header and 12 bytes a frame: one second gives 401 frames, thus 4832 bytes.
    EXPECT_EQ (take.bin.getSize(), 20 + 12 * (juce::int64) first.frames.size());
    // Exactly the pair, so no temporary file stays behind in the folder.
    EXPECT_EQ (take.folder.getChildFile ("analysis").findChildFiles (juce::File::findFiles, false).size(), 2);

    // A date far in the past (month 0 is January). Had the second job rewritten the file, its time
    // would be today's; without this step, two writes close together might show the same time.
    const juce::Time old (2001, 0, 1, 0, 0);
    ASSERT_TRUE (take.bin.setLastModificationTime (old));
    const auto second = analysePitchJob (take.folder, take.voice, error, {});
    EXPECT_TRUE (sameFrames (first, second));
    EXPECT_EQ (second.notes.size(), first.notes.size());
    EXPECT_EQ (take.bin.getLastModificationTime(), old);

    // The header and the first frame as the file lays them out.
    const auto bytes = bytesOf (take.bin);
    const auto* p = static_cast<const char*> (bytes.getData());
    // The magic and the version, 1 as a little-endian 32-bit number. memcmp is used because the
    // literal holds zero bytes, at which a string comparison would stop.
    EXPECT_EQ (std::memcmp (p, "MRPA\x01\x00\x00\x00", 8), 0);
    double rate;
    std::memcpy (&rate, p + 8, 8);
    EXPECT_EQ (rate, 48000.0);
    juce::int32 count;
    std::memcpy (&count, p + 16, 4);
    EXPECT_EQ (count, (juce::int32) first.frames.size());

    // notes.json in its key order, read back by Python's json module.
    const auto text = take.notes.loadFileAsString();
    EXPECT_LT (text.indexOf ("\"version\""), text.indexOf ("\"dryHash\""));
    EXPECT_LT (text.indexOf ("\"hopSeconds\""), text.indexOf ("\"notes\""));
    EXPECT_LT (text.indexOf ("\"id\""), text.indexOf ("\"levelDb\""));
    EXPECT_TRUE (text.contains ("\"dryHash\": \"" + hashDryVocal (take.voice) + "\""));
    const auto out = take.folder.getChildFile ("python.txt");
    // The output goes to the take folder itself and not to "analysis", whose files are counted
    // above.
    const int child = mireltest::spawn (juce::File ("/usr/bin/python3"),
                                        { "-c", "import json,sys; d=json.load(open(sys.argv[1])); "
                                                "print(d['version'], len(d['dryHash']), d['hopSeconds'], len(d['notes']), d['notes'][1]['id'])",
                                          take.notes.getFullPathName() },
                                        {}, out);
    int code = -1;
    ASSERT_TRUE (mireltest::waitFor (child, 30000, &code));
    EXPECT_EQ (code, 0);
    // Version, the 32 hex digits of the hash, the hop of 2.5 ms, two notes, and the second note's
    // id, which must survive the trip through another JSON reader.
    EXPECT_EQ (out.loadFileAsString().trim(),
               "1 32 0.0025 2 " + juce::String (first.notes[1].id));
}

TEST (PitchAnalysisFiles, TheHashOfTheVoiceFile)
{
    Take take;
    const auto hash = hashDryVocal (take.voice);
    EXPECT_EQ (hash.length(), 32);
    EXPECT_TRUE (hash.containsOnly ("0123456789abcdef"));
    // Against the system's md5sum.
    const auto out = take.folder.getChildFile ("md5.txt");
    int code = -1;
    ASSERT_TRUE (mireltest::waitFor (mireltest::spawn (juce::File ("/usr/bin/md5sum"), { take.voice.getFullPathName() }, {}, out),
                                     30000, &code));
    // md5sum prints the hash, blanks and then the file name, so the text up to the first blank is
    // the hash.
    EXPECT_EQ (out.loadFileAsString().upToFirstOccurrenceOf (" ", false, false), hash);

    // No path, a missing file and a folder all give an empty hash. Empty therefore means "no
    // voice", and readPitchAnalysis must not take it for a match.
    EXPECT_EQ (hashDryVocal ({}), "");
    EXPECT_EQ (hashDryVocal (take.folder.getChildFile ("missing.wav")), "");
    EXPECT_EQ (hashDryVocal (take.folder), "");

    juce::String error;
    // A sampleRate of 0 marks a result without an analysis; the reason is in the error text.
    EXPECT_EQ (analysePitchJob (take.folder, take.folder.getChildFile ("missing.wav"), error, {}).sampleRate, 0.0);
    EXPECT_EQ (error, "This take has no Vocal (dry).wav");
    const auto junk = take.folder.getChildFile ("junk.wav");
    junk.replaceWithText ("RIFF not a wave");
    EXPECT_EQ (analysePitchJob (take.folder, junk, error, {}).sampleRate, 0.0);
    EXPECT_EQ (error, "Vocal (dry).wav can't be read");
    // The callback asks to stop the first time it is called.
    EXPECT_EQ (analysePitchJob (take.folder, take.voice, error, [] (int) { return true; }).sampleRate, 0.0);
    EXPECT_EQ (error, "Cancelled");
    // None of the three failed jobs above may leave a notes.json.
    EXPECT_FALSE (take.notes.exists());
}

// Copies of one take folder, each damaged one way: the pair is current or not, and a job after it
// gives the right result again and leaves a current pair.
TEST (PitchAnalysisFiles, DamagedPairsTable)
{
    Take original;
    juce::String error;
    const auto good = analysePitchJob (original.folder, original.voice, error, {});
    // The frame rows below patch frame 50, so the good file has to reach well past it.
    ASSERT_GT (good.frames.size(), 100u);
    const auto hash = hashDryVocal (original.voice);
    const auto bin = bytesOf (original.bin);
    const auto notesText = original.notes.loadFileAsString();

    // damage gets the three paths of a fresh copy and changes what its row names; current is what
    // readPitchAnalysis must answer afterwards.
    struct Case
    {
        const char* name;
        std::function<void (const juce::File& bin, const juce::File& notes, const juce::File& voice)> damage;
        bool current;
    };
    // Makes a damage function that patches a copy of the good bytes, so damages never add up from
    // row to row. bin is captured by reference and has to outlive the table, while change is
    // copied.
    auto withBin = [&bin] (std::function<void (juce::MemoryBlock&)> change) {
        return [&bin, change] (const juce::File& f, const juce::File&, const juce::File&) {
            auto copy = bin;
            change (copy);
            f.replaceWithData (copy.getData(), copy.getSize());
        };
    };
    // Replaces text in the good notes.json. If the searched text weren't there, the file would
    // stay intact and current, and a row that expects false would fail, so a changed number format
    // is noticed.
    auto withNotes = [&notesText] (juce::String from, juce::String to) {
        return [&notesText, from, to] (const juce::File&, const juce::File& f, const juce::File&) {
            f.replaceWithText (notesText.replace (from, to));
        };
    };
    const auto firstNoteEnd = "\"end\": " + juce::String (good.notes[0].end);
    // Frame 50 starts at byte 20 + 12 * 50 = 620 with its f0; its level is 8 bytes further on. The
    // count 178956971 times 12 is 2147483652, 4 past the signed 32-bit limit, so a size check in
    // 32 bits would wrap. An end of 9.5 s puts the first note past the start of the second. The
    // infinite centre is written as 1e999, with the old number moved to an unused key "x" so that
    // the text is still valid JSON.
    const std::vector<Case> cases = {
        { "intact", [] (auto&, auto&, auto&) {}, true },
        { "one byte of the voice changed",
          [] (const juce::File&, const juce::File&, const juce::File& voice) {
              auto m = bytesOf (voice);
              // One flipped bit leaves the length of the file as it was, so the voice has to be
              // told apart by the hash of its content.
              static_cast<char*> (m.getData())[m.getSize() - 3] ^= 0x10;
              voice.replaceWithData (m.getData(), m.getSize());
          },
          false },
        { "pitch.bin of 19 bytes", withBin ([] (juce::MemoryBlock& m) { m.setSize (19); }), false },
        { "pitch.bin of 20 bytes with no frames", withBin ([] (juce::MemoryBlock& m) { m.setSize (20); putInt32 (m, 16, 0); }), true },
        { "wrong magic", withBin ([] (juce::MemoryBlock& m) { static_cast<char*> (m.getData())[0] = 'X'; }), false },
        { "version 2", withBin ([] (juce::MemoryBlock& m) { putInt32 (m, 4, 2); }), false },
        { "negative count", withBin ([] (juce::MemoryBlock& m) { putInt32 (m, 16, -1); }), false },
        { "count one too big", withBin ([] (juce::MemoryBlock& m) { putInt32 (m, 16, (juce::int32) (m.getSize() - 20) / 12 + 1); }), false },
        { "count 0x7FFFFFFF, short file", withBin ([] (juce::MemoryBlock& m) { putInt32 (m, 16, 0x7FFFFFFF); }), false },
        { "count 178956971 (12 x N past 32 bits)", withBin ([] (juce::MemoryBlock& m) { putInt32 (m, 16, 178956971); }), false },
        { "bytes after the frames", withBin ([] (juce::MemoryBlock& m) { m.append ("tail", 4); }), true },
        { "NaN frame", withBin ([] (juce::MemoryBlock& m) { putFloat (m, 20 + 12 * 50, std::numeric_limits<float>::quiet_NaN()); }), false },
        { "negative f0", withBin ([] (juce::MemoryBlock& m) { putFloat (m, 20 + 12 * 50, -220.0f); }), false },
        { "f0 of 5 kHz", withBin ([] (juce::MemoryBlock& m) { putFloat (m, 20 + 12 * 50, 5000.0f); }), false },
        { "infinite level", withBin ([] (juce::MemoryBlock& m) { putFloat (m, 20 + 12 * 50 + 8, std::numeric_limits<float>::infinity()); }), false },
        { "a rate of 0", withBin ([] (juce::MemoryBlock& m) { const double z = 0.0; std::memcpy (static_cast<char*> (m.getData()) + 8, &z, 8); }), false },
        { "no notes.json", [] (const juce::File&, const juce::File& f, const juce::File&) { f.deleteFile(); }, false },
        { "notes.json not JSON", [] (const juce::File&, const juce::File& f, const juce::File&) { f.replaceWithText ("{\"version\": 1,"); }, false },
        { "notes.json version 2", withNotes ("\"version\": 1", "\"version\": 2"), false },
        { "notes.json without a version", withNotes ("\"version\": 1,", ""), false },
        { "another hash", withNotes (hash, juce::String::repeatedString ("a", 32)), false },
        { "an empty hash", withNotes (hash, ""), false },
        { "notes out of order", withNotes (firstNoteEnd, "\"end\": 9.5"), false },
        { "a note ending at its start", withNotes (firstNoteEnd, "\"end\": 0"), false },
        { "a note with an infinite centre", withNotes ("\"centerMidi\": ", "\"centerMidi\": 1e999, \"x\": "), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        mireltest::ScopedTempFolder copy ("mirel-pitchfiles-copy");
        ASSERT_TRUE (original.folder.copyDirectoryTo (copy.folder));
        const auto voice = copy.folder.getChildFile ("Vocal (dry).wav");
        const auto binFile = copy.folder.getChildFile ("analysis/pitch.bin");
        const auto notesFile = copy.folder.getChildFile ("analysis/notes.json");
        c.damage (binFile, notesFile, voice);

        Result read;
        // A marker that no real file holds: it shows below whether a refused read wrote to its
        // output.
        read.sampleRate = 1.0;
        // The hash is taken from the copy's voice after the damage, so the row with a changed
        // voice fails on the hash while both analysis files are intact.
        const bool current = readPitchAnalysis (copy.folder, hashDryVocal (voice), read);
        EXPECT_EQ (current, c.current);
        if (! current)
        {
            EXPECT_EQ (read.sampleRate, 1.0); // untouched
        }

        const auto again = analysePitchJob (copy.folder, voice, error, {});
        EXPECT_TRUE (error.isEmpty());
        EXPECT_EQ (again.sampleRate, 48000.0);
        // A current pair is returned as it stands. The row with no frames gives a result of zero
        // frames, so the comparison with the good count holds just for rows that were analysed
        // again.
        if (! c.current)
        {
            EXPECT_EQ (again.frames.size(), good.frames.size());
            Result reread;
            // The job must also have replaced the damaged files, not just returned a good result.
            EXPECT_TRUE (readPitchAnalysis (copy.folder, hashDryVocal (voice), reread));
            EXPECT_TRUE (sameFrames (again, reread));
        }
    }

    // The right hash with no "notes" key: the frames and no notes.
    {
        mireltest::ScopedTempFolder copy ("mirel-pitchfiles-copy");
        ASSERT_TRUE (original.folder.copyDirectoryTo (copy.folder));
        // No delete is needed: the juce::var made from this pointer below holds a counted
        // reference and frees the object.
        auto* root = new juce::DynamicObject();
        root->setProperty ("version", 1);
        root->setProperty ("dryHash", hash);
        copy.folder.getChildFile ("analysis/notes.json").replaceWithText (juce::JSON::toString (juce::var (root)));
        Result read;
        ASSERT_TRUE (readPitchAnalysis (copy.folder, hash, read));
        EXPECT_TRUE (sameFrames (read, good));
        EXPECT_TRUE (read.notes.empty());
    }
    // An empty expected hash never matches, even an empty "dryHash".
    {
        mireltest::ScopedTempFolder copy ("mirel-pitchfiles-copy");
        ASSERT_TRUE (original.folder.copyDirectoryTo (copy.folder));
        copy.folder.getChildFile ("analysis/notes.json").replaceWithText (notesText.replace (hash, ""));
        Result read;
        EXPECT_FALSE (readPitchAnalysis (copy.folder, "", read));
    }
}

// Where the files can't be written the job still returns its result, and nothing is half-written.
TEST (PitchAnalysisFiles, AnUnwritableAnalysisFolder)
{
    {
        // "analysis" is a file: no folder can be made.
        Take take;
        take.folder.getChildFile ("analysis").replaceWithText ("in the way");
        juce::String error;
        const auto r = analysePitchJob (take.folder, take.voice, error, {});
        EXPECT_TRUE (error.isEmpty());
        EXPECT_EQ (r.sampleRate, 48000.0);
        EXPECT_EQ (take.folder.getChildFile ("analysis").loadFileAsString(), "in the way");
        // The voice file and the file in the way: the failed attempt has left nothing else in the
        // take folder.
        EXPECT_EQ (take.folder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 2);
    }
    // Root may write in spite of the permission bits, so the read-only case can't be produced
    // there.
    if (::geteuid() != 0)
    {
        // A read-only folder holding an older pair.
        Take take;
        juce::String error;
        analysePitchJob (take.folder, take.voice, error, {});
        const auto before = take.notes.loadFileAsString();
        // Writing the voice again with two channels changes its hash. The stored pair no longer
        // matches, and the job has to analyse and try to write.
        makeTake (take.folder, 2, 0); // another voice file
        const auto analysis = take.folder.getChildFile ("analysis");
        // 0555 allows listing and entering but no new, renamed or deleted entries. The write bit
        // is given back right after the job, before the checks, so that the folder can be removed
        // again.
        ASSERT_EQ (::chmod (analysis.getFullPathName().toRawUTF8(), 0555), 0);
        const auto r = analysePitchJob (take.folder, take.voice, error, {});
        ::chmod (analysis.getFullPathName().toRawUTF8(), 0755);
        EXPECT_TRUE (error.isEmpty());
        EXPECT_EQ (r.sampleRate, 48000.0);
        // The older pair stays whole although it no longer fits the voice; its hash keeps it from
        // being used.
        EXPECT_EQ (take.notes.loadFileAsString(), before);
        EXPECT_EQ (analysis.findChildFiles (juce::File::findFiles, false).size(), 2);
    }
}

// A stereo voice file is analysed from its first channel.
TEST (PitchAnalysisFiles, StereoVoiceUsesItsFirstChannel)
{
    for (const int toneChannel : { 0, 1 })
    {
        SCOPED_TRACE (toneChannel);
        mireltest::ScopedTempFolder temp ("mirel-pitchfiles-stereo");
        const auto voice = makeTake (temp.folder, 2, toneChannel);
        juce::String error;
        const auto r = analysePitchJob (temp.folder, voice, error, {});
        ASSERT_EQ (r.sampleRate, 48000.0);
        int voiced = 0;
        // With the tone in channel 0, about 350 of the 401 frames are voiced, as the break takes
        // some 50; the bound of 300 leaves room at the edges. With the tone in channel 1 the count
        // must be 0, which a mix of both channels wouldn't give.
        for (const auto& f : r.frames)
            voiced += f.f0Hz > 0.0f ? 1 : 0;
        if (toneChannel == 0)
        {
            EXPECT_GT (voiced, 300);
        }
        else
        {
            EXPECT_EQ (voiced, 0);
        }
    }
}

// mirel-dsp's take-pitch writes the same bytes as this process, for the same voice file.
TEST (PitchAnalysisFiles, AnotherProcessWritesTheSameBytes)
{
    Take take;
    juce::String error;
    analysePitchJob (take.folder, take.voice, error, {});
    mireltest::ScopedTempFolder other ("mirel-pitchfiles-tool");
    const auto out = other.folder.getChildFile ("notes.csv");
    int code = -1;
    ASSERT_TRUE (mireltest::waitFor (mireltest::spawn (juce::File (MIREL_BINARY_DIR).getChildFile ("mirel-dsp"),
                                                       { "take-pitch", take.voice.getFullPathName(), other.folder.getFullPathName() },
                                                       {}, out),
                                     60000, &code));
    EXPECT_EQ (code, 0);
    // Equal bytes from two processes mean that nothing in the files may depend on time, folder
    // path or memory addresses.
    EXPECT_EQ (bytesOf (other.folder.getChildFile ("analysis/pitch.bin")), bytesOf (take.bin));
    EXPECT_EQ (other.folder.getChildFile ("analysis/notes.json").loadFileAsString(), take.notes.loadFileAsString());
    juce::StringArray lines;
    lines.addLines (out.loadFileAsString().trim());
    // The heading and one line for each of the two notes.
    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[0], "id,start,end,centre,drift,vibrato cents,vibrato Hz,level");
    EXPECT_TRUE (lines[1].startsWith ("0,0.0000,"));
}
