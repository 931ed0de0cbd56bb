/*
 * Loads the take's current edits, picks the previous edits to compare them with, and runs either
 * the full render or the job that takes both. Arguments, folder and previous file are checked
 * before rendering starts, and the first failure ends the command. The report filled in by the
 * render supplies the printed path and ranges.
 */
#include "DspTool.h"

#include "platform/Files.h"
#include "services/JsonFields.h"
#include "takes/analysis/EditedVocalRender.h"

#include <cstdio>

// The edited-vocal job on a take folder with its take.json: "analysis/Vocal (edited).wav" and
// render.json brought up to date. The previous edits are a take.json given with --from (the edits
// the stem was rendered from), else the folder's own; --full renders from scratch. Prints the path
// taken, the changed range and the time.
static const mireldsp::Command reg ("take-render", "take-folder [--full] [--from previous-take.json]", [] (const juce::StringArray& args) -> int {
    const auto usage = [] { return mireldsp::usage ("take-render take-folder [--full] [--from previous-take.json]"); };
    if (args.isEmpty())
        return usage();
    bool full = false;
    juce::String from;
    for (int i = 1; i < args.size(); ++i)
    {
        if (args[i] == "--full")
            full = true;
        else if (args[i] == "--from" && i + 1 < args.size())
            from = args[++i];
        else
            return usage();
    }
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    if (! folder.isDirectory())
    {
        std::fprintf (stderr, "%s is no take folder\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }
    const auto next = loadTakeEdit (folder);
    // Without --from both sides are the same edits, so the job is given no difference between
    // them.
    auto previous = next;
    if (from.isNotEmpty())
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (from);
        const auto bytes = mirel::platform::readSmallRegularFile (file, 16 * 1024 * 1024);
        juce::var parsed;
        // Refuses a file that can't be read within 16 MiB, text that doesn't parse, and valid JSON
        // that isn't an object, such as a list.
        if (! bytes || parseJsonSafely (*bytes, parsed).failed() || ! isJsonObject (parsed))
        {
            std::fprintf (stderr, "%s is no take.json\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
        previous = TakeEdit::fromVar (parsed);
    }

    editedvocal::RenderReport report;
    juce::String error;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // The full render takes no previous edits, yet a file given with --from must still have passed
    // the checks above.
    const bool ok = full ? editedvocal::renderEditedVocalFully (folder, next, error, {}, {}, &report)
                         : editedvocal::renderEditedVocalJob (folder, previous, next, error, {}, {}, &report);
    // Covers the render call alone, without loading the edits.
    const double ms = juce::Time::getMillisecondCounterHiRes() - started;
    if (! ok)
    {
        std::fprintf (stderr, "%s\n", error.toRawUTF8());
        return 1;
    }
    const char* path = report.path == editedvocal::RenderReport::Path::full      ? "full"
                       : report.path == editedvocal::RenderReport::Path::partial ? "partial"
                                                                                 : "none";
    std::printf ("path %s\nchanged %lld %lld\ncut-over %lld\nagreed %lld\ntime %.1f ms\n", path, (long long) report.changed.start,
                 (long long) report.changed.end, (long long) report.cutOver, (long long) report.agreedAt, ms);
    return 0;
});
