#pragma once

// Reading and checking the translation file "vi.txt" and the texts the sources pass for translation.
// Shared by the translation checker and the language tests.

#include <juce_core/juce_core.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <vector>

namespace transcheck
{
enum class Fault
{
    badShape,            // header, comment or entry line not in the file's format
    duplicateKey,
    notNfc,              // combining marks or characters that NFC replaces
    placeholderMismatch, // %name% / %1 tokens differ between English and translation
    missingEntry,        // a text passed for translation has no entry
    builtBeforeTranslation, // a literal that is only part of what is passed for translation
    missingGlyph,        // a character that an embedded font cannot draw
    termChanged,         // a term that stays English is missing from the translation
    notGlossarySpelling, // a word spelled otherwise than the file's glossary
    staleEntry,          // an entry that nothing passes for translation any more
    unreadableFile       // a listed file that is missing or has no texts
};

struct Problem
{
    Fault fault;
    int line = 0;        // line in the translation file, 0 for a source text
    juce::String text;   // what is wrong, for the report
};

struct Entry
{
    juce::String key, value;
    int line = 0;
    juce::String section;   // title of the "# == " heading above the entry
};

// Entries under this heading are texts of the embedded data files.
inline const juce::String dataFilesSection = "From data files";

// A glossary line: "#   english   chosen form (not other form, other form)".
struct GlossaryWord
{
    juce::String chosen;
    juce::StringArray rejected;
};

struct TranslationFile
{
    juce::String language;
    juce::StringArray countries;
    std::vector<Entry> entries;
    std::vector<Problem> problems;
    std::vector<GlossaryWord> glossary;
    // Words of the tone-mark line ("Tone marks sit where ...: hòa, hủy"): their vowel pairs carry
    // the mark on the first vowel in every open syllable.
    juce::StringArray toneExamples;
};

struct SourceText
{
    juce::String text;
    juce::String where;  // "file:line"
};

inline juce::String faultName (Fault f)
{
    switch (f)
    {
        case Fault::badShape: return "bad shape";
        case Fault::duplicateKey: return "duplicate key";
        case Fault::notNfc: return "not NFC";
        case Fault::placeholderMismatch: return "placeholders differ";
        case Fault::missingEntry: return "missing entry";
        case Fault::builtBeforeTranslation: return "text built before translation";
        case Fault::missingGlyph: return "glyph missing";
        case Fault::termChanged: return "English term changed";
        case Fault::notGlossarySpelling: return "not the glossary's spelling";
        case Fault::staleEntry: return "stale entry";
        case Fault::unreadableFile: return "unreadable file";
    }
    return {};
}

// Undoes the escapes the framework's loader undoes, in its order.
inline juce::String unescapeEntryText (const juce::String& s)
{
    return s.replace ("\\\"", "\"").replace ("\\\'", "\'").replace ("\\t", "\t").replace ("\\r", "\r").replace ("\\n", "\n");
}

// Index of the closing quote the framework's loader finds: the first '"' not preceded by '\'.
inline int findCloseQuote (const juce::String& text, int start)
{
    juce::juce_wchar last = 0;
    for (int i = start; i < text.length(); ++i)
    {
        const auto c = text[i];
        if (c == '"' && last != '\\')
            return i;
        last = c;
    }
    return -1;
}

// False when the text has a character that NFC would change or that precomposed Vietnamese never
// needs: a combining diacritical mark, or a character that NFC replaces by another one.
inline bool isPrecomposedNfc (const juce::String& text)
{
    struct Range { juce::juce_wchar lo, hi; };
    static const Range combining[] = { { 0x0300, 0x036F }, { 0x1AB0, 0x1AFF }, { 0x1DC0, 0x1DFF },
                                       { 0x20D0, 0x20FF }, { 0xFE20, 0xFE2F } };
    // Characters whose NFC form is another character (canonical singletons and exclusions).
    static const Range replaced[] = {
        { 832, 833 }, { 835, 836 }, { 884, 884 }, { 894, 894 }, { 903, 903 }, { 2392, 2399 }, { 2524, 2525 },
        { 2527, 2527 }, { 2611, 2611 }, { 2614, 2614 }, { 2649, 2651 }, { 2654, 2654 }, { 2908, 2909 },
        { 3907, 3907 }, { 3917, 3917 }, { 3922, 3922 }, { 3927, 3927 }, { 3932, 3932 }, { 3945, 3945 },
        { 3955, 3955 }, { 3957, 3958 }, { 3960, 3960 }, { 3969, 3969 }, { 3987, 3987 }, { 3997, 3997 },
        { 4002, 4002 }, { 4007, 4007 }, { 4012, 4012 }, { 4025, 4025 }, { 8049, 8049 }, { 8051, 8051 },
        { 8053, 8053 }, { 8055, 8055 }, { 8057, 8057 }, { 8059, 8059 }, { 8061, 8061 }, { 8123, 8123 },
        { 8126, 8126 }, { 8137, 8137 }, { 8139, 8139 }, { 8147, 8147 }, { 8155, 8155 }, { 8163, 8163 },
        { 8171, 8171 }, { 8174, 8175 }, { 8185, 8185 }, { 8187, 8187 }, { 8189, 8189 }, { 8192, 8193 },
        { 8486, 8486 }, { 8490, 8491 }, { 9001, 9002 }, { 10972, 10972 }, { 63744, 64013 }, { 64016, 64016 },
        { 64018, 64018 }, { 64021, 64030 }, { 64032, 64032 }, { 64034, 64034 }, { 64037, 64038 },
        { 64042, 64109 }, { 64112, 64217 }, { 64285, 64285 }, { 64287, 64287 }, { 64298, 64310 },
        { 64312, 64316 }, { 64318, 64318 }, { 64320, 64321 }, { 64323, 64324 }, { 64326, 64334 },
        { 119134, 119140 }, { 119227, 119232 }, { 194560, 195101 } };

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        for (auto& r : combining)
            if (c >= r.lo && c <= r.hi)
                return false;
        for (auto& r : replaced)
            if (c >= r.lo && c <= r.hi)
                return false;
        if (c >= 0x1100 && c <= 0x11FF)   // conjoining Hangul jamo compose into syllables
            return false;
    }
    return true;
}

// The placeholder tokens of a text: %name%, printf-style conversions (%d, %s, %.1f) and %1, %2.
inline std::multiset<juce::String> placeholders (const juce::String& text)
{
    static const std::regex token ("%[A-Za-z_][A-Za-z0-9_]*%"
                                   "|%[-+0#]*[0-9]*(?:\\.[0-9]+)?(?:ll|l|z)?[diufsxXc](?![A-Za-z0-9])"
                                   "|%[0-9]+");
    std::multiset<juce::String> result;
    const std::string s (text.toRawUTF8());
    for (auto it = std::sregex_iterator (s.begin(), s.end(), token); it != std::sregex_iterator(); ++it)
        result.insert (juce::String (it->str()));
    return result;
}

// Reads the translation file and checks its shape: the two header lines first, then comment lines
// ("#" or "//"), blank lines and entries '"English" = "Vietnamese"', without a byte-order mark.
//==============================================================================
// Tone marks of Vietnamese vowels: a toned letter's base vowel and its mark (0 = none, 1..5).
struct TonedVowel
{
    juce::juce_wchar base = 0;
    int tone = 0;
};

inline TonedVowel tonedVowel (juce::juce_wchar c)
{
    // Each vowel with its five marks (acute, grave, hook, tilde, dot below), lower and upper case.
    struct Row { char base; const char* lower; const char* upper; };
    static const Row rows[] = {
        { 'a', "\xc3\xa1\xc3\xa0\xe1\xba\xa3\xc3\xa3\xe1\xba\xa1", "\xc3\x81\xc3\x80\xe1\xba\xa2\xc3\x83\xe1\xba\xa0" },
        { 'e', "\xc3\xa9\xc3\xa8\xe1\xba\xbb\xe1\xba\xbd\xe1\xba\xb9", "\xc3\x89\xc3\x88\xe1\xba\xba\xe1\xba\xbc\xe1\xba\xb8" },
        { 'o', "\xc3\xb3\xc3\xb2\xe1\xbb\x8f\xc3\xb5\xe1\xbb\x8d", "\xc3\x93\xc3\x92\xe1\xbb\x8e\xc3\x95\xe1\xbb\x8c" },
        { 'u', "\xc3\xba\xc3\xb9\xe1\xbb\xa7\xc5\xa9\xe1\xbb\xa5", "\xc3\x9a\xc3\x99\xe1\xbb\xa6\xc5\xa8\xe1\xbb\xa4" },
        { 'y', "\xc3\xbd\xe1\xbb\xb3\xe1\xbb\xb7\xe1\xbb\xb9\xe1\xbb\xb5", "\xc3\x9d\xe1\xbb\xb2\xe1\xbb\xb6\xe1\xbb\xb8\xe1\xbb\xb4" },
    };
    const auto ascii = c < 128 ? (juce::juce_wchar) juce::CharacterFunctions::toLowerCase ((char) c) : c;
    for (auto& r : rows)
    {
        if (ascii == (juce::juce_wchar) r.base)
            return { ascii, 0 };
        for (auto* marks : { r.lower, r.upper })
            if (const int at = juce::String (juce::CharPointer_UTF8 (marks)).indexOfChar (c); at >= 0)
                return { (juce::juce_wchar) r.base, at + 1 };
    }
    return {};
}

inline bool isWordLetter (juce::juce_wchar c)
{
    if (c < 128)
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_';
    return ! (c <= 0xBF || (c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F));
}

// The words of a text, split at every character that is not a letter or digit.
inline juce::StringArray wordsOf (const juce::String& text)
{
    juce::StringArray words;
    juce::String word;
    for (auto p = text.getCharPointer(); ; ++p)
    {
        const auto c = *p;
        if (c != 0 && isWordLetter (c))
        {
            word += juce::String::charToString (c);
            continue;
        }
        if (word.isNotEmpty())
            words.add (word);
        word.clear();
        if (c == 0)
            return words;
    }
}

// The vowel pair ("oa", "uy") a word ends in with the mark on its first vowel, or empty.
inline juce::String markedFirstPairOf (const juce::String& word)
{
    const int n = word.length();
    if (n < 2)
        return {};
    const auto first = tonedVowel (word[n - 2]), second = tonedVowel (word[n - 1]);
    if (first.base == 0 || first.tone == 0 || second.base == 0 || second.tone != 0)
        return {};
    return juce::String::charToString (first.base) + juce::String::charToString (second.base);
}

// True when a word ends in one of the pairs with the mark on the second vowel ("xoá", "thuỷ");
// after q the u belongs to the consonant ("quý").
inline bool marksSecondVowelOfPair (const juce::String& word, const juce::StringArray& pairs)
{
    const int n = word.length();
    if (n < 2)
        return false;
    const auto first = tonedVowel (word[n - 2]), second = tonedVowel (word[n - 1]);
    if (first.base == 0 || first.tone != 0 || second.tone == 0)
        return false;
    if (first.base == 'u' && n >= 3 && juce::CharacterFunctions::toLowerCase (word[n - 3]) == 'q')
        return false;
    return pairs.contains (juce::String::charToString (first.base) + juce::String::charToString (second.base));
}

// True when the text has the word, its first letter in either case, not inside a longer word.
inline bool containsWordAnyFirstCase (const juce::String& text, const juce::String& word)
{
    const auto lowered = text.toLowerCase(), wanted = word.toLowerCase();
    for (int at = lowered.indexOf (wanted); at >= 0; at = lowered.indexOf (at + 1, wanted))
    {
        const int after = at + wanted.length();
        if ((at == 0 || ! isWordLetter (text[at - 1])) && (after >= text.length() || ! isWordLetter (text[after]))
            && text.substring (at + 1, after) == word.substring (1))
            return true;
    }
    return false;
}

// Reads the glossary's lines and the tone-mark line of the file's comments.
inline void readGlossary (const juce::StringArray& lines, TranslationFile& file)
{
    bool inGlossary = false;
    for (auto& raw : lines)
    {
        const auto line = raw.trimEnd();
        if (line.startsWith ("# Glossary:"))
        {
            inGlossary = true;
            continue;
        }
        if (line.startsWith ("# Tone marks sit where"))
        {
            for (auto w : juce::StringArray::fromTokens (line.fromFirstOccurrenceOf (":", false, false), ",", {}))
                file.toneExamples.add (w.trim().trimCharactersAtEnd ("."));
            file.toneExamples.removeEmptyStrings();
        }
        if (! inGlossary)
            continue;
        if (! line.startsWith ("#   "))
        {
            inGlossary = false;
            continue;
        }
        const auto body = line.substring (4);
        const int gap = body.indexOf ("  ");
        if (gap < 0)
            continue;
        auto forms = body.substring (gap).trim();
        GlossaryWord word;
        if (const int open = forms.indexOf ("(not "); open >= 0 && forms.endsWithChar (')'))
        {
            word.rejected.addTokens (forms.substring (open + 5, forms.length() - 1), ",", {});
            word.rejected.trim();
            word.rejected.removeEmptyStrings();
            forms = forms.substring (0, open).trim();
        }
        word.chosen = forms;
        file.glossary.push_back (word);
    }
}

// Values that spell a glossary word otherwise than the glossary does.
inline void checkGlossarySpellings (TranslationFile& file)
{
    juce::StringArray pairs;
    for (auto& w : file.toneExamples)
        if (const auto pair = markedFirstPairOf (w); pair.isNotEmpty())
            pairs.addIfNotAlreadyThere (pair);

    for (auto& e : file.entries)
    {
        for (auto& word : file.glossary)
            for (auto& other : word.rejected)
                if (containsWordAnyFirstCase (e.value, other))
                    file.problems.push_back ({ Fault::notGlossarySpelling, e.line,
                                               "\"" + other + "\" for \"" + word.chosen + "\" in \"" + e.value + "\"" });
        for (auto& w : wordsOf (e.value))
            if (marksSecondVowelOfPair (w, pairs))
                file.problems.push_back ({ Fault::notGlossarySpelling, e.line,
                                           "tone mark of \"" + w + "\" not placed as in " + file.toneExamples.joinIntoString (", ") });
    }
}

inline TranslationFile parseTranslationFile (const juce::MemoryBlock& bytes)
{
    TranslationFile file;
    auto bad = [&file] (int line, const juce::String& why) { file.problems.push_back ({ Fault::badShape, line, why }); };

    auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();

    if (size >= 3 && (juce::uint8) data[0] == 0xEF && (juce::uint8) data[1] == 0xBB && (juce::uint8) data[2] == 0xBF)
        bad (1, "byte-order mark");

    if (! juce::CharPointer_UTF8::isValidString (data, (int) size))
    {
        bad (0, "not valid UTF-8");
        return file;
    }

    auto text = juce::String::fromUTF8 (data, (int) size);
    if (text.startsWithChar (0xFEFF))
        text = text.substring (1);

    juce::StringArray lines;
    lines.addLines (text);
    std::map<juce::String, int> seen;
    juce::String section;

    for (int i = 0; i < lines.size(); ++i)
    {
        const int lineNo = i + 1;
        const auto line = lines[i].trim();

        if (i == 0 || i == 1)
        {
            const juce::String expected (i == 0 ? "language: Vietnamese" : "countries: vn");
            if (line != expected)
                bad (lineNo, "line " + juce::String (lineNo) + " must be \"" + expected + "\"");
            else if (i == 0)
                file.language = line.fromFirstOccurrenceOf (":", false, false).trim();
            else
                file.countries.addTokens (line.fromFirstOccurrenceOf (":", false, false).trim(), true);
            continue;
        }

        if (line.startsWith ("# =="))
            section = line.substring (4).trim();

        if (line.isEmpty() || line.startsWithChar ('#') || line.startsWith ("//"))
            continue;

        if (! line.startsWithChar ('"'))
        {
            bad (lineNo, "neither an entry nor a comment: " + line);
            continue;
        }

        const int keyEnd = findCloseQuote (line, 1);
        const int valueStart = keyEnd < 0 ? -1 : findCloseQuote (line, keyEnd + 1);
        const int valueEnd = valueStart < 0 ? -1 : findCloseQuote (line, valueStart + 1);

        if (keyEnd < 0 || valueStart < 0 || valueEnd < 0
            || line.substring (keyEnd + 1, valueStart) != " = " || valueEnd != line.length() - 1)
        {
            bad (lineNo, "entry not of the form \"English\" = \"Vietnamese\": " + line);
            continue;
        }

        const auto rawKey = line.substring (1, keyEnd);
        const auto rawValue = line.substring (valueStart + 1, valueEnd);

        if (rawKey.isEmpty() || rawValue.isEmpty())
        {
            bad (lineNo, "empty text: " + line);
            continue;
        }

        Entry entry { unescapeEntryText (rawKey), unescapeEntryText (rawValue), lineNo, section };

        if (! isPrecomposedNfc (entry.key) || ! isPrecomposedNfc (entry.value))
            file.problems.push_back ({ Fault::notNfc, lineNo, line });

        if (placeholders (entry.key) != placeholders (entry.value))
            file.problems.push_back ({ Fault::placeholderMismatch, lineNo, line });

        auto [it, fresh] = seen.emplace (entry.key, lineNo);
        if (! fresh)
            file.problems.push_back ({ Fault::duplicateKey, lineNo,
                                       "\"" + entry.key + "\" (first on line " + juce::String (it->second) + ")" });

        file.entries.push_back (std::move (entry));
    }

    if (lines.size() < 2)
        bad (lines.size() + 1, "header lines missing");

    readGlossary (lines, file);
    checkGlossarySpellings (file);
    return file;
}

inline TranslationFile parseTranslationFile (const juce::String& text)
{
    juce::MemoryBlock mb (text.toRawUTF8(), text.getNumBytesAsUTF8());
    return parseTranslationFile (mb);
}

//==============================================================================
struct SourceScan
{
    std::vector<SourceText> texts;   // literal texts passed for translation
    std::vector<SourceText> built;   // calls whose argument puts literals together with something else
    std::vector<Problem> problems;   // files that could not be read

    void add (const SourceScan& other)
    {
        texts.insert (texts.end(), other.texts.begin(), other.texts.end());
        built.insert (built.end(), other.built.begin(), other.built.end());
        problems.insert (problems.end(), other.problems.begin(), other.problems.end());
    }
};

// What a source file passes for translation through TRANS, NEEDS_TRANS, juce::translate and
// i18n::translate (adjacent literals joined, escapes decoded; comments skipped). An argument made of
// literals only is a text; one that mixes literals with anything else ("Hi " + name, cond ? "a" : "b",
// String ("x").replace (...)) can never match an entry and is listed as built. An argument without
// literals (a variable holding a NEEDS_TRANS text) is not checked; literals passed to NEEDS_TRANS
// inside another call's argument count as texts of their own.
inline SourceScan scanSource (const juce::String& source, const juce::String& fileName)
{
    struct Token
    {
        enum Kind { identifier, literal, punct } kind;
        juce::String text;
        int line;
        size_t begin = 0, end = 0;   // byte range in the source
    };

    std::vector<Token> tokens;
    const std::string src (source.toRawUTF8());
    const size_t n = src.size();
    int line = 1;

    auto decodeEscape = [&] (size_t& i, std::string& out)
    {
        // src[i] is the character after the backslash
        const char c = src[i];
        switch (c)
        {
            case 'n': out += '\n'; ++i; return;
            case 't': out += '\t'; ++i; return;
            case 'r': out += '\r'; ++i; return;
            case 'a': out += '\a'; ++i; return;
            case 'b': out += '\b'; ++i; return;
            case 'f': out += '\f'; ++i; return;
            case 'v': out += '\v'; ++i; return;
            case 'x':
            {
                ++i;
                unsigned v = 0;
                while (i < n && std::isxdigit ((unsigned char) src[i]))
                    v = v * 16 + (unsigned) juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) src[i++]);
                out += (char) v;
                return;
            }
            case 'u': case 'U':
            {
                const int digits = c == 'u' ? 4 : 8;
                ++i;
                juce::uint32 v = 0;
                for (int d = 0; d < digits && i < n; ++d)
                    v = v * 16 + (juce::uint32) juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) src[i++]);
                out += juce::String::charToString ((juce::juce_wchar) v).toStdString();
                return;
            }
            default:
                if (c >= '0' && c <= '7')
                {
                    unsigned v = 0;
                    for (int d = 0; d < 3 && i < n && src[i] >= '0' && src[i] <= '7'; ++d)
                        v = v * 8 + (unsigned) (src[i++] - '0');
                    out += (char) v;
                    return;
                }
                out += c;   // \" \\ \' \?
                if (c == '\n')
                    ++line;
                ++i;
                return;
        }
    };

    size_t i = 0, tokenStart = 0, marked = 0;
    auto markTokens = [&] {
        for (; marked < tokens.size(); ++marked)
        {
            tokens[marked].begin = tokenStart;
            tokens[marked].end = i;
        }
    };

    while (i < n)
    {
        markTokens();
        tokenStart = i;
        const char c = src[i];

        if (c == '\n') { ++line; ++i; continue; }
        if (std::isspace ((unsigned char) c)) { ++i; continue; }

        if (c == '/' && i + 1 < n && src[i + 1] == '/')
        {
            while (i < n && src[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && src[i + 1] == '*')
        {
            i += 2;
            while (i + 1 < n && ! (src[i] == '*' && src[i + 1] == '/'))
                line += src[i++] == '\n' ? 1 : 0;
            i += 2;
            continue;
        }

        if (std::isalpha ((unsigned char) c) || c == '_')
        {
            size_t j = i;
            while (j < n && (std::isalnum ((unsigned char) src[j]) || src[j] == '_'))
                ++j;
            std::string word = src.substr (i, j - i);
            i = j;

            // String prefixes: u8"", L"", u"", U"", and raw strings R"d( )d"
            const bool isPrefix = word == "u8" || word == "L" || word == "u" || word == "U";
            const bool isRaw = word == "R" || word == "u8R" || word == "LR" || word == "uR" || word == "UR";
            if (i < n && src[i] == '"' && isRaw)
            {
                const size_t open = src.find ('(', i);
                if (open == std::string::npos)
                    break;
                const std::string delim = ")" + src.substr (i + 1, open - i - 1) + "\"";
                const size_t close = src.find (delim, open + 1);
                const std::string body = src.substr (open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
                tokens.push_back ({ Token::literal, juce::String::fromUTF8 (body.data(), (int) body.size()), line });
                for (char b : body)
                    line += b == '\n' ? 1 : 0;
                i = close == std::string::npos ? n : close + delim.size();
                continue;
            }
            if (! (i < n && src[i] == '"' && isPrefix))
                tokens.push_back ({ Token::identifier, juce::String (word), line });
            continue;
        }

        if (std::isdigit ((unsigned char) c))
        {
            // numbers, including digit separators (1'000) and suffixes
            while (i < n && (std::isalnum ((unsigned char) src[i]) || src[i] == '.' || src[i] == '\''
                             || ((src[i] == '+' || src[i] == '-') && (src[i - 1] == 'e' || src[i - 1] == 'E'))))
                ++i;
            tokens.push_back ({ Token::punct, "0", line });
            continue;
        }

        if (c == '"' || c == '\'')
        {
            const int startLine = line;
            std::string out;
            ++i;
            while (i < n && src[i] != c && src[i] != '\n')
            {
                if (src[i] == '\\' && i + 1 < n)
                {
                    ++i;
                    decodeEscape (i, out);
                }
                else
                    out += src[i++];
            }
            ++i;
            if (c == '"')
                tokens.push_back ({ Token::literal, juce::String::fromUTF8 (out.data(), (int) out.size()), startLine });
            else
                tokens.push_back ({ Token::punct, "'", startLine });
            continue;
        }

        tokens.push_back ({ Token::punct, juce::String::charToString ((juce::juce_wchar) (unsigned char) c), line });
        ++i;
    }

    markTokens();

    auto isPunct = [&tokens] (size_t k, const char* p) { return k < tokens.size() && tokens[k].kind == Token::punct && tokens[k].text == p; };
    auto isIdent = [&tokens] (size_t k, const char* w) { return k < tokens.size() && tokens[k].kind == Token::identifier && tokens[k].text == w; };

    struct Call
    {
        size_t name, open, end;   // the function name, its '(' and the token that ends the first argument
        bool needsTrans;
    };
    std::vector<Call> calls;

    for (size_t k = 0; k < tokens.size(); ++k)
    {
        bool twoArgsAllowed = false;

        if (isIdent (k, "TRANS") || isIdent (k, "NEEDS_TRANS"))
            ;
        else if (isIdent (k, "translate") && k >= 3 && isPunct (k - 1, ":") && isPunct (k - 2, ":")
                 && (isIdent (k - 3, "juce") || isIdent (k - 3, "i18n")))
            twoArgsAllowed = true;
        else
            continue;

        const size_t open = k + 1;
        if (! isPunct (open, "("))
            continue;

        // the first argument ends at the matching ')' or, for translate, at a ',' outside brackets
        int depth = 0;
        size_t end = open + 1;
        for (; end < tokens.size(); ++end)
        {
            if (tokens[end].kind != Token::punct)
                continue;
            const auto& t = tokens[end].text;
            if (t == "(" || t == "[" || t == "{")
                ++depth;
            else if (t == ")" || t == "]" || t == "}")
            {
                if (depth-- == 0)
                    break;
            }
            else if (t == "," && depth == 0 && twoArgsAllowed)
                break;
        }
        if (end >= tokens.size() || ! (isPunct (end, ")") || isPunct (end, ",")))
            continue;

        calls.push_back ({ k, open, end, isIdent (k, "NEEDS_TRANS") });
    }

    auto onlyLiterals = [&tokens] (const Call& call)
    {
        for (size_t m = call.open + 1; m < call.end; ++m)
            if (tokens[m].kind != Token::literal)
                return false;
        return call.end > call.open + 1;
    };

    std::set<size_t> markedTexts;   // literals that NEEDS_TRANS marks as texts of their own
    for (auto& call : calls)
        if (call.needsTrans && onlyLiterals (call))
            for (size_t m = call.open + 1; m < call.end; ++m)
                markedTexts.insert (m);

    SourceScan scan;
    for (auto& call : calls)
    {
        const auto where = fileName + ":" + juce::String (tokens[call.open + 1].line);

        if (onlyLiterals (call))
        {
            juce::String joined;
            for (size_t m = call.open + 1; m < call.end; ++m)
                joined += tokens[m].text;
            if (joined.isNotEmpty())
                scan.texts.push_back ({ joined, where });
            continue;
        }

        bool literalInside = false;
        for (size_t m = call.open + 1; m < call.end; ++m)
            literalInside = literalInside || (tokens[m].kind == Token::literal && markedTexts.count (m) == 0);

        if (literalInside)
        {
            const auto from = tokens[call.name].begin, to = std::min (tokens[call.end].end, n);
            const auto code = juce::String::fromUTF8 (src.data() + from, (int) (to - from));
            auto words = juce::StringArray::fromTokens (code, true);
            words.removeEmptyStrings();
            scan.built.push_back ({ words.joinIntoString (" "), where });
        }
    }

    return scan;
}

// The literal texts of scanSource.
inline std::vector<SourceText> extractTranslatedTexts (const juce::String& source, const juce::String& fileName)
{
    return scanSource (source, fileName).texts;
}

//==============================================================================
// Which embedded fonts lack a glyph, read through FreeType from the font files themselves.
class FontCoverage
{
public:
    FontCoverage() { FT_Init_FreeType (&library); }

    ~FontCoverage()
    {
        for (auto& f : faces)
            FT_Done_Face (f->face);
        if (library != nullptr)
            FT_Done_FreeType (library);
    }

    FontCoverage (const FontCoverage&) = delete;
    FontCoverage& operator= (const FontCoverage&) = delete;

    bool addFont (const juce::String& name, const void* data, size_t size)
    {
        if (library == nullptr || data == nullptr || size == 0)
            return false;

        auto font = std::make_unique<Font>();
        font->name = name;
        font->data.append (data, size);   // FreeType reads from this memory for the face's life
        if (FT_New_Memory_Face (library, static_cast<const FT_Byte*> (font->data.getData()), (FT_Long) size, 0, &font->face) != 0)
            return false;
        if (FT_Select_Charmap (font->face, FT_ENCODING_UNICODE) != 0)
        {
            FT_Done_Face (font->face);
            return false;
        }
        faces.push_back (std::move (font));
        return true;
    }

    size_t size() const { return faces.size(); }

    // Names of the fonts without a glyph for the character.
    juce::StringArray fontsLacking (juce::juce_wchar c) const
    {
        juce::StringArray names;
        for (auto& f : faces)
            if (FT_Get_Char_Index (f->face, (FT_ULong) c) == 0)
                names.add (f->name);
        return names;
    }

private:
    struct Font
    {
        juce::String name;
        juce::MemoryBlock data;
        FT_Face face = nullptr;
    };

    FT_Library library = nullptr;
    std::vector<std::unique_ptr<Font>> faces;
};

// Characters that may lack a glyph: line breaks and tabs, and the arrow the kit draws as a path.
inline bool needsNoGlyph (juce::juce_wchar c)
{
    return c < 0x20 || c == 0x2192;
}

//==============================================================================
// Terms that stay English in the translation.
inline const juce::StringArray& englishTerms()
{
    static const juce::StringArray terms { "EQ", "Compressor", "Reverb", "ASIO", "WDM", "Buffer", "OBS", "Sound Card",
                                           "Monitor", "Auto Mic Setup", "Master", "Preset", "Mixer" };
    return terms;
}

// True when the text has the word, case-sensitive, not as part of a longer word.
inline bool containsWord (const juce::String& text, const juce::String& word)
{
    for (int at = text.indexOf (word); at >= 0; at = text.indexOf (at + 1, word))
    {
        const int after = at + word.length();
        if ((at == 0 || ! isWordLetter (text[at - 1])) && (after >= text.length() || ! isWordLetter (text[after])))
            return true;
    }
    return false;
}

//==============================================================================
// Every string value in a JSON data file, nested objects and arrays included.
inline void collectDataTexts (const juce::var& value, std::set<juce::String>& out)
{
    if (value.isString())
        out.insert (value.toString());
    else if (auto* array = value.getArray())
        for (auto& v : *array)
            collectDataTexts (v, out);
    else if (auto* object = value.getDynamicObject())
        for (auto& p : object->getProperties())
            collectDataTexts (p.value, out);
}

inline std::set<juce::String> dataTextsOf (const juce::String& json)
{
    std::set<juce::String> texts;
    collectDataTexts (juce::JSON::parse (json), texts);
    return texts;
}

//==============================================================================
struct Inputs
{
    SourceScan program;                   // the program's own sources
    SourceScan juceFiles;                 // the listed JUCE module files
    std::set<juce::String> dataTexts;     // strings of the embedded data files
    const FontCoverage* fonts = nullptr;  // glyph check when set
    bool staleCheck = true;
};

struct Report
{
    std::vector<Problem> problems;
    int distinctTexts = 0, translatedTexts = 0, juceTexts = 0, juceTranslated = 0;
    int entries = 0, stale = 0, exempt = 0;

    juce::String coverageLine() const
    {
        const double pct = distinctTexts > 0 ? 100.0 * translatedTexts / distinctTexts : 100.0;
        return juce::String (translatedTexts) + " of " + juce::String (distinctTexts) + " source texts translated ("
               + juce::String (pct, 1) + "%), " + juce::String (juceTranslated) + " of " + juce::String (juceTexts)
               + " JUCE texts; " + juce::String (entries) + " entries in the file, " + juce::String (stale)
               + " stale, " + juce::String (exempt) + " kept for data files";
    }
};

// Checks the translation against the texts of the sources, the listed JUCE files and the data files.
inline Report check (const TranslationFile& file, const Inputs& in)
{
    Report report;
    report.problems = file.problems;
    report.entries = (int) file.entries.size();
    auto add = [&report] (Fault f, int line, const juce::String& text) { report.problems.push_back ({ f, line, text }); };
    auto quoted = [] (const juce::String& t) { return "\"" + t.replace ("\n", "\\n") + "\""; };

    for (auto* scan : { &in.program, &in.juceFiles })
        report.problems.insert (report.problems.end(), scan->problems.begin(), scan->problems.end());
    for (auto& b : in.program.built)
        add (Fault::builtBeforeTranslation, 0, b.where + ": " + b.text);

    std::set<juce::String> keys;
    for (auto& e : file.entries)
        keys.insert (e.key);

    auto distinctOf = [] (const std::vector<SourceText>& texts)
    {
        std::map<juce::String, juce::String> distinct;   // text -> first place
        for (auto& t : texts)
            distinct.emplace (t.text, t.where);
        return distinct;
    };
    const auto program = distinctOf (in.program.texts);
    const auto juceTexts = distinctOf (in.juceFiles.texts);

    auto requireEntries = [&] (const std::map<juce::String, juce::String>& texts, int& translated)
    {
        for (auto& [text, where] : texts)
        {
            if (keys.count (text) > 0)
                ++translated;
            else
                add (Fault::missingEntry, 0, where + ": " + quoted (text));
        }
    };
    report.distinctTexts = (int) program.size();
    requireEntries (program, report.translatedTexts);
    report.juceTexts = (int) juceTexts.size();
    requireEntries (juceTexts, report.juceTranslated);

    for (auto& e : file.entries)
    {
        if (in.fonts != nullptr)
        {
            for (auto* text : { &e.key, &e.value })
            {
                std::set<juce::juce_wchar> lacking;
                for (auto p = text->getCharPointer(); ! p.isEmpty(); ++p)
                    if (! needsNoGlyph (*p) && ! in.fonts->fontsLacking (*p).isEmpty())
                        lacking.insert (*p);

                for (auto c : lacking)
                    add (Fault::missingGlyph, e.line, "U+" + juce::String::toHexString ((int) c).toUpperCase().paddedLeft ('0', 4)
                                                          + " '" + juce::String::charToString (c) + "' in " + quoted (*text)
                                                          + " lacks in " + in.fonts->fontsLacking (c).joinIntoString (", "));
            }
        }

        for (auto& term : englishTerms())
        {
            if (containsWord (e.key, term) && ! containsWord (e.value, term))
                add (Fault::termChanged, e.line, "\"" + term + "\" not kept in " + quoted (e.value));
            else if (term != term.toUpperCase() && containsWord (e.value, term.toLowerCase()))
                add (Fault::termChanged, e.line, "\"" + term + "\" written in lower case in " + quoted (e.value));
        }
    }

    for (auto& e : file.entries)
    {
        if (program.count (e.key) > 0 || juceTexts.count (e.key) > 0)
            continue;
        if (e.section == dataFilesSection && in.dataTexts.count (e.key) > 0)
            ++report.exempt;
        else if (in.staleCheck)
        {
            ++report.stale;
            add (Fault::staleEntry, e.line, quoted (e.key) + (e.section == dataFilesSection ? " is in no data file"
                                                                                          : " is passed by no source"));
        }
    }

    return report;
}

// Every .h and .cpp under a folder, in a stable order.
inline SourceScan scanSourceTree (const juce::File& root)
{
    SourceScan all;
    auto files = root.findChildFiles (juce::File::findFiles, true, "*.h;*.cpp");
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) { return a.getFullPathName() < b.getFullPathName(); });

    for (auto& f : files)
    {
        all.add (scanSource (f.loadFileAsString(), f.getRelativePathFrom (root.getParentDirectory())));
    }
    return all;
}

// A JUCE module file whose translated texts the program shows, and why.
struct ListedFile
{
    const char* path;     // relative to the JUCE modules folder
    const char* reason;
};

// The texts the listed JUCE files pass for translation. How JUCE builds its other arguments is
// JUCE's business, so only the literal texts count. A listed file that is missing or passes
// no texts is a problem: the list no longer matches the JUCE in use.
inline SourceScan scanJuceFiles (const juce::File& modulesDir, const std::vector<ListedFile>& files)
{
    SourceScan all;
    for (auto& listed : files)
    {
        const auto file = modulesDir.getChildFile (listed.path);
        const auto texts = file.existsAsFile() ? extractTranslatedTexts (file.loadFileAsString(), listed.path)
                                               : std::vector<SourceText>();
        if (texts.empty())
            all.problems.push_back ({ Fault::unreadableFile, 0, file.getFullPathName() + " is missing or passes no texts" });
        all.texts.insert (all.texts.end(), texts.begin(), texts.end());
    }
    return all;
}
} // namespace transcheck
