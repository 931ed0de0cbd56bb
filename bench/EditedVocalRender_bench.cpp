// The edited-vocal job on a 5-minute 48 kHz take with reverb and echo: one note moved after a
// complete render, patched by the partial path, against the full render of the same edits, both at
// one thread and at the default count, in the same run. Targets: at one thread the partial path
// takes at most 1/8 of the full render's time; at the default count it is never slower.
#include "takes/TakeFiles.h"
#include "takes/analysis/EditedVocalRender.h"
#include "takes/analysis/PitchAnalysisFiles.h"

#include "../tests/support/FloatWav.h"
#include "../tests/support/SungVoice.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr double rate = 48000.0;

struct Take
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mirel-bench-edited", "");
    TakeEdit previous, next;
    juce::MemoryBlock stem, key;

    Take()
    {
        folder.createDirectory();
        std::vector<double> hz;
        for (int k = 0; k < 94; ++k)
            hz.push_back (k % 3 == 0 ? 220.0 : (k % 3 == 1 ? 247.0 : 196.0));
        auto voice = mireltest::sungPhrase (rate, hz, 25.0, 2.4, 0.8);
        voice.resize ((size_t) (300 * rate), 0.0f);
        mireltest::writeFloatWav (folder.getChildFile ("Vocal (dry).wav"), voice, rate);
        mireltest::writeFloatWav (folder.getChildFile ("Vocal (processed).wav"), voice, rate);
        folder.getChildFile ("recording.json").replaceWithText (R"({"start":{"params":{"REVERB_MIX":40,"ECHO_MIX":30}}})");
        juce::String error;
        const auto analysis = pitchanalysis::analysePitchJob (folder, folder.getChildFile ("Vocal (dry).wav"), error, {});
        TakeEdit::NoteEdit edit;
        edit.id = analysis.notes.at (10).id;
        edit.pitchShiftCents = 50.0f;
        previous.setNoteEdit (edit);
        next = previous;
        edit.id = analysis.notes.at (analysis.notes.size() / 2).id;
        edit.pitchShiftCents = 100.0f;
        next.setNoteEdit (edit);
        editedvocal::renderEditedVocalFully (folder, previous, error, {}, {});
        folder.getChildFile ("analysis/Vocal (edited).wav").loadFileAsData (stem);
        folder.getChildFile ("analysis/render.json").loadFileAsData (key);
    }
    ~Take() { folder.deleteRecursively(); }

    // The stem and key of the previous edits back in place.
    void restore() const
    {
        folder.getChildFile ("analysis/Vocal (edited).wav").replaceWithData (stem.getData(), stem.getSize());
        folder.getChildFile ("analysis/render.json").replaceWithData (key.getData(), key.getSize());
    }
};

Take& take()
{
    static Take t;
    return t;
}

void BM_EditedVocal (benchmark::State& state)
{
    auto& t = take();
    const bool partial = state.range (0) != 0;
    const int threads = state.range (1) > 0 ? (int) state.range (1) : editedvocal::renderThreads();
    editedvocal::RenderReport report;
    for (auto _ : state)
    {
        t.restore();
        juce::String error;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = partial ? editedvocal::renderEditedVocalJob (t.folder, t.previous, t.next, error, {}, {}, &report, threads)
                                : editedvocal::renderEditedVocalFully (t.folder, t.next, error, {}, {}, &report, threads);
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        if (! ok)
            state.SkipWithError (error.toRawUTF8());
    }
    state.counters["threads"] = threads;
    state.counters["partialPath"] = report.path == editedvocal::RenderReport::Path::partial ? 1 : 0;
    state.counters["changedSeconds"] = (double) (report.changed.end - report.changed.start) / rate;
}
} // namespace

BENCHMARK (BM_EditedVocal)->Args ({ 0, 1 })->Args ({ 1, 1 })->Args ({ 0, 0 })->Args ({ 1, 0 })->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (2);
