/*
 * Holds the rules the update code applies to versions, release notes, checksums and download
 * addresses, and fills in the built-in service addresses. The functions keep no state; each result
 * follows from the arguments, with the permitted hosts passed in as UpdateEndpoints. The address
 * checks build on one another: isTrustedDownloadUrl relies on isGitHubAssetApiUrl and
 * isStrictVersion, and installerSourceList filters a manifest's list through it. The trust and
 * checksum tests ignore surrounding blanks, so a caller that goes on to use the text has to trim
 * it.
 */
#include "services/UpdateRules.h"
#include "services/ServiceAddress.h"

UpdateEndpoints UpdateEndpoints::builtIn()
{
    UpdateEndpoints e;
    e.serviceBaseUrl = defaultApiBaseUrl;
    e.repositoryOwner = "mirel-studio";
    e.repositoryName = "mirel-studio";
    e.repositoryWebUrl = "https://github.com/" + e.repositoryOwner + "/" + e.repositoryName;
    e.githubApiBaseUrl = "https://api.github.com";
    e.mirrorBaseUrl = "https://download.mirel.studio";
    return e;
}

juce::String UpdateEndpoints::latestReleaseApiUrl() const
{
    return githubApiBaseUrl + "/repos/" + repositoryOwner + "/" + repositoryName + "/releases/latest";
}

juce::String UpdateEndpoints::assetApiPrefix() const
{
    return (githubApiBaseUrl + "/repos/" + repositoryOwner + "/" + repositoryName + "/releases/assets/").toLowerCase();
}

juce::String normalizeVersion (const juce::String& text)
{
    auto t = text.trim();
    if (t.startsWithChar ('v') || t.startsWithChar ('V'))
        t = t.substring (1).trim();
    return t;
}

std::array<juce::int64, 3> versionTriple (const juce::String& text)
{
    const auto t = normalizeVersion (text);
    if (t.isEmpty())
        return { 1, 0, 0 };
    std::array<juce::int64, 3> parts { 0, 0, 0 };
    int piece = 0;
    bool inDigits = true;
    // Digits after a letter are ignored until the next separator, and reading stops after three
    // pieces: "2.10.3-beta4" gives 2, 10, 3 and "1.5rc2" gives 1, 5, 0. The cap keeps a long run
    // of digits from overflowing.
    for (auto p = t.getCharPointer(); ! p.isEmpty() && piece < 3; ++p)
    {
        const auto c = *p;
        if (c == '.' || c == '-' || c == '_')
        {
            ++piece;
            inDigits = true;
            continue;
        }
        if (inDigits && c >= '0' && c <= '9')
            parts[(size_t) piece] = juce::jmin<juce::int64> (parts[(size_t) piece] * 10 + (c - '0'), 999999999);
        else
            inDigits = false;
    }
    return parts;
}

// Compares numbers, not text, so 1.10.0 is newer than 1.9.0. A suffix after the third piece does
// not count: "1.2.0-beta" equals "1.2.0".
int compareReleaseVersions (const juce::String& a, const juce::String& b)
{
    const auto x = versionTriple (a), y = versionTriple (b);
    return x < y ? -1 : (y < x ? 1 : 0);
}

bool isStrictVersion (const juce::String& text)
{
    juce::StringArray pieces;
    pieces.addTokens (normalizeVersion (text), ".", {});
    if (pieces.size() != 3)
        return false;
    for (auto& p : pieces)
        if (p.isEmpty() || p.length() > 4 || ! p.containsOnly ("0123456789"))
            return false;
    return true;
}

juce::String unescapeNotes (const juce::String& text)
{
    // The pair goes first; replacing the single codes before it would turn one line break into
    // two.
    return text.replace ("\\r\\n", "\n")
        .replace ("\\n", "\n")
        .replace ("\\r", "\n")
        .replace ("\\t", " ")
        .replace ("\r\n", "\n")
        .replace ("\r", "\n");
}

juce::String cleanNoteLine (const juce::String& line)
{
    auto t = line.replace (juce::CharPointer_UTF8 ("\xe2\x80\xa2"), "-")
                 .replace (juce::CharPointer_UTF8 ("\xe2\x80\x94"), "-")
                 .replace (juce::CharPointer_UTF8 ("\xe2\x80\x93"), "-")
                 .replace (juce::CharPointer_UTF8 ("\xe2\x9e\x9c"), "->")
                 .replace (juce::CharPointer_UTF8 ("\xe2\x86\x92"), "->")
                 .trim();
    // Symbols mapped to "-" above are stripped here too when they lead the line: "# - Fixed" ends
    // as "Fixed".
    while (t.isNotEmpty() && juce::String ("-*# ").containsChar (t[0]))
        t = t.substring (1).trimStart();
    return t.replace ("**", "").replace ("__", "").replace ("`", "").trim();
}

bool isGitHubAssetApiUrl (const juce::String& url, const UpdateEndpoints& endpoints)
{
    const auto l = url.trim().toLowerCase();
    const auto prefix = endpoints.assetApiPrefix();
    if (! l.startsWith (prefix))
        return false;
    const auto rest = l.substring (prefix.length());
    return rest.length() >= 1 && rest.length() <= 15 && rest.containsOnly ("0123456789");
}

bool isTrustedDownloadUrl (const juce::String& url, const UpdateEndpoints& endpoints)
{
    const auto trimmed = url.trim();
    const auto l = trimmed.toLowerCase();
    // Comes before the prefix tests, since an address can begin correctly and still lead elsewhere
    // through ".." or an encoded character.
    if (l.contains ("..") || l.containsAnyOf ("\\@% \t\r\n"))
        return false;
    const auto p = l.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);

    if (p.startsWith (endpoints.repositoryWebUrl.toLowerCase() + "/releases/"))
        return true;
    if (isGitHubAssetApiUrl (trimmed, endpoints))
        return true;

    const auto mirrorPrefix = endpoints.mirrorBaseUrl.toLowerCase() + "/download/";
    // The mirror takes no query or fragment and just one folder level, named by a strict version:
    // "v1.4.0" passes, "v1.4" does not. The name is read from the text before lower-casing because
    // its check depends on case.
    if (! l.startsWith (mirrorPrefix) || l != p)
        return false;
    const auto rest = trimmed.substring (mirrorPrefix.length());
    const int slash = rest.indexOfChar ('/');
    if (slash < 0)
        return false;
    const auto folder = rest.substring (0, slash);
    const auto name = rest.substring (slash + 1);
    return folder.startsWithChar ('v') && isStrictVersion (folder) && name.startsWith ("Mirel-Studio-")
           && name.length() <= 120
           && name.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.-");
}

bool isSha256Hex (const juce::String& text)
{
    const auto t = text.trim();
    return t.length() == 64 && t.containsOnly ("0123456789abcdefABCDEF");
}

juce::StringArray installerSourceList (const juce::var& member, const juce::String& primary,
                                       const UpdateEndpoints& endpoints)
{
    juce::StringArray list;
    if (primary.isEmpty())
        return list;
    if (const auto* items = member.getArray())
        for (const auto& item : *items)
        {
            // Six limits the entries taken from the manifest; the primary address may come as a
            // seventh. It is added without a check here, while startDownload tests each entry.
            if (list.size() >= 6)
                break;
            const auto address = item.toString().trim();
            if (isTrustedDownloadUrl (address, endpoints) && ! list.contains (address))
                list.add (address);
        }
    if (! list.contains (primary))
        list.add (primary);
    return list;
}

bool hasInstallerExtension (const juce::String& urlOrName)
{
    return urlOrName.upToFirstOccurrenceOf ("?", false, false).endsWithIgnoreCase (".deb");
}
