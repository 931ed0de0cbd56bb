/*
 * Fills in the capability fields that depend on the machine, and reads a feature level and a
 * driver version out of the GL version text. Text that does not have the expected form gives 0 or
 * an empty string.
 */
#include "camera/GpuCaps.h"

#include "camera/OsInfo.h"

namespace mrcam
{
void fillPlatformGpuCaps (GpuCaps& caps)
{
    caps.isWindows = false;
    caps.newCameraKind = false;
    caps.spareFlag = false;
    caps.osBuild = 0;
    const auto machine = lx::OsInfo::Sources::ofThisComputer().machine;
    caps.isX64 = lx::isX64MachineName (machine);
    caps.isArm64 = lx::isArm64MachineName (machine);
}

std::int32_t glFeatureLevel (const juce::String& glVersion)
{
    const auto text = glVersion.trimStart();
    const auto major = text.initialSectionContainingOnly ("0123456789");
    if (major.isEmpty() || major.length() > 2 || text[major.length()] != '.')
        return 0;
    const auto minor = text.substring (major.length() + 1).initialSectionContainingOnly ("0123456789");
    if (minor.isEmpty() || minor.length() > 2)
        return 0;
    const int m = major.getIntValue(), n = minor.getIntValue();
    if (m > 15 || n > 15)
        return 0;
    // Each part takes one hex digit, hence the limit of 15: "4.3.0" gives 0x4000 | 0x300 = 0x4300.
    return (m << 12) | (n << 8);
}

juce::String glDriverVersion (const juce::String& glVersion)
{
    const auto text = glVersion.trimEnd();
    int start = text.length();
    // Walks back over digits and dots: "4.3 Core 23.1" stops at the space and yields 23.1, while
    // "4.3 Core 23.1-2" stops at the hyphen and yields nothing.
    while (start > 0 && juce::String ("0123456789.").containsChar (text[start - 1]))
        --start;
    // A number of its own after the rest ("4.3" alone is the GL version, not a driver's).
    if (start == 0 || ! juce::CharacterFunctions::isWhitespace (text[start - 1]))
        return {};
    const auto number = text.substring (start).trimCharactersAtEnd (".");
    return juce::CharacterFunctions::isDigit (number[0]) ? number : juce::String();
}
} // namespace mrcam
