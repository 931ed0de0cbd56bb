// The support report's content as the main window gathers it, against the real processor in
// the program's and the plug-in's form: the meta block, the platform, the last take, the
// scrubbing of the home folder, and the copied text read back from the X clipboard.
#include "ui/main/PluginEditor.h"

#include "MessagePump.h"
#include "PluginProcessor.h"
#include "XServerWithoutWindowManager.h"
#include "TestEnv.h"
#include "platform/Process.h"
#include "I18n.h"
#include "ui/main/SupportReportContent.h"
#include "ui/SettingsPanel.h"
#include "services/ui/SupportReportPage.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>
#include <cmath>
#include <future>

namespace
{
using Editor = LarimonAudioProcessorEditor;

// Builds the real processor and its editor, has the editor write the support report as JSON text,
// and compares the parsed fields with values read straight from the system and the processor. Rig
// does the set-up for one wrapper type, so the program and the plug-in go through the same path.
// Takes are real folders on disk, shared by the tests, so a test that writes takes empties the
// recordings folder before and after. The last test goes through the support page and X clipboard
// instead.
struct Rig
{
    explicit Rig (juce::AudioProcessor::WrapperType wrapper)
    {
        i18n::setLanguage (true);
        processor = ProcessorHarness::make (wrapper);
        // Only the numbers are set, nothing is prepared for playing; the plug-in's report must
        // give back this 44100 and 256.
        processor->setRateAndBufferSizeDetails (44100.0, 256);
        const bool program = wrapper == juce::AudioProcessor::wrapperType_Standalone;
        editor = std::make_unique<Editor> (*processor, Editor::Context { program, program });
    }
    ~Rig()
    {
        // The editor holds a reference to the processor, so it goes first. The loop then runs
        // while the processor still exists, for messages the editor left queued.
        editor.reset();
        mireltest::runMessageLoopFor (10);
    }

    juce::var report (bool lastTake = false, const juce::String& description = {})
    {
        const auto text = editor->buildSupportReport ({ "other", {}, description }, lastTake, {});
        juce::var v;
        EXPECT_TRUE (juce::JSON::parse (text, v).wasOk()) << text;
        return v;
    }

    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<Editor> editor;
};

// The take's age is the record file's modification time, set back after the text is written
// because writing sets it to now. The folder keeps its fresh time, so the 25-hour case passes only
// if the report does not go by the folder.
juce::File writeTake (const juce::String& name, const juce::String& json, juce::int64 ageMs)
{
    auto folder = getRecordingsFolder().getChildFile (name);
    folder.createDirectory();
    auto record = folder.getChildFile ("recording.json");
    record.replaceWithText (json);
    record.setLastModificationTime (juce::Time (juce::Time::currentTimeMillis() - ageMs));
    return record;
}

// Blocks until xclip has ended its output, so it must not run on the message thread while this
// process owns the selection. If xclip does not start, the returned words are no JSON and show up
// in the failed parse.
juce::String readClipboardWithXclip()
{
    juce::ChildProcess xclip;
    if (! xclip.start (juce::StringArray { "xclip", "-o", "-selection", "clipboard" }))
        return "(xclip did not start)";
    const auto text = xclip.readAllProcessOutput();
    xclip.waitForProcessToFinish (5000);
    return text;
}
} // namespace

TEST (SupportReportContent, PlainPieces)
{
    const struct
    {
        int type;
        const char* name;
    } wrappers[] = { { 0, "Undefined" }, { 2, "VST3" }, { 6, "Standalone" }, { 8, "LV2" }, { 9, "9" }, { 42, "42" } };
    // The numbers are those of JUCE's WrapperType. One without a name, such as 9 or 42, comes back
    // as its digits, not as an empty text.
    for (auto& w : wrappers)
        EXPECT_EQ (supportcontent::wrapperTypeName (w.type), w.name);

    // round ((M + 1) / 102.4) / 10
    const struct
    {
        int mib;
        double gb;
    } memory[] = { { 16383, 16.0 }, { 7982, 7.8 }, { 1023, 1.0 }, { 0, 0.0 }, { 31999, 31.3 } };
    // 7982 gives 7983 / 102.4 = 77.96, rounded to 78, so 7.8. 31999 gives exactly 312.5, which
    // rounds up to 313, so 31.3.
    for (auto& m : memory)
        EXPECT_DOUBLE_EQ (supportcontent::ramGigabytes (m.mib), m.gb) << m.mib;

    // The octave is note / 12 - 1: 48 is C3, and 67 = 5 * 12 + 7 is G4. One unset end (-1) empties
    // the whole text, even with the other end valid.
    EXPECT_EQ (supportcontent::singerRangeText (48, 67), "C3 - G4");
    EXPECT_EQ (supportcontent::singerRangeText (61, 73), "C#4 - C#5");
    EXPECT_EQ (supportcontent::singerRangeText (-1, 67), "");

    // Trailing separators of both kinds go, however many: a search for "/home/lan//" would not
    // find "/home/lan/Music".
    EXPECT_EQ (supportcontent::homePathForScrubbing ("/home/lan//"), "/home/lan");
    EXPECT_EQ (supportcontent::homePathForScrubbing ("/home/lan\\"), "/home/lan");
#if defined(__x86_64__)
    EXPECT_EQ (supportcontent::buildArchitecture(), "x64");
#endif
}

// "format" and the "plugin" object follow the build; the meta block comes from the system.
TEST (EditorSupportReport, ProgramAndPlugInReports)
{
    i18n::setLanguage (true);
    Rig program (juce::AudioProcessor::wrapperType_Standalone);
    const auto r = program.report();
    EXPECT_EQ (r["schema"].toString(), "MirelStudio.SupportReport.v2");
    const auto meta = r["meta"];
    EXPECT_EQ (meta["format"].toString(), "Standalone");
    EXPECT_EQ (meta["appVersion"].toString(), "1.13.0");
    EXPECT_EQ (meta["os"].toString(), juce::SystemStats::getOperatingSystemName());
    EXPECT_EQ (meta["cpu"].toString(), juce::SystemStats::getCpuModel());
    EXPECT_EQ ((int) meta["cores"], juce::SystemStats::getNumCpus());
    const double ram = (double) meta["ramGb"];
    EXPECT_DOUBLE_EQ (ram, std::round ((juce::SystemStats::getMemorySizeInMegabytes() + 1) / 102.4) / 10.0);
    EXPECT_GT (ram, 0.0);
    EXPECT_EQ (meta["arch"].toString(), supportcontent::buildArchitecture());
    EXPECT_EQ (meta["language"].toString(), "en");
    EXPECT_TRUE (meta["createdAt"].toString().matchesWildcard ("???\?-?\?-??T??:??:??.???*", false)) << meta["createdAt"].toString();
    EXPECT_EQ ((int) meta["tzOffsetMin"], juce::Time::getCurrentTime().getUTCOffsetSeconds() / 60);

    const auto platform = r["platform"];
    EXPECT_FALSE (platform.hasProperty ("plugin"));
    EXPECT_TRUE (platform["win"].isObject());
    // Compared as a juce::var, not cast to bool: a missing property is void, which casts to false
    // but does not equal var (false), so its absence fails here.
    EXPECT_EQ (platform["win"]["processLoopbackSupported"], juce::var (false));
    EXPECT_TRUE (platform["linux"].isObject());
    EXPECT_TRUE (r["audioDevice"].isObject());
    EXPECT_FALSE (r["audioDevice"].hasProperty ("inputs")) << "no device holder in the test";
    EXPECT_EQ (r["feedback"]["fixedNotches"], juce::var (0));
    EXPECT_EQ (r["feedback"]["speakerMode"], juce::var (false));
    EXPECT_EQ (r["calibration"]["calibrated"], juce::var (false));
    EXPECT_FALSE (r.hasProperty ("lastTake")) << "not asked";

    Rig plugin (juce::AudioProcessor::wrapperType_VST3);
    const auto p = plugin.report();
    EXPECT_EQ (p["meta"]["format"].toString(), "VST3");
    const auto host = p["platform"]["plugin"];
    ASSERT_TRUE (host.isObject());
    EXPECT_DOUBLE_EQ ((double) host["hostSampleRate"], 44100.0);
    EXPECT_EQ ((int) host["hostBlockSize"], 256);
    EXPECT_EQ ((int) host["outputChannels"], plugin.processor->getTotalNumOutputChannels());
    EXPECT_EQ (host["nonRealtime"], juce::var (false));
    EXPECT_TRUE (host.hasProperty ("host"));
}

// The newer of two recent takes; none older than a day; a broken record keeps its folder.
TEST (EditorSupportReport, LastTakeIsTheNewestRecordOfTheDay)
{
    getRecordingsFolder().deleteRecursively();
    Rig rig (juce::AudioProcessor::wrapperType_Standalone);
    // 25 hours are 90,000,000 ms, just past the day's 86,400,000.
    writeTake ("Take old", R"({"take": "old"})", 25LL * 3600 * 1000);
    EXPECT_FALSE (rig.report (true).hasProperty ("lastTake")) << "older than 24 hours";

    writeTake ("Take A", R"({"take": "A", "seconds": 12.5})", 3600 * 1000);
    writeTake ("Take B", R"({"take": "B", "seconds": 30})", 60 * 1000);
    auto take = rig.report (true)["lastTake"];
    EXPECT_EQ (take["folder"].toString(), "Take B");
    EXPECT_EQ (take["recording"]["take"].toString(), "B");
    EXPECT_EQ ((int) take["recording"]["seconds"], 30);

    // The JSON breaks off after "seconds", and at one second old this take is the newest. The
    // report must still name its folder and not fall back to Take B.
    writeTake ("Take C", R"({"take": "C", "seconds": )", 1000);
    take = rig.report (true)["lastTake"];
    EXPECT_EQ (take["folder"].toString(), "Take C");
    EXPECT_TRUE (take["recording"].isVoid() || ! take.hasProperty ("recording")) << juce::JSON::toString (take);
    getRecordingsFolder().deleteRecursively();
}

// The home folder appears nowhere in the report, not even in the user's own words or a take's record.
TEST (EditorSupportReport, NoHomePathIsLeft)
{
    getRecordingsFolder().deleteRecursively();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    // With an empty home or "/", the search below would find a match in practically any report and
    // say nothing about scrubbing.
    ASSERT_TRUE (home.length() > 1);
    writeTake ("Take home", "{\"path\": \"" + home + "/Music/song.wav\"}", 1000);
    Rig rig (juce::AudioProcessor::wrapperType_Standalone);
    const auto text = rig.editor->buildSupportReport ({ "other", {}, "It crackles with " + home + "/Music/a.wav" }, true, {});
    EXPECT_FALSE (text.contains (home)) << text;
    // Shows that the take's record did reach the report; without it, a report that left the take
    // out would pass too.
    EXPECT_TRUE (text.contains ("~/Music/song.wav"));
    getRecordingsFolder().deleteRecursively();
}

// The support page's copy action puts the text on the X clipboard, where another program reads it.
TEST (EditorSupportReport, CopiedReportReadsBackFromTheClipboard)
{
    if (! juce::File ("/usr/bin/xclip").existsAsFile())
        GTEST_SKIP() << "xclip is not installed";
    Rig rig (juce::AudioProcessor::wrapperType_Standalone);
    rig.editor->setVisible (true);
    rig.editor->addToDesktop (0);
    rig.editor->openSupportPage ({});
    // A sub-page of the Settings dialog.
    auto* panel = rig.editor->getShownSettingsPanel();
    ASSERT_NE (panel, nullptr);
    auto* page = dynamic_cast<SupportReportPage*> (panel->getSubPage());
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (panel->getSubPageTitle(), "Report a problem to support");

    page->clickArea (0, 0); // the kind of problem
    const auto report = page->reportText();
    ASSERT_TRUE (report.contains ("MirelStudio.SupportReport.v2")) << report;
    page->copyData();
    // xclip asks this process for the selection: the message loop runs while it waits.
    auto future = std::async (std::launch::async, [] { return readClipboardWithXclip(); });
    // A wait of 0 ms only asks whether the thread is done. A blocking wait would stop the loop
    // that has to answer xclip.
    ASSERT_TRUE (mireltest::pumpUntil (
        [&] { return future.wait_for (std::chrono::milliseconds (0)) == std::future_status::ready; }, 15000));
    const auto read = future.get();
    juce::var copied, built;
    ASSERT_TRUE (juce::JSON::parse (read, copied).wasOk()) << read;
    ASSERT_TRUE (juce::JSON::parse (report, built).wasOk());
    EXPECT_EQ (copied["schema"].toString(), "MirelStudio.SupportReport.v2");
    // Single parts are compared, not the whole texts, since a value such as createdAt depends on
    // the moment a report is built.
    EXPECT_EQ (copied["user"]["category"].toString(), built["user"]["category"].toString());
    EXPECT_EQ (juce::JSON::toString (copied["params"]), juce::JSON::toString (built["params"]));
    EXPECT_EQ (copied["meta"]["format"].toString(), "Standalone");
}
