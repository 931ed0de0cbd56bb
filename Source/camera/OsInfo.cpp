/*
 * Builds an OsInfo from uname's strings and the os-release text, and formats it as one line.
 * Reading the machine (ofThisComputer) is kept apart from interpreting it (query with Sources), so
 * the parsing also runs on strings and files the caller supplies. Missing input does not fail: it
 * leaves zeros, empty text or the name "Linux".
 */
#include "camera/OsInfo.h"

#include <sys/utsname.h>

namespace mrcam::lx
{
namespace
{
// os-release is a few hundred bytes; a larger file is not one.
constexpr juce::int64 maxOsReleaseBytes = 64 * 1024;

// A shell-style value: double quotes with \" \\ \$ \` escapes, single quotes as they are, or bare.
juce::String unquoted (const juce::String& raw)
{
    const auto value = raw.trim();
    if (value.length() >= 2 && value.startsWithChar ('\'') && value.endsWithChar ('\''))
        return value.substring (1, value.length() - 1);
    if (! (value.length() >= 2 && value.startsWithChar ('"') && value.endsWithChar ('"')))
        return value;
    juce::String out;
    const auto inner = value.substring (1, value.length() - 1);
    for (int i = 0; i < inner.length(); ++i)
    {
        // A backslash is dropped only before one of the four escapable characters, so \$ gives $
        // while \n keeps both its characters.
        if (inner[i] == '\\' && i + 1 < inner.length() && juce::String ("\"\\$`").containsChar (inner[i + 1]))
            ++i;
        out += juce::String::charToString (inner[i]);
    }
    return out;
}

// The PRETTY_NAME of the first of the files that can be read; "Linux" without one.
juce::String prettyName (const OsInfo::Sources& sources)
{
    for (const auto& file : { sources.osRelease, sources.fallbackOsRelease })
    {
        if (! file.existsAsFile() || file.getSize() > maxOsReleaseBytes)
            continue;
        juce::StringArray lines;
        lines.addLines (file.loadFileAsString());
        for (const auto& line : lines)
        {
            const auto trimmed = line.trimStart();
            if (trimmed.startsWith ("PRETTY_NAME="))
                if (const auto name = unquoted (trimmed.fromFirstOccurrenceOf ("=", false, false)); name.isNotEmpty())
                    return name;
        }
        // Only the first usable file counts: once it has been read without a non-empty name, the
        // second is not consulted.
        break;
    }
    return "Linux";
}

// The number at the start of text, 0 without one. Nine digits at most keep the value within an
// int.
std::uint32_t leadingNumber (const juce::String& text)
{
    const auto digits = text.initialSectionContainingOnly ("0123456789").substring (0, 9);
    return (std::uint32_t) digits.getIntValue();
}
} // namespace

bool isX64MachineName (const juce::String& machine)
{
    return machine == "x86_64";
}

bool isArm64MachineName (const juce::String& machine)
{
    return machine == "aarch64" || machine == "arm64";
}

OsInfo::Sources OsInfo::Sources::ofThisComputer()
{
    Sources sources;
    struct utsname names {};
    // If uname fails, both strings stay empty, so the version reads 0.0 and neither architecture
    // flag is set.
    if (::uname (&names) == 0)
    {
        sources.release = names.release;
        sources.machine = names.machine;
    }
    return sources;
}

OsInfo OsInfo::query()
{
    return query (Sources::ofThisComputer());
}

OsInfo OsInfo::query (const Sources& sources)
{
    OsInfo info;
    info.kernelRelease = sources.release;
    info.major = leadingNumber (sources.release);
    // "6.1.0-18-amd64" leaves "1.0-18-amd64" after the first dot, which gives minor 1; a release
    // without a dot gives 0.
    info.minor = leadingNumber (sources.release.fromFirstOccurrenceOf (".", false, false));
    info.build = 0;
    info.displayVersion = prettyName (sources);
    info.isArm64 = isArm64MachineName (sources.machine);
    info.isX64 = isX64MachineName (sources.machine);
    return info;
}

juce::String OsInfo::describe() const
{
    return displayVersion + " (kernel " + kernelRelease + (isArm64 ? ", ARM64)" : isX64 ? ", x64)" : ")");
}
} // namespace mrcam::lx
