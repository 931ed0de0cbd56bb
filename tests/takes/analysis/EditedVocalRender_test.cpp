/*
 * Runs the job that renders an edited vocal, from its choice between no, partial and full render
 * to cancels and failed writes. A TakeFixture builds a take folder around a synthetic voice, and
 * its job() goes from previous edits to next ones and fills a RenderReport. A partial render needs
 * a stem and a render.json that match the previous edits, so the tests render those first. Results
 * are compared with a full render, and the failure cases compare the bytes of stem and key,
 * because render.json may name only edits that the stem holds.
 */
#include "takes/analysis/EditedVocalRender.h"

#include "dsp/CheckedAudioReader.h"
#include "services/JsonFields.h"
#include "support/FloatWav.h"
#include "support/SungVoice.h"
#include "support/TempFolder.h"
#include "takes/TakeFiles.h"
#include "takes/analysis/PitchAnalysisFiles.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <csignal>
#include <cmath>

using editedvocal::RenderReport;

namespace
{
constexpr double rate = 48000.0;
using Path = RenderReport::Path;

// 48 s of sung notes, 2.4 s each, with pauses of gap seconds.
std::vector<float> sungNotes (double gap)
{
    std::vector<double> hz;
    for (int k = 0; k < 15; ++k)
        hz.push_back (k % 3 == 0 ? 220.0 : (k % 3 == 1 ? 247.0 : 196.0));
    auto x = mireltest::sungPhrase (rate, hz, 25.0, 2.4, gap);
    // Cuts or pads with silence to 48 x 48000 = 2304000 samples, so the length doesn't depend on
    // gap. With 0.8 s, 15 notes and their pauses come to 15 x 3.2 = 48 s.
    x.resize ((size_t) (48 * rate), 0.0f);
    return x;
}

// Synthesised on the first call and then shared. Its size is also the length expected of the
// rendered stems.
const std::vector<float>& takeVoice()
{
    static const auto voice = sungNotes (0.8);
    return voice;
}

// A missing file gives an empty block and no failure. Whole files are compared and not just
// samples, so a rewritten header shows too.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    if (file.existsAsFile())
        file.loadFileAsData (block);
    return block;
}

// Reads the output to its end before waiting, so a child that prints a lot can't hang on a full
// pipe. A program that can't be started gives an empty string, which then fails the caller's
// comparison.
juce::String run (const juce::StringArray& args)
{
    juce::ChildProcess child;
    if (! child.start (args, juce::ChildProcess::wantStdOut))
        return {};
    auto out = child.readAllProcessOutput();
    child.waitForProcessToFinish (10000);
    return out.trim();
}

// A take folder of its own: the dry and processed vocal, recorded params with reverb and echo.
struct TakeFixture
{
    // Must stay the first member: the paths below are built from it, and members are initialised
    // in the order of their declaration.
    mireltest::ScopedTempFolder take { "editedvocal" };
    juce::File analysis = take.folder.getChildFile ("analysis");
    juce::File stem = analysis.getChildFile ("Vocal (edited).wav");
    juce::File key = analysis.getChildFile ("render.json");

    // params is a run of JSON members without braces; the default gives
    // {"start":{"params":{"REVERB_MIX":35,"ECHO_MIX":20}}}. Neither the stem nor render.json
    // exists yet, so a test has to render or copy them before it can expect a partial path.
    explicit TakeFixture (const std::vector<float>& voice = takeVoice(), const char* params = R"("REVERB_MIX":35,"ECHO_MIX":20)")
    {
        EXPECT_TRUE (mireltest::writeFloatWav (take.folder.getChildFile ("Vocal (dry).wav"), voice, rate));
        EXPECT_TRUE (mireltest::writeFloatWav (take.folder.getChildFile ("Vocal (processed).wav"), voice, rate));
        EXPECT_TRUE (take.folder.getChildFile ("recording.json")
                         .replaceWithText (juce::String (R"({"start":{"params":{)") + params + "}}}"));
    }

    // The render and analysis of another fixture of the same voice, as this take's own.
    void takeRenderOf (const TakeFixture& other) { EXPECT_TRUE (other.analysis.copyDirectoryTo (analysis)); }

    // Analyses on first use and keeps the result; a sample rate of 0 means that it hasn't been
    // made yet. The returned reference lives as long as the fixture.
    const pitchanalysis::Result& analysed()
    {
        if (result.sampleRate <= 0.0)
        {
            juce::String error;
            result = pitchanalysis::analysePitchJob (take.folder, take.folder.getChildFile ("Vocal (dry).wav"), error, {});
            EXPECT_GT (result.notes.size(), 8u) << error;
        }
        return result;
    }

    // The edit with a note of the middle moved by cents.
    TakeEdit withNoteMoved (TakeEdit edit, size_t note, float cents)
    {
        // note is an index into the analysed notes, and at() throws if there are fewer, while the
        // edit refers to the note by its id. The edit comes in by value, so the caller's stays as
        // it was and calls can be nested to move several notes.
        TakeEdit::NoteEdit change;
        change.id = analysed().notes.at (note).id;
        change.pitchShiftCents = cents;
        edit.setNoteEdit (change);
        return edit;
    }

    // previous stands for the edits that the stem on disk was rendered from, next for those wanted
    // now. A take's first render passes {} as previous.
    bool job (const TakeEdit& previous, const TakeEdit& next, RenderReport& report, juce::String& error,
              const editedvocal::Cancelled& cancelled = {}, const editedvocal::Progress& progress = {})
    {
        return editedvocal::renderEditedVocalJob (take.folder, previous, next, error, cancelled, progress, &report, 4);
    }

    // The edit with one note a semitone up, rendered in full.
    TakeEdit renderedWithNoteMoved (size_t note)
    {
        const auto edit = withNoteMoved ({}, note, 100.0f);
        RenderReport report;
        juce::String error;
        EXPECT_TRUE (job ({}, edit, report, error)) << error;
        return edit;
    }

    juce::AudioBuffer<float> stemSamples() const
    {
        juce::AudioBuffer<float> out;
        double r = 0.0;
        juce::String error;
        EXPECT_TRUE (mirel::audio::readWholeAudioFile (stem, out, r, error)) << error;
        return out;
    }

    pitchanalysis::Result result;
};

// Compares the samples in [from, to) of two channels; a negative to means the end of a. Both
// buffers must reach that far. An empty range gives 0.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0, int to = -1)
{
    if (to < 0)
        to = a.getNumSamples();
    float d = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = from; i < to; ++i)
            d = std::max (d, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return d;
}

// The file written again with the samples of its first channels, as another WAV format.
void rewriteWav (const juce::File& file, int channels, int bits, double sampleRate)
{
    juce::AudioBuffer<float> samples;
    double r = 0.0;
    juce::String error;
    ASSERT_TRUE (mirel::audio::readWholeAudioFile (file, samples, r, error)) << error;
    // The samples are in memory by now. FileOutputStream opens an existing file at its end, so
    // without the delete the new WAV would follow the old one.
    ASSERT_TRUE (file.deleteFile());
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    // Nothing is resampled: another sampleRate only changes what the header says.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, (unsigned int) channels, bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The writer owns the stream only once it has been created, so the release comes after the
    // null check. Until then the unique_ptr still frees it.
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

// A write in a child process whose files may not grow past 256 KiB fails with "Can't write the
// edited vocal".
void expectCantWriteUnderAFileSizeLimit (const std::function<bool (juce::String&)>& write)
{
    // The limit is set in a child process, so it ends with the child and the test itself can go on
    // writing files.
    const pid_t child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        // Writing past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored the write call fails instead, and the code under test gets to handle the
        // error.
        std::signal (SIGXFSZ, SIG_IGN);
        // The callers' four seconds of stereo float take 4 x 48000 x 8 = 1536000 bytes, far past
        // the 262144 allowed here.
        const rlimit limit { 256 * 1024, 256 * 1024 };
        setrlimit (RLIMIT_FSIZE, &limit);
        juce::String e;
        const bool written = write (e);
        // The exit code is the only way back to the parent: 0 for the expected error, 1 for a
        // write that succeeded, 2 for another message. _exit skips the exit handlers and the
        // output buffers inherited from the parent.
        _exit (written ? 1 : (e == "Can't write the edited vocal" ? 0 : 2));
    }
    int status = -1;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    // A child ended by a signal fails here too, because WIFEXITED is false then.
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
}

// The stem within 1e-4 of a full render of the edits, on every sample.
void expectTheFullRender (const juce::File& takeFolder, const TakeEdit& edit, const juce::AudioBuffer<float>& stem)
{
    juce::AudioBuffer<float> full;
    double r = 0.0;
    juce::String error;
    ASSERT_TRUE (editedvocal::renderEditedVocalBuffer (takeFolder, edit, full, r, error, {}, {}, 4)) << error;
    // Checked first, because largestDifference reads both buffers up to the length of the first
    // one it is given.
    ASSERT_EQ (full.getNumSamples(), stem.getNumSamples());
    EXPECT_LE (largestDifference (stem, full), 1e-4f);
}
} // namespace

// The base take is rendered once. Each row then gets a fixture of its own with a copy of that
// render, so it can damage its files without touching the next row.
TEST (EditedVocalRender, TheJobChoosesItsPath)
{
    TakeFixture base;
    const auto rendered = base.withNoteMoved ({}, 6, 100.0f);
    TakeEdit::Region send;
    send.start = 10.0;
    send.end = 14.0;
    send.reverbSend = 40.0f;
    auto previous = rendered;
    previous.setRegion (send);
    RenderReport report;
    juce::String error;
    ASSERT_TRUE (base.job ({}, previous, report, error)) << error;
    ASSERT_EQ (report.path, Path::full);
    // The partial rows depend on this: render.json has to name the previous edits, or the job
    // renders in full.
    ASSERT_EQ (readRenderKey (base.take.folder), makeRenderKey (previous));

    auto json = [] (const char* text) {
        juce::var v;
        EXPECT_TRUE (parseJsonSafely (text, v).wasOk());
        return v;
    };
    struct Case
    {
        const char* name;
        std::function<TakeEdit()> next;
        // Changes the row's files after the copy and before the job; empty where the files stay as
        // rendered.
        std::function<void (TakeFixture&)> before;
        Path path;
    };
    // Partial is expected where only single notes change and the files match previous. Changes to
    // the preset, clean-up, comps or regions need a full render, as do files that don't fit. In
    // the row about more than a third, notes 0 and 13 start about 13 x 3.2 = 41.6 s apart, and a
    // third of the voice is 16 s.
    const Case cases[] = {
        { "no render edits", [] { return TakeEdit(); }, {}, Path::none },
        { "the same edits", [&] { return previous; }, {}, Path::none },
        { "one note's pitch", [&] { return base.withNoteMoved (previous, 6, 200.0f); }, {}, Path::partial },
        { "another note's pitch", [&] { return base.withNoteMoved (previous, 9, -100.0f); }, {}, Path::partial },
        { "the preset", [&] { auto e = previous; e.chain = json (R"({"REVERB_MIX":70})"); return e; }, {}, Path::full },
        { "the clean-up", [&] { auto e = previous; e.cleanup = json (R"({"clicks":true})"); return e; }, {}, Path::full },
        { "a comp", [&] { auto e = previous; e.addComp ({ "Vocal (processed).wav", 0, 20.0, 22.0, 20.0f, "", false }); return e; },
          {}, Path::full },
        { "the correction switch", [&] { auto e = previous; e.noteEdits.clear(); TakeEdit::NoteTime t; t.id = base.analysed().notes[3].id;
              // With noteEdits emptied no pitch shift is left, only a note moved by 40 ms, and
              // that needs a full render. A time shift added beside a kept pitch shift takes the
              // partial path, as the next test shows.
              t.shiftMs = 40.0f; e.setNoteTime (t); return e; }, {}, Path::full },
        { "harmony by the notes", [&] { auto e = previous; e.chain = json (R"({"X_HARMONY":1,"X_HARMONY_MIX":60})"); return e; }, {},
          Path::full },
        { "a region send moved", [&] { auto e = previous; auto moved = send; moved.start = 11.0; moved.end = 15.0;
              // The same send one second later. The old region is cleared first, so that only the
              // moved one remains.
              e.regions.clear(); e.setRegion (moved); return e; }, {}, Path::full },
        { "render.json names other edits", [&] { return base.withNoteMoved (previous, 6, 200.0f); },
          [] (TakeFixture& f) { f.key.replaceWithText (R"({"key":"something else"})"); }, Path::full },
        { "no stem", [&] { return base.withNoteMoved (previous, 6, 200.0f); }, [] (TakeFixture& f) { f.stem.deleteFile(); }, Path::full },
        { "changes over more than a third", [&] { return base.withNoteMoved (base.withNoteMoved (previous, 0, 100.0f), 13, 100.0f); },
          {}, Path::full },
        { "a stem of another length", [&] { return base.withNoteMoved (previous, 8, 100.0f); },
          [] (TakeFixture& f) {
              // A silent stem of half the length, written under the key that was already there, so
              // the key still matches and the length alone rules out a patch.
              juce::AudioBuffer<float> shorter (2, (int) takeVoice().size() / 2);
              shorter.clear();
              juce::String e;
              ASSERT_TRUE (editedvocal::writeEditedVocal (f.take.folder, shorter, rate, readRenderKey (f.take.folder), e));
          },
          Path::full },
        { "a stem of 24-bit integers", [&] { return base.withNoteMoved (previous, 8, 100.0f); },
          [] (TakeFixture& f) { rewriteWav (f.stem, 2, 24, rate); }, Path::full },
        { "an edit that changes nothing audible: the stem rewritten as it was", [&] { auto e = previous;
              // Splits note 9 halfway between its start and end. That note has no edit of its own,
              // so the sound stays the same while the key changes.
              e.noteSplits.push_back (0.5 * (base.analysed().notes[9].start + base.analysed().notes[9].end)); return e; }, {},
          Path::partial },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TakeFixture row;
        row.takeRenderOf (base);
        if (c.before)
            c.before (row);
        // Read after before has run, so these are the bytes the job starts from.
        const auto stemBefore = bytesOf (row.stem);
        const auto next = c.next();
        RenderReport taken;
        EXPECT_TRUE (row.job (previous, next, taken, error)) << error;
        EXPECT_EQ (taken.path, c.path);
        EXPECT_FALSE (row.analysis.getChildFile ("Vocal (edited).tmp.wav").exists());
        // The stem stays the same in two ways: nothing is rendered, or a partial render finds no
        // changed span. In the second case the key must still move on to next, which the check
        // below covers.
        if (c.path == Path::none || (taken.path == Path::partial && taken.changed.isEmpty()))
        {
            EXPECT_EQ (bytesOf (row.stem), stemBefore);
        }
        if (c.path != Path::none)
        {
            EXPECT_EQ (readRenderKey (row.take.folder), makeRenderKey (next));
            // Holds for the rows with a shortened or 24-bit stem too: the full render brings the
            // stem back to the voice's length.
            EXPECT_EQ (mirel::audio::openCheckedAudioReader (row.stem).frames, (juce::int64) takeVoice().size());
        }
    }
}

TEST (EditedVocalRender, APartialRenderEqualsTheFullRender)
{
    TakeFixture take;
    const auto& notes = take.analysed().notes;
    const auto previous = take.withNoteMoved ({}, 2, 50.0f);
    struct Case
    {
        const char* name;
        std::function<TakeEdit()> next;
    };
    const Case cases[] = {
        { "a note a semitone up", [&] { return take.withNoteMoved (previous, 7, 100.0f); } },
        { "a note's timing", [&] { auto e = previous; TakeEdit::NoteTime t; t.id = notes[8].id; t.shiftMs = 60.0f; e.setNoteTime (t);
              return e; } },
        { "a split of the edited note", [&] { auto e = previous; e.noteSplits.push_back (0.5 * (notes[2].start + notes[2].end));
              return e; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RenderReport report;
        juce::String error;
        // Without a stem the job renders previous in full, so no case starts from a stem that an
        // earlier case has patched.
        take.stem.deleteFile();
        ASSERT_TRUE (take.job ({}, previous, report, error)) << error;
        const auto old = take.stemSamples();
        const auto next = c.next();
        ASSERT_TRUE (take.job (previous, next, report, error)) << error;
        ASSERT_EQ (report.path, Path::partial);
        ASSERT_FALSE (report.changed.isEmpty());
        const auto patched = take.stemSamples();
        expectTheFullRender (take.take.folder, next, patched);

        // Outside [cut-over - 20 ms, where it agreed again] the old samples stay.
        const int from = (int) (report.cutOver - (juce::int64) (0.02 * rate));
        // Stays at -1 if no sample differs, and then the check against the start of the change
        // fails.
        int lastChanged = -1;
        for (int i = 0; i < patched.getNumSamples(); ++i)
            if (patched.getSample (0, i) != old.getSample (0, i) || patched.getSample (1, i) != old.getSample (1, i))
                lastChanged = i;
        EXPECT_EQ (largestDifference (patched, old, 0, std::max (from, 0)), 0.0f);
        EXPECT_GT (lastChanged, (int) report.changed.start);
        // Reverb and echo carry a change past the end of the changed span, so old and new can
        // agree again only after it.
        ASSERT_GT (report.agreedAt, report.changed.end);
        EXPECT_LT (lastChanged, (int) report.agreedAt);
        // Rules out a patch that changes next to nothing. 1e-3 is ten times the tolerance allowed
        // against the full render.
        EXPECT_GT (largestDifference (patched, old), 1e-3f);
    }
}

// Covers both ends of the partial path: a cut-over with nothing before it, and a render that has
// to give up and become a full one.
TEST (EditedVocalRender, AChangeAtTheStartOrOneThatNeverSettles)
{
    struct Case
    {
        const char* name;
        std::vector<float> voice;
        const char* params;
        size_t note;
        Path path;
        juce::int64 cutOver; // -1: not looked at
    };
    // A voice from its first sample on: the cut-over is at 0, with no crossfade. Legato notes
    // through the chain's pitch effect: after a changed note the shifter's grains never meet the
    // old ones again.
    auto fromTheFirstSample = takeVoice();
    // Drops the silence before the first note, so that the voice starts at sample 0. The resize
    // then pads the end, which keeps the usual length.
    const auto first = std::find_if (fromTheFirstSample.begin(), fromTheFirstSample.end(), [] (float v) { return v != 0.0f; });
    fromTheFirstSample.erase (fromTheFirstSample.begin(), first);
    fromTheFirstSample.resize (takeVoice().size(), 0.0f);
    const auto legato = mireltest::renderVoice (
        [] (double t) {
            // Changes the pitch every 2.4 s without a pause: t = 5 gives k = 2 and so 196 Hz.
            const int k = (int) (t / 2.4) % 3;
            return k == 0 ? 220.0 : (k == 1 ? 247.0 : 196.0);
        },
        (int) (48 * rate), rate);
    const Case cases[] = {
        { "a change in the first 50 ms", fromTheFirstSample, R"("REVERB_MIX":35)", 0, Path::partial, 0 },
        { "a tail that never settles", legato, R"("VOICE_FX_MODE":7,"REVERB_MIX":30)", 6, Path::full, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TakeFixture take (c.voice, c.params);
        // Note 10 gives previous something to render. The row's own note is then moved on top of
        // it, so the two edits differ in that one note.
        const auto previous = take.withNoteMoved ({}, 10, 50.0f);
        RenderReport report;
        juce::String error;
        ASSERT_TRUE (take.job ({}, previous, report, error)) << error;
        const auto next = take.withNoteMoved (previous, c.note, 100.0f);
        ASSERT_TRUE (take.job (previous, next, report, error)) << error;
        EXPECT_EQ (report.path, c.path);
        // Applies to both rows: after the fallback to a full render the key must name the new
        // edits as well.
        EXPECT_EQ (readRenderKey (take.take.folder), makeRenderKey (next));
        if (c.cutOver >= 0)
        {
            EXPECT_EQ (report.cutOver, c.cutOver);
            expectTheFullRender (take.take.folder, next, take.stemSamples());
        }
    }
}

TEST (EditedVocalRender, TheJobReportsItsProgress)
{
    TakeFixture base;
    const auto previous = base.renderedWithNoteMoved (3);
    // Changing the preset forces the full path, while the moved note alone would give a partial
    // one.
    auto chain = previous;
    EXPECT_TRUE (parseJsonSafely (R"({"REVERB_MIX":60})", chain.chain).wasOk());
    struct Case
    {
        const char* name;
        TakeEdit next;
        Path path;
    };
    const Case cases[] = {
        { "partial", base.withNoteMoved (previous, 8, 100.0f), Path::partial },
        { "full", chain, Path::full },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TakeFixture row;
        row.takeRenderOf (base);
        // Keeps the list whole if reports come from more than one thread.
        std::mutex lock;
        std::vector<double> seen;
        const auto progress = [&] (double p) {
            const std::lock_guard<std::mutex> held (lock);
            seen.push_back (p);
        };
        RenderReport report;
        juce::String error;
        ASSERT_TRUE (row.job (previous, c.next, report, error, {}, progress)) << error;
        ASSERT_EQ (report.path, c.path);
        if (c.path == Path::partial)
        {
            // The exact steps of the partial path. The cancel test builds on them: it arms itself
            // at 0.4, and 0.9 would mean that the chain re-render is over.
            EXPECT_EQ (seen, (std::vector<double> { 0.1, 0.4, 0.9, 1.0 }));
            continue;
        }
        // The chain run's 0.2 + 0.8 x its share done, then 1.0 once the stem is written.
        ASSERT_GE (seen.size(), 3u);
        // Compared as float, so that rounding in the double sum doesn't count. With half of the
        // chain done the report would be 0.2 + 0.8 x 0.5 = 0.6.
        EXPECT_FLOAT_EQ ((float) seen.front(), 0.2f);
        EXPECT_EQ (seen.back(), 1.0);
        // Checks the range of the reports before the last one, not their order. 1.0 may come only
        // at the end, as it says that the stem is written.
        for (size_t i = 0; i + 1 < seen.size(); ++i)
        {
            EXPECT_GE ((float) seen[i], 0.2f) << i;
            EXPECT_LT (seen[i], 1.0) << i;
        }
    }
}

TEST (EditedVocalRender, ACancelLeavesTheStemAndItsKey)
{
    TakeFixture take;
    const auto previous = take.renderedWithNoteMoved (3);
    RenderReport report;
    juce::String error;
    // Read once for all rows. They share this take, because a cancelled job has to leave it ready
    // for the next row.
    const auto stem = bytesOf (take.stem), key = bytesOf (take.key);
    struct Case
    {
        const char* name;
        TakeEdit next;
        // How many counted calls answer false before the first one that cancels.
        int callsBeforeCancel;
        double armedAt = 0.0; // the calls counted once the progress has reached this
        double lastProgress = -1.0; // the progress last reported, -1: not looked at
    };
    auto chain = previous;
    EXPECT_TRUE (parseJsonSafely (R"({"REVERB_MIX":60})", chain.chain).wasOk());
    // The chain re-render of the partial path is asked before each block: with checks only every
    // 512 blocks it would end before the 20th and write the stem.
    const Case cases[] = {
        { "full render, at once", chain, 0 },
        { "full render, in the chain", chain, 3 },
        { "full render, once the chain runs", chain, 0, 0.2 },
        { "partial render, at once", take.withNoteMoved (previous, 8, 100.0f), 0 },
        { "partial render, later", take.withNoteMoved (previous, 8, 100.0f), 2 },
        { "partial render, in the chain re-render", take.withNoteMoved (previous, 8, 100.0f), 20, 0.4, 0.4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Atomic, so the job may call back from more than one thread.
        std::atomic<int> calls { 0 };
        std::atomic<double> reached { 0.0 };
        // The && stops before the count until the progress reaches armedAt. With 20 and 0.4, the
        // first 20 calls after the report of 0.4 answer false and the 21st cancels.
        const auto cancelled = [&] { return reached.load() >= c.armedAt && calls.fetch_add (1) >= c.callsBeforeCancel; };
        const auto progress = [&] (double p) { reached.store (p); };
        EXPECT_FALSE (take.job (previous, c.next, report, error, cancelled, progress));
        EXPECT_EQ (error, "Cancelled");
        // Shows that the cancel was really given, and that the job didn't stop for another reason
        // before it.
        EXPECT_GT (calls.load(), c.callsBeforeCancel);
        EXPECT_LT (reached.load(), 1.0);
        if (c.lastProgress >= 0.0)
        {
            // The last report being exactly 0.4 places the cancel inside the chain re-render,
            // before the step to 0.9.
            EXPECT_EQ (report.path, Path::partial);
            EXPECT_EQ (reached.load(), c.lastProgress);
        }
        EXPECT_EQ (bytesOf (take.stem), stem);
        EXPECT_EQ (bytesOf (take.key), key);
        EXPECT_FALSE (take.analysis.getChildFile ("Vocal (edited).tmp.wav").exists());
    }
}

TEST (EditedVocalRender, WriteFailuresNeverLeaveAStemTakenAsCurrent)
{
    juce::AudioBuffer<float> audio (2, (int) (4 * rate));
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, 0.25f * std::sin (0.01f * (float) i)), audio.setSample (1, i, -0.5f);
    TakeEdit edit;
    edit.noteSplits = { 1.0 };
    const auto key = makeRenderKey (edit);
    ASSERT_TRUE (key.isNotEmpty());

    TakeFixture take;
    juce::String error;
    ASSERT_TRUE (editedvocal::writeEditedVocal (take.take.folder, audio, rate, key, error)) << error;
    // vocalEdited is the reader's side of the key: it is true only while the stem is there and
    // render.json names these edits.
    EXPECT_TRUE (resolveTakeFilesWithEdits (take.take.folder, edit).vocalEdited);

    // Read back by sox and Python's json module.
    const auto path = take.stem.getFullPathName();
    // These checks need soxi and python3 on the path; without them run gives an empty string and
    // they fail.
    EXPECT_EQ (run ({ "soxi", "-c", path }), "2");
    EXPECT_EQ (run ({ "soxi", "-b", path }), "32");
    EXPECT_EQ (run ({ "soxi", "-e", path }), "Floating Point PCM");
    EXPECT_EQ (run ({ "soxi", "-r", path }), "48000");
    EXPECT_EQ (run ({ "soxi", "-s", path }), juce::String (audio.getNumSamples()));
    EXPECT_EQ (run ({ "python3", "-c", "import json,sys; print(json.load(open(sys.argv[1]))['key'])", take.key.getFullPathName() }), key);
    EXPECT_FALSE (take.key.loadFileAsString().trim().containsChar ('\n'));

    const auto temporary = take.analysis.getChildFile ("Vocal (edited).tmp.wav");
    {
        // The temporary can't be made: the old stem and render.json stay.
        const auto stem = bytesOf (take.stem), keyText = bytesOf (take.key);
        // create() also makes the parent folders, so a folder with a file in it now stands at the
        // temporary's path. No file can be opened there, and a plain delete doesn't remove a
        // folder that isn't empty.
        ASSERT_TRUE (temporary.getChildFile ("inside").create());
        EXPECT_FALSE (editedvocal::writeEditedVocal (take.take.folder, audio, rate, "another", error));
        EXPECT_EQ (error, "Can't write the edited vocal");
        EXPECT_EQ (bytesOf (take.stem), stem);
        EXPECT_EQ (bytesOf (take.key), keyText);
        ASSERT_TRUE (temporary.deleteRecursively());
    }
    {
        // The move fails: no render.json, no temporary.
        ASSERT_TRUE (take.stem.deleteFile());
        // The same obstacle at the stem's own path: the temporary can be written, and only the
        // move onto the stem fails.
        ASSERT_TRUE (take.stem.getChildFile ("inside").create());
        EXPECT_FALSE (editedvocal::writeEditedVocal (take.take.folder, audio, rate, key, error));
        EXPECT_EQ (error, "Can't write the edited vocal");
        // render.json was there from the first write. It has to go, or it would claim a stem that
        // doesn't exist.
        EXPECT_FALSE (take.key.exists());
        EXPECT_FALSE (temporary.exists());
        EXPECT_FALSE (resolveTakeFilesWithEdits (take.take.folder, edit).vocalEdited);
        ASSERT_TRUE (take.stem.deleteRecursively());
    }
    {
        // A file size limit cuts the new stem short: the write fails, and nothing claims it is current.
        ASSERT_TRUE (editedvocal::writeEditedVocal (take.take.folder, audio, rate, key, error)) << error;
        auto other = edit;
        other.noteSplits = { 2.0 };
        // The child works in the same folder, so what it does to the files is seen here, though
        // its memory is not shared.
        expectCantWriteUnderAFileSizeLimit ([&] (juce::String& e) {
            return editedvocal::writeEditedVocal (take.take.folder, audio, rate, makeRenderKey (other), e);
        });
        EXPECT_FALSE (temporary.exists());
        EXPECT_FALSE (resolveTakeFilesWithEdits (take.take.folder, other).vocalEdited);
        EXPECT_TRUE (resolveTakeFilesWithEdits (take.take.folder, edit).vocalEdited); // the old, whole stem
    }
}

TEST (EditedVocalRender, APatchIsWrittenIntoACheckedCopyOfTheStem)
{
    juce::AudioBuffer<float> audio (2, (int) (4 * rate));
    // The channels carry different signals, so a swapped or doubled channel shows in the
    // comparison by sample.
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, 0.25f * std::sin (0.01f * (float) i)), audio.setSample (1, i, -0.5f);
    juce::AudioBuffer<float> frames (2, (int) (0.5 * rate));
    for (int i = 0; i < frames.getNumSamples(); ++i)
        frames.setSample (0, i, 0.001f * (float) (i % 500)), frames.setSample (1, i, 0.75f);
    // n is 192000 and count 24000, so the last place where the frames fit is 168000. One further
    // on, 168001, is the row that runs past the end.
    const juce::int64 n = audio.getNumSamples(), count = frames.getNumSamples();
    juce::AudioBuffer<float> none (2, 0);
    const auto temporaryOf = [] (const TakeFixture& f) { return f.analysis.getChildFile ("Vocal (edited).tmp.wav"); };
    struct Case
    {
        const char* name;
        std::function<void (TakeFixture&)> before;
        const juce::AudioBuffer<float>* frames;
        juce::int64 at;
        // patchable is about the stem alone, written about the whole patch. They differ where the
        // stem is fine but the frames don't fit or the temporary can't be made.
        bool patchable, written;
    };
    // Each unsuitable stem differs from the one written in a single respect: sample format,
    // channels, rate or length. The truncated one loses 8 bytes, the size of one frame of two
    // 32-bit floats.
    const Case cases[] = {
        { "frames in the middle", {}, &frames, (juce::int64) rate, true, true },
        { "frames up to the end", {}, &frames, n - count, true, true },
        { "no frames: the stem copied under the new key", {}, &none, 0, true, true },
        { "frames past the end", {}, &frames, n - count + 1, true, false },
        { "a stem of 24-bit integers", [] (TakeFixture& f) { rewriteWav (f.stem, 2, 24, rate); }, &frames, 0, false, false },
        { "a stem of one channel", [] (TakeFixture& f) { rewriteWav (f.stem, 1, 32, rate); }, &frames, 0, false, false },
        { "a stem of another rate", [] (TakeFixture& f) { rewriteWav (f.stem, 2, 32, 44100.0); }, &frames, 0, false, false },
        { "a stem cut short", [] (TakeFixture& f) { ASSERT_EQ (::truncate (f.stem.getFullPathName().toRawUTF8(), f.stem.getSize() - 8), 0); },
          &frames, 0, false, false },
        { "the temporary can't be made", [&] (TakeFixture& f) { ASSERT_TRUE (temporaryOf (f).getChildFile ("inside").create()); },
          &frames, 0, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TakeFixture take;
        juce::String error;
        ASSERT_TRUE (editedvocal::writeEditedVocal (take.take.folder, audio, rate, "old", error)) << error;
        if (c.before)
            c.before (take);
        const auto stem = bytesOf (take.stem), key = bytesOf (take.key);
        EXPECT_EQ (editedvocal::isPatchableStem (take.take.folder, n, rate), c.patchable);
        EXPECT_EQ (editedvocal::patchEditedVocal (take.take.folder, *c.frames, c.at, n, rate, "new", error), c.written);
        if (! c.written)
        {
            EXPECT_EQ (error, "Can't write the edited vocal");
            EXPECT_EQ (bytesOf (take.stem), stem);
            EXPECT_EQ (bytesOf (take.key), key);
            // Asks for a file and not for exists(), because in the last row the folder that blocks
            // the path is still there.
            EXPECT_FALSE (temporaryOf (take).existsAsFile());
            continue;
        }
        EXPECT_EQ (readRenderKey (take.take.folder), "new");
        EXPECT_FALSE (temporaryOf (take).exists());
        const auto path = take.stem.getFullPathName();
        EXPECT_EQ (run ({ "soxi", "-c", path }), "2");
        EXPECT_EQ (run ({ "soxi", "-e", path }), "Floating Point PCM");
        EXPECT_EQ (run ({ "soxi", "-s", path }), juce::String (n));
        const auto patched = take.stemSamples();
        ASSERT_EQ (patched.getNumSamples(), (int) n);
        for (int i = 0; i < (int) n; ++i)
        {
            // Position within the patch. With c.at = 48000, sample 48000 gives k = 0, the first
            // patched frame, and sample 72000 gives k = 24000, where the old audio goes on. With
            // no frames, inside is false throughout and the whole stem must equal audio.
            const auto k = i - c.at;
            const bool inside = k >= 0 && k < c.frames->getNumSamples();
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (patched.getSample (ch, i), inside ? c.frames->getSample (ch, (int) k) : audio.getSample (ch, i)) << i;
        }
    }

    {
        // The partial path can't make its copy: the old stem and render.json stay.
        TakeFixture take;
        const auto previous = take.renderedWithNoteMoved (3);
        RenderReport report;
        juce::String error;
        const auto stem = bytesOf (take.stem), key = bytesOf (take.key);
        ASSERT_TRUE (temporaryOf (take).getChildFile ("inside").create());
        EXPECT_FALSE (take.job (previous, take.withNoteMoved (previous, 8, 100.0f), report, error));
        // The failed copy is reported from the partial path: the job doesn't fall back to a full
        // render.
        EXPECT_EQ (report.path, Path::partial);
        EXPECT_EQ (error, "Can't write the edited vocal");
        EXPECT_EQ (bytesOf (take.stem), stem);
        EXPECT_EQ (bytesOf (take.key), key);
    }

    // A file size limit stops the copy: the old stem and render.json stay, and no temporary.
    TakeFixture take;
    juce::String error;
    ASSERT_TRUE (editedvocal::writeEditedVocal (take.take.folder, audio, rate, "old", error)) << error;
    const auto stem = bytesOf (take.stem), key = bytesOf (take.key);
    // The patch itself, 24000 x 8 = 192000 bytes from the start, would fit under the limit of
    // 262144. What fails is the copy of the whole stem, and the old one stays because it isn't
    // patched in place.
    expectCantWriteUnderAFileSizeLimit ([&] (juce::String& e) {
        return editedvocal::patchEditedVocal (take.take.folder, frames, 0, n, rate, "new", e);
    });
    EXPECT_EQ (bytesOf (take.stem), stem);
    EXPECT_EQ (bytesOf (take.key), key);
    EXPECT_FALSE (temporaryOf (take).exists());
}
