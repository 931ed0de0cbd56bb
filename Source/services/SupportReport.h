#pragma once

#include <juce_core/juce_core.h>
#include <vector>

// The support report document "MirelStudio.SupportReport.v2": its form choices, how it is built
// from the blocks the main window gathers, scrubbed of private data and cut to size.
namespace support
{
struct Choice
{
    juce::String id, label; // label untranslated
};

const std::vector<Choice>& problemKinds();
const std::vector<Choice>& whereHeard();

struct UserInput
{
    juce::String category;
    juce::StringArray heardWhere;
    juce::String description;
};

// Each block is a JSON value; only objects enter the report ("meta" always does).
struct ReportParts
{
    juce::var meta, audioDevice, audioHealth, music, headphones, mixOut, latency, balance, calibration, preset,
        params, feedback, platform, monitor, lastTake, sample;
};

constexpr const char* reportSchema = "MirelStudio.SupportReport.v2";
constexpr int maxDescriptionLength = 2000;
constexpr int maxReportBytes = 65536;

juce::var buildReport (const UserInput& input, const ReportParts& parts);

// Removes private members at any depth, and in texts puts "~" for the home folder (any letter
// case), "[user]" for the user name (the home folder's last part unless given) and "XX" pairs for
// hardware addresses (as in Bluetooth device names).
void scrubPrivateFields (juce::var& value, const juce::String& homePath, const juce::String& userName = {});

// Cuts every array held by a member named key to limit elements (its last ones when keepLast).
// Returns how many elements were removed.
int trimArrays (juce::var& document, const juce::Identifier& key, int limit, bool keepLast);

// The report as one-line JSON, trimmed towards maxReportBytes of UTF-8 (see the order in the
// source). May remove blocks from the report; the result may still be over the limit.
juce::String serialiseReport (juce::var& report);

// The "platform" block on this system: "plugin" (when given as an object) first, then "win" with
// the processor's facts and the three Windows members (empty texts; loopback support as given),
// then "linux" with /etc/os-release, uname, the sound server and the time since boot.
juce::var linuxPlatformFacts (const juce::var& pluginFacts, const juce::var& winFacts,
                              bool processLoopbackSupported, const juce::String& soundServerName);

// "/etc/os-release" (or the given file) as an object of its keys; quotes removed.
juce::var readOsRelease (const juce::File& file = juce::File ("/etc/os-release"));
} // namespace support
