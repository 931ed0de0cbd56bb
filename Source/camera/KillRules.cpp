#include "camera/KillRules.h"

#include <cstring>

namespace mrcam
{
namespace
{
// Dotted numbers ("1.13.0"); empty when the text is anything else.
juce::Array<int> parseVersion (const juce::String& text)
{
    juce::Array<int> parts;
    const auto t = text.trim();
    if (t.isEmpty() || ! t.containsOnly ("0123456789.") || t.startsWithChar ('.') || t.endsWithChar ('.')
        || t.contains (".."))
        return {};
    for (const auto& p : juce::StringArray::fromTokens (t, ".", {}))
    {
        if (p.length() > 9)
            return {};
        parts.add (p.getIntValue());
    }
    return parts;
}

// -1, 0 or 1; missing trailing parts count as 0.
int compareVersions (const juce::Array<int>& a, const juce::Array<int>& b)
{
    for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
    {
        const int x = i < a.size() ? a[i] : 0;
        const int y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool versionTermMatches (const juce::String& rest, const juce::String& programVersion)
{
    static const char* const operators[] = { "<=", ">=", "<", ">", "=" };
    for (const char* op : operators)
    {
        if (! rest.startsWith (op))
            continue;
        const auto wanted = parseVersion (rest.substring ((int) std::strlen (op)));
        const auto running = parseVersion (programVersion);
        if (wanted.isEmpty() || running.isEmpty())
            return false;
        const int c = compareVersions (running, wanted);
        switch (op[0])
        {
            case '<': return op[1] == '=' ? c <= 0 : c < 0;
            case '>': return op[1] == '=' ? c >= 0 : c > 0;
            default: return c == 0;
        }
    }
    return false;
}

bool partMatches (const juce::String& value, const juce::String& subject)
{
    const auto v = value.trim();
    return v.isNotEmpty() && subject.containsIgnoreCase (v);
}

bool termMatches (const juce::String& term, const juce::String& programVersion, const juce::String& gpuDescription,
                  const juce::String& osName)
{
    if (term == "*")
        return true;
    if (term.startsWithIgnoreCase ("os:"))
        return partMatches (term.substring (3), osName);
    if (term.startsWithIgnoreCase ("gpu:"))
        return partMatches (term.substring (4), gpuDescription);
    if (term.startsWithIgnoreCase ("ver"))
        return versionTermMatches (term.substring (3).trimStart(), programVersion);
    return false;
}
} // namespace

bool killRuleMatches (const juce::String& rulesText, const juce::String& programVersion,
                      const juce::String& gpuDescription)
{
    const auto osName = juce::SystemStats::getOperatingSystemName();
    const auto rules = juce::StringArray::fromTokens (rulesText.replaceCharacter ('\n', ';'), ";", {});
    for (const auto& rule : rules)
    {
        int terms = 0;
        bool all = true;
        for (const auto& raw : juce::StringArray::fromTokens (rule, ",", {}))
        {
            const auto term = raw.trim();
            if (term.isEmpty())
                continue;
            ++terms;
            if (! termMatches (term, programVersion, gpuDescription, osName))
            {
                all = false;
                break;
            }
        }
        // A rule of nothing but separators names no computer.
        if (terms > 0 && all)
            return true;
    }
    return false;
}
} // namespace mrcam
