/*
 * Checks relative paths in two stages: isSafeRelativePath and safeChildFile judge the text alone
 * and work for files that do not exist yet, while isInsideFolder resolves links on disk and needs
 * an existing file.
 */
#include "platform/SafePaths.h"
#include "platform/Files.h"

#include <climits>
#include <cstdlib>

namespace mirel::platform
{
namespace
{
bool isControlCharacter (juce::juce_wchar c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

bool isSafePart (const juce::String& part)
{
    if (part.isEmpty() || part == "." || part == ".." || part.startsWithChar ('~'))
        return false;
    for (auto c : part)
        if (c == '\\' || c == ':' || isControlCharacter (c))
            return false;
    return true;
}
} // namespace

bool isSafeRelativePath (const juce::String& relative)
{
    if (relative.isEmpty() || relative.startsWithChar ('/') || relative.endsWithChar ('/') || relative.contains ("//"))
        return false;
    juce::StringArray parts;
    parts.addTokens (relative, "/", {});
    // Each part is judged alone, so "takes/../a.wav" is refused for its ".." even though it would
    // stay inside the folder.
    for (const auto& part : parts)
        if (! isSafePart (part))
            return false;
    return true;
}

juce::File safeChildFile (const juce::File& folder, const juce::String& relative)
{
    if (folder == juce::File() || ! isSafeRelativePath (relative))
        return {};
    return juce::File (juce::File::addTrailingSeparator (folder.getFullPathName()) + relative);
}

juce::File realPathOf (const juce::File& file)
{
    char buffer[PATH_MAX];
    if (file == juce::File() || ::realpath (file.getFullPathName().toRawUTF8(), buffer) == nullptr)
        return {};
    return juce::File (juce::String::fromUTF8 (buffer));
}

bool isInsideFolder (const juce::File& file, const juce::File& folder)
{
    const auto real = realPathOf (file);
    const auto root = realPathOf (folder);
    // Both sides are resolved before comparing, so a link inside the folder that leads outside it
    // does not pass.
    return real != juce::File() && root != juce::File() && isRegularFile (real) && real.isAChildOf (root);
}
} // namespace mirel::platform
