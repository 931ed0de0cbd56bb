// The support report: its member order, scrubbing of private data, trimming and the size limit.
#include "services/JsonWriter.h"
#include "services/SupportReport.h"

#include <gtest/gtest.h>

namespace
{
// Reports a parse failure together with the text, so a slip in the test data is not taken for an
// empty value.
juce::var json (const juce::String& text)
{
    juce::var v;
    EXPECT_TRUE (juce::JSON::parse (text, v).wasOk()) << text;
    return v;
}

// The same layout that serialiseReport returns, so the tests can compare its text with a report
// written here.
juce::String oneLine (const juce::var& v) { return writeJson (v, JsonLayout::oneLine); }

// Entries are numbered from 0: prefix "in " gives "in 0", "in 1" and so on. With a prefix of 1000
// characters each entry takes about 1 kB.
juce::var listOf (int count, const juce::String& prefix)
{
    juce::Array<juce::var> list;
    for (int i = 0; i < count; ++i)
        list.add (prefix + juce::String (i));
    return list;
}
} // namespace

TEST (SupportReport, MemberOrderMatchesTheGoldenText)
{
    support::ReportParts parts;
    parts.meta = json (R"({"schema": "MirelStudio.SupportReport.v2", "appVersion": "1.13.0"})");
    // Supplied out of order, and with blocks that are not objects.
    parts.sample = json (R"({"seconds": 1.5})");
    parts.lastTake = json (R"({"folder": "Take 1"})");
    parts.platform = json (R"({"win": {}})");
    parts.feedback = json (R"({"fixedNotches": 0})");
    parts.params = json (R"({"GAIN": 0.5})");
    parts.preset = json (R"({"studio": "Live Stream"})");
    parts.calibration = "not an object";
    parts.balance = json (R"({"valid": false})");
    parts.latency = 12;
    parts.mixOut = json (R"({"device": ""})");
    parts.headphones = json (R"({"path": "finalMix"})");
    parts.music = json (R"({"state": "ok"})");
    parts.audioHealth = json (R"({"blocks": 10})");
    parts.audioDevice = json (R"({"driver": "JACK"})");
    parts.monitor = json (R"({"events": [{"at": "x", "kind": "start", "detail": ""}], "xrunsPerMinute": [0, 1]})");

    // The description is trimmed at both ends and arrives in the report as "pops".
    support::UserInput input { "audio_glitch", { "headphones", "stream" }, "  pops  \n" };
    // The schema stands at the top level as well as inside meta. calibration and latency were
    // supplied as a text and a number, not as objects, and are left out. The monitor is split up:
    // its xrunsPerMinute joins audioHealth, and its events become the last member.
    const auto golden =
        R"({"schema": "MirelStudio.SupportReport.v2", "meta": {"schema": "MirelStudio.SupportReport.v2", "appVersion": "1.13.0"}, )"
        R"("user": {"category": "audio_glitch", "heardWhere": ["headphones", "stream"], "description": "pops"}, )"
        R"("audioDevice": {"driver": "JACK"}, "audioHealth": {"blocks": 10, "xrunsPerMinute": [0, 1]}, "music": {"state": "ok"}, )"
        R"("headphones": {"path": "finalMix"}, "mixOut": {"device": ""}, "balance": {"valid": false}, )"
        R"("preset": {"studio": "Live Stream"}, "params": {"GAIN": 0.5}, "feedback": {"fixedNotches": 0}, )"
        R"("platform": {"win": {}}, "lastTake": {"folder": "Take 1"}, "sample": {"seconds": 1.5}, )"
        R"("events": [{"at": "x", "kind": "start", "detail": ""}]})";
    auto report = support::buildReport (input, parts);
    EXPECT_EQ (support::serialiseReport (report), juce::String (golden));

    // The supplied blocks are copied, not shared.
    support::scrubPrivateFields (report, "/home/x");
    // The report's own audioHealth has gained xrunsPerMinute; the supplied one must still be
    // without it.
    EXPECT_EQ (oneLine (parts.audioHealth), R"({"blocks": 10})");
}

TEST (SupportReport, BuildingEdgeCases)
{
    support::ReportParts parts;
    // A description of nothing but spaces becomes empty. Blocks that were not supplied are left
    // out, except meta and user, which appear with empty contents, and the schema, which does not
    // depend on meta.
    auto report = support::buildReport ({ "", {}, "     " }, parts);
    EXPECT_EQ (oneLine (report), R"({"schema": "MirelStudio.SupportReport.v2", "meta": {}, )"
                                 R"("user": {"category": "", "heardWhere": [], "description": ""}})");

    parts.audioHealth = json (R"({"blocks": 1})");
    // A monitor object without the two known members still yields both, as empty arrays. With no
    // monitor at all, as further below, neither is added.
    parts.monitor = json (R"({"other": 1})");
    report = support::buildReport ({ "x", {}, juce::String::repeatedString ("a", 2500) }, parts);
    EXPECT_EQ (report["user"]["description"].toString().length(), 2000);
    EXPECT_EQ (oneLine (report["audioHealth"]), R"({"blocks": 1, "xrunsPerMinute": []})");
    EXPECT_EQ (oneLine (report["events"]), "[]");

    parts.monitor = juce::var();
    report = support::buildReport ({}, parts);
    EXPECT_FALSE (report.hasProperty ("events"));
    EXPECT_EQ (oneLine (report["audioHealth"]), R"({"blocks": 1})");
}

TEST (SupportReport, ScrubTable)
{
    struct Case
    {
        const char* name;
        const char* in;
        // The last part of this path also serves as the user name: for /home/anna, "user anna"
        // becomes "user [user]" while "annabelle" stays. A slash at the end makes no difference.
        const char* home;
        const char* out;
    };
    // A member is removed when its whole key matches, in any letter case, so Token goes but
    // upload_token stays. Hardware addresses are masked pair by pair and keep their separators. It
    // takes six pairs: 12:34:56 is left alone, and in the text with seven pairs the first six are
    // masked and _00 remains.
    const Case cases[] = {
        { "private keys at any depth, any case",
          R"({"Token": 1, "a": {"EMAIL": "x", "b": [{"password": "p", "keep": 1}]}, "upload_token": "t"})", "/home/anna",
          R"({"a": {"b": [{"keep": 1}]}, "upload_token": "t"})" },
        { "inside the last take's recording",
          R"({"lastTake": {"folder": "f", "recording": {"start": {"apiKey": "k", "Signature": "s", "sig": 1, "x": 2}}}})",
          "/home/anna", R"({"lastTake": {"folder": "f", "recording": {"start": {"x": 2}}}})" },
        { "home path with a file path, and in another letter case",
          R"({"p": "/home/anna/Music/song.mp3", "q": ["/HOME/Anna/x.wav", "see /home/anna"]})", "/home/anna/",
          R"({"p": "~/Music/song.mp3", "q": ["~/x.wav", "see ~"]})" },
        { "a 1-character home replaces nothing", R"({"p": "/a/b"})", "/", R"({"p": "/a/b"})" },
        { "the bare user name, as a word only",
          R"({"d": "Anna's AirPods", "e": "annabelle", "f": "user anna"})", "/home/anna",
          R"({"d": "[user]'s AirPods", "e": "annabelle", "f": "user [user]"})" },
        { "hardware addresses",
          R"({"o": "bluez_output.AA_BB_CC_DD_EE_FF.1", "i": "bluez_input.00:1a:7D:da:71:13", "n": "0A-1B-2C-3D-4E-5F", "long": "AA_BB_CC_DD_EE_FF_00", "no": "12:34:56"})",
          "/home/anna",
          R"({"o": "bluez_output.XX_XX_XX_XX_XX_XX.1", "i": "bluez_input.XX:XX:XX:XX:XX:XX", "n": "XX-XX-XX-XX-XX-XX", "long": "XX_XX_XX_XX_XX_XX_00", "no": "12:34:56"})" },
        { "keys are never rewritten", R"({"/home/anna": "v"})", "/home/anna", R"({"/home/anna": "v"})" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto value = json (c.in);
        // Scrubbing changes the value in place, so each case parses its own and compares that same
        // value afterwards.
        support::scrubPrivateFields (value, c.home);
        EXPECT_EQ (oneLine (value), juce::String (c.out));
    }
}

TEST (SupportReport, TrimmingDeviceListsAndEvents)
{
    support::ReportParts parts;
    parts.audioDevice = juce::var (new juce::DynamicObject());
    parts.audioDevice.getDynamicObject()->setProperty ("inputs", listOf (40, "in "));
    parts.audioDevice.getDynamicObject()->setProperty ("outputs", listOf (3, "out "));
    parts.monitor = juce::var (new juce::DynamicObject());
    auto report = support::buildReport ({}, parts);
    // Serialising also changes the report passed in: it shortens the lists and records that under
    // "trimmed". The checks therefore read the report and not the returned text.
    support::serialiseReport (report);
    // Device lists keep their first 32 entries, here "in 0" to "in 31", whereas the events below
    // lose their oldest ones.
    EXPECT_EQ (report["audioDevice"]["inputs"].size(), 32);
    EXPECT_EQ (report["audioDevice"]["inputs"][31].toString(), "in 31");
    EXPECT_EQ (oneLine (report["trimmed"]), R"(["deviceLists"])") << "even far below the limit";

    juce::Array<juce::var> events;
    // The details run from 0 to 59. Cutting 60 events to 50 drops 0 to 9, so the first one left is
    // 10.
    for (int i = 0; i < 60; ++i)
        events.add (json (R"({"kind": "device", "detail": ")" + juce::String (i) + "\"}"));
    parts.monitor.getDynamicObject()->setProperty ("events", events);
    // Without the device block the events are the only list over its limit, so "trimmed" names
    // nothing else.
    parts.audioDevice = juce::var();
    report = support::buildReport ({}, parts);
    support::serialiseReport (report);
    EXPECT_EQ (report["events"].size(), 50);
    EXPECT_EQ (report["events"][0]["detail"].toString(), "10") << "the last 50 are kept";
    EXPECT_EQ (oneLine (report["trimmed"]), R"(["events"])");

    auto doc = json (R"({"a": {"inputs": [1, 2, 3]}, "inputs": [4, 5, 6], "b": [{"inputs": [7, 8, 9]}]})");
    // The result counts the removed entries over all lists of that name at any depth: three lists
    // lose two entries each, which makes 6. With true as the last argument the end of each list is
    // kept.
    EXPECT_EQ (support::trimArrays (doc, "inputs", 1, true), 6);
    EXPECT_EQ (oneLine (doc), R"({"a": {"inputs": [3]}, "inputs": [6], "b": [{"inputs": [9]}]})");
}

TEST (SupportReport, OversizeOrder)
{
    const auto big = juce::String::repeatedString ("x", 1000);
    struct Case
    {
        const char* name;
        // takeKb and params count texts of about 1 kB. events and eventChars multiply: 60 events
        // of 2000 characters make 120 kB. devices applies to the inputs and the outputs alike, so
        // 64 means 128 names.
        int takeKb, params, events, eventChars, devices;
        // The names are in alphabetical order and not in the order of the cuts: the last case
        // lists deviceLists first, although the last take is the first to go.
        const char* trimmed;
        // Both flags describe the finished report, so keepsParams is also false where a case
        // supplies no parameters.
        bool keepsParams, keepsEvents;
    };
    // The sizes decide which cut is enough. 64 devices cut to 32 still leave 2 x 32 = 64 kB of
    // names, and 10 kB of parameters and 12 kB of events come on top; cut to 8 the total is about
    // 16 + 10 + 12 = 38 kB. Twenty events of 2000 characters take 40 kB and fit, but twenty of
    // 3500 would take 70 kB, so those go altogether.
    const Case cases[] = {
        { "the last take goes first", 70, 10, 10, 1200, 10, R"(["lastTake"])", true, true },
        { "then the device lists to 8", 0, 10, 10, 1200, 64, R"(["deviceLists"])", true, true },
        { "then the parameters", 0, 70, 10, 1200, 0, R"(["params"])", false, true },
        { "then the events to 20", 0, 0, 60, 2000, 0, R"(["events"])", false, true },
        { "then all the events", 0, 0, 60, 3500, 0, R"(["events"])", false, false },
        { "everything, still over the limit", 70, 70, 60, 3500, 64,
          R"(["deviceLists", "events", "lastTake", "params"])", false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        support::ReportParts parts;
        if (c.takeKb > 0)
        {
            auto* take = new juce::DynamicObject();
            take->setProperty ("notes", listOf (c.takeKb, big));
            parts.lastTake = juce::var (take);
        }
        if (c.params > 0)
        {
            auto* params = new juce::DynamicObject();
            for (int i = 0; i < c.params; ++i)
                params->setProperty ("P" + juce::String (i), big);
            parts.params = juce::var (params);
        }
        auto* device = new juce::DynamicObject();
        device->setProperty ("inputs", listOf (c.devices, big));
        device->setProperty ("outputs", listOf (c.devices, big));
        parts.audioDevice = juce::var (device);
        juce::Array<juce::var> events;
        for (int i = 0; i < c.events; ++i)
            events.add (json (R"({"detail": ")" + juce::String::repeatedString ("e", c.eventChars) + "\"}"));
        auto* monitor = new juce::DynamicObject();
        monitor->setProperty ("events", events);
        parts.monitor = juce::var (monitor);
        // True for the last case alone. Its meta block of 70000 characters is not among the parts
        // that get cut, so the text stays too long after every step.
        const bool neverFits = c.takeKb > 0 && c.params == 70;
        if (neverFits)
            parts.meta = json (R"({"note": ")" + juce::String::repeatedString ("m", 70000) + "\"}");

        auto report = support::buildReport ({ "other", {}, {} }, parts);
        const auto text = support::serialiseReport (report);
        EXPECT_EQ (oneLine (report["trimmed"]), juce::String (c.trimmed));
        EXPECT_EQ (report.hasProperty ("params"), c.keepsParams);
        EXPECT_EQ (report.hasProperty ("events"), c.keepsEvents);
        // The returned text has to match the report as it stands after the last cut, including its
        // "trimmed" member.
        EXPECT_EQ (text, oneLine (report));
        if (c.devices == 64 && ! neverFits)
        {
            EXPECT_EQ (report["audioDevice"]["inputs"].size(), 8);
        }
        if (c.keepsEvents && c.eventChars == 2000)
        {
            EXPECT_EQ (report["events"].size(), 20);
        }
        if (neverFits)
            EXPECT_GT (text.getNumBytesAsUTF8(), (size_t) support::maxReportBytes) << "returned over the limit";
        else
            EXPECT_LE (text.getNumBytesAsUTF8(), (size_t) support::maxReportBytes);
    }
}

TEST (SupportReport, TheLimitCountsUtf8)
{
    // 2000 Vietnamese letters take 6 kB of UTF-8 but 12 kB as \uXXXX escapes.
    const auto word = juce::String (juce::CharPointer_UTF8 ("ếệ"));
    // Two letters repeated 1000 times make 2000, exactly the length at which descriptions are cut,
    // so the text survives whole.
    const auto description = juce::String::repeatedString (word, 1000);
    support::ReportParts parts;
    auto* params = new juce::DynamicObject();
    // 56 kB of parameters and 6 kB of description make about 62 kB. Counted as escapes the
    // description would take 12 kB, and the total of about 68 kB would cost the report its
    // parameters.
    for (int i = 0; i < 56; ++i)
        params->setProperty ("P" + juce::String (i), juce::String::repeatedString ("x", 1000));
    parts.params = juce::var (params);
    auto report = support::buildReport ({ "other", {}, description }, parts);
    const auto text = support::serialiseReport (report);
    EXPECT_TRUE (report.hasProperty ("params")) << "fits when counted as UTF-8";
    EXPECT_TRUE (text.contains (description));
    EXPECT_GT (juce::JSON::toString (report, true).length(), support::maxReportBytes) << "JUCE's escapes would not fit";
    EXPECT_LE (text.getNumBytesAsUTF8(), (size_t) support::maxReportBytes);
}

TEST (SupportReport, ChoicesAndPlatformFacts)
{
    ASSERT_EQ (support::problemKinds().size(), 6u);
    EXPECT_EQ (support::problemKinds()[0].id, "audio_glitch");
    EXPECT_EQ (support::whereHeard()[2].id, "recording");

    const auto facts = support::linuxPlatformFacts (json (R"({"host": "Ardour"})"),
                                                    json (R"({"processLoopbackBuilt": true, "dawMusicCable": ""})"), true,
                                                    "pulseaudio 16.1");
    // The supplied members come first with their values unchanged, followed by those the function
    // adds.
    EXPECT_EQ (oneLine (facts["win"]), R"({"processLoopbackBuilt": true, "dawMusicCable": "", "windowsBuild": "", )"
                                       R"("processLoopbackSupported": true, "displayVersion": ""})");
    const auto& keys = facts.getDynamicObject()->getProperties();
    // Joining the three names checks in one comparison that the blocks exist and in which order
    // they stand.
    EXPECT_EQ (keys.getName (0).toString() + keys.getName (1).toString() + keys.getName (2).toString(), "pluginwinlinux");
    EXPECT_EQ (facts["linux"]["uname"]["sysname"].toString(), "Linux");
    // nodename is the machine's own name on the network, which can identify its owner, so uname is
    // passed on without it.
    EXPECT_FALSE (facts["linux"]["uname"].hasProperty ("nodename"));
    EXPECT_EQ (facts["linux"]["soundServer"].toString(), "pulseaudio 16.1");
    EXPECT_GT ((juce::int64) facts["linux"]["uptimeSec"], 0);

    const auto release = juce::File::createTempFile ("os-release");
    // Two of the five lines count. The comment, the line without an equals sign and the lower-case
    // key are skipped, and double or single quotes around a value are taken off.
    release.replaceWithText ("# c\nNAME=\"Debian GNU/Linux\"\nVERSION_ID='12'\nbad line\nlower=x\n");
    EXPECT_EQ (oneLine (support::readOsRelease (release)), R"({"NAME": "Debian GNU/Linux", "VERSION_ID": "12"})");
    release.deleteFile();
}
