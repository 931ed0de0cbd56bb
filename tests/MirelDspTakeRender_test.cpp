// mirel-dsp take-render: the edited-vocal job on a take folder, the path it took on standard output.
#include "FloatWav.h"
#include "MirelDspRun.h"
#include "SungVoice.h"
#include "TempFolder.h"

#include "takes/TakeEdit.h"
#include "takes/TakeFiles.h"

#include <gtest/gtest.h>

namespace
{
mireltest::ToolRun runTakeRender (juce::StringArray args)
{
    args.insert (0, "take-render");
    return mireltest::runMirelDsp (args, 120000);
}
} // namespace

// The same voice serves as the dry and the processed file, so the saved note split is the only
// edit in the folder.
TEST (MirelDspTakeRender, RendersATakeFolderAndSaysWhichPathItTook)
{
    constexpr double rate = 48000.0;
    mireltest::ScopedTempFolder take ("dsp-take-render");
    const auto voice = mireltest::sungPhrase (rate, { 220.0, 247.0, 196.0, 220.0 }, 20.0, 2.0, 0.5);
    ASSERT_TRUE (mireltest::writeFloatWav (take.folder.getChildFile ("Vocal (dry).wav"), voice, rate));
    ASSERT_TRUE (mireltest::writeFloatWav (take.folder.getChildFile ("Vocal (processed).wav"), voice, rate));
    TakeEdit edit;
    edit.noteSplits = { 1.0 };
    // The edit has to be on disk before the first run, as the tool is given nothing but the
    // folder's path.
    ASSERT_TRUE (edit.save (take.folder));
    const auto path = take.folder.getFullPathName();

    struct Case
    {
        const char* name;
        juce::StringArray args;
        int exitCode;
        const char* says;
    };
    // The order of the rows counts: the first run leaves a render behind and the second, with the
    // same arguments, must find it current and do no work. Swapped or run alone, the second row
    // would fail.
    const Case cases[] = {
        { "a first render", { path }, 0, "path full" },
        { "again: current", { path }, 0, "path none" },
        { "no take folder", { path + "/missing" }, 1, "no take folder" },
        { "a wrong option", { path, "--fast" }, 2, "usage" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = runTakeRender (c.args);
        EXPECT_EQ (r.exitCode, c.exitCode) << r.output;
        EXPECT_TRUE (r.output.contains (c.says)) << r.output;
    }
    // Looked up after the two refused calls as well, so these must not have spoilt the render.
    EXPECT_TRUE (resolveTakeFilesWithEdits (take.folder, edit).vocalEdited);
}
