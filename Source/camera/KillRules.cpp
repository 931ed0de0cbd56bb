/*
 * Decides whether a rules text applies to this computer and program version. killRuleMatches
 * splits the text into rules and terms, killRuleTermMatches sorts a term by its prefix, and
 * version terms end in compareVersions. Whatever cannot be understood counts as no match, so a
 * mistyped term disables its own rule and leaves the others working.
 */
#include "camera/KillRules.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace mrcam
{
namespace
{
// Each piece between dots as the number its leading digits make, saturating.
std::vector<std::uint64_t> versionPieces (const juce::String& version)
{
    // Starts with one piece, so an empty text reads as version 0.
    std::vector<std::uint64_t> pieces (1, 0);
    bool inDigits = true;
    const auto text = version.trim();
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '.')
        {
            pieces.push_back (0);
            inDigits = true;
        }
        else if (inDigits && c >= '0' && c <= '9')
        {
            constexpr auto most = std::numeric_limits<std::uint64_t>::max();
            auto& piece = pieces.back();
            const auto digit = (std::uint64_t) (c - '0');
            // Tests before multiplying, so the arithmetic cannot wrap around. A piece that has
            // reached the maximum stays there for further digits.
            piece = piece > (most - digit) / 10 ? most : piece * 10 + digit;
        }
        else
        {
            // Digits after another character are ignored until the next dot: "1.12b3" gives 1 and
            // 12.
            inDigits = false;
        }
    }
    return pieces;
}

bool versionTermMatches (const juce::String& rest, const juce::String& programVersion)
{
    // The two-character operators come first; otherwise "<=1.2" would be taken as "<" with the
    // version "=1.2" and be refused.
    static const char* const operators[] = { "<=", ">=", "<", ">", "=" };
    for (const char* op : operators)
    {
        if (! rest.startsWith (op))
            continue;
        const auto wanted = rest.substring ((int) std::strlen (op)).trim();
        // An unknown program version matches no version term, not even "<", where it would
        // otherwise count as 0.
        if (wanted.isEmpty() || ! wanted.containsOnly ("0123456789.") || programVersion.trim().isEmpty())
            return false;
        const int c = compareVersions (programVersion, wanted);
        switch (op[0])
        {
            case '<': return op[1] == '=' ? c <= 0 : c < 0;
            case '>': return op[1] == '=' ? c >= 0 : c > 0;
            default: return c == 0;
        }
    }
    return false;
}
} // namespace

int compareVersions (const juce::String& a, const juce::String& b)
{
    const auto x = versionPieces (a), y = versionPieces (b);
    // Pieces compare as numbers from the left, so "1.2" is lower than "1.10".
    for (size_t i = 0; i < std::max (x.size(), y.size()); ++i)
    {
        const auto p = i < x.size() ? x[i] : 0, q = i < y.size() ? y[i] : 0;
        if (p != q)
            return p < q ? -1 : 1;
    }
    return 0;
}

bool killRuleTermMatches (const juce::String& rawTerm, const juce::String& programVersion,
                          const juce::String& gpuDescription)
{
    const auto term = rawTerm.trim();
    if (term == "*")
        return true;
    if (term.startsWithIgnoreCase ("os:"))
        return term.substring (3).trim().toLowerCase() == "linux";
    if (term.startsWithIgnoreCase ("gpu:"))
    {
        const auto part = term.substring (4).trim();
        // An empty part would be found in every description, so "gpu:" alone is refused.
        return part.isNotEmpty() && gpuDescription.containsIgnoreCase (part);
    }
    // The prefix has no colon, so "version<2" arrives as "sion<2", begins with no operator and
    // matches nothing.
    if (term.startsWithIgnoreCase ("ver"))
        return versionTermMatches (term.substring (3).trim(), programVersion);
    return false;
}

bool killRuleMatches (const juce::String& rulesText, const juce::String& programVersion,
                      const juce::String& gpuDescription)
{
    // A Windows line end becomes ";;", and the empty rule between the two has no terms and is
    // passed over.
    const auto rules = juce::StringArray::fromTokens (rulesText.replaceCharacters ("\r\n", ";;"), ";", {});
    for (const auto& rule : rules)
    {
        int terms = 0;
        bool all = true;
        for (const auto& raw : juce::StringArray::fromTokens (rule, ",", {}))
        {
            const auto term = raw.trim();
            // Stray commas are harmless: "os:linux,,ver<2" has two terms.
            if (term.isEmpty())
                continue;
            ++terms;
            if (! killRuleTermMatches (term, programVersion, gpuDescription))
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
