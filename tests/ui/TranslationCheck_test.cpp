// Every text the sources pass for translation has a well-formed Vietnamese entry in resources/vi.txt.

#include "support/TestEnv.h"
#include "TranslationFile.h"

#include <gtest/gtest.h>
#include <iostream>

using transcheck::Fault;

namespace
{
const char* const header = "language: Vietnamese\r\ncountries: vn\r\n# comment\r\n";

std::vector<Fault> faultsOf (const transcheck::Report& r)
{
    std::vector<Fault> faults;
    for (auto& p : r.problems)
        faults.push_back (p.fault);
    return faults;
}

transcheck::Report checkFixture (const juce::String& source, const juce::String& translation)
{
    const auto file = transcheck::parseTranslationFile (translation);
    return transcheck::check (file, transcheck::extractTranslatedTexts (source, "Fixture.cpp"));
}

juce::String describe (const transcheck::Report& r)
{
    juce::String s;
    for (auto& p : r.problems)
        s << transcheck::faultName (p.fault) << (p.line > 0 ? " (line " + juce::String (p.line) + ")" : juce::String())
          << ": " << p.text << "\n";
    return s;
}
} // namespace

TEST (TranslationCheck, SourceTreeIsFullyTranslated)
{
    const auto root = mireltest::sourceDir();
    juce::MemoryBlock bytes;
    ASSERT_TRUE (root.getChildFile ("resources/vi.txt").loadFileAsData (bytes));

    const auto file = transcheck::parseTranslationFile (bytes);
    // The gallery's pages show their texts translated too.
    auto texts = transcheck::scanSourceTree (root.getChildFile ("Source"));
    const auto galleryTexts = transcheck::scanSourceTree (root.getChildFile ("tests/gallery"));
    texts.insert (texts.end(), galleryTexts.begin(), galleryTexts.end());
    const auto report = transcheck::check (file, texts);

    std::cout << "[ coverage ] " << report.coverageLine() << std::endl;
    EXPECT_TRUE (report.problems.empty()) << report.problems.size() << " problems:\n" << describe (report);
    EXPECT_EQ (file.language, "Vietnamese");
    EXPECT_EQ (file.countries, juce::StringArray ("vn"));
}

TEST (TranslationCheck, EachKindOfFaultIsCaught)
{
    struct Case
    {
        const char* name;
        const char* source;
        const char* translation;    // UTF-8, without the header unless it starts with '!'
        std::vector<Fault> expected;
    };

    const char* const decomposed = "\"Connected\" = \"\xc4\x90\xc3\xa3 ke\xcc\x82\xcc\x81t n\xe1\xbb\x91i\"";
    const char* const angstrom = "\"Size\" = \"10 \xe2\x84\xab\"";   // U+212B ANGSTROM SIGN

    const Case cases[] = {
        { "clean", "TRANS (\"Open\"); TRANS (\"%n% files\");",
          "\"Open\" = \"Mở\"\n\"%n% files\" = \"%n% tệp\"\n\"Unused\" = \"Không dùng\"", {} },
        { "missing entry", "TRANS (\"Save\");", "\"Open\" = \"Mở\"", { Fault::missingEntry } },
        { "case matters", "TRANS (\"open\");", "\"Open\" = \"Mở\"", { Fault::missingEntry } },
        { "renamed placeholder", "", "\"%n% files\" = \"%count% tệp\"", { Fault::placeholderMismatch } },
        { "dropped placeholder", "", "\"Hello %name%\" = \"Xin chào\"", { Fault::placeholderMismatch } },
        { "numbered placeholder", "", "\"%1 of %2\" = \"%1 trên %3\"", { Fault::placeholderMismatch } },
        { "printf placeholder", "", "\"%d songs\" = \"%s bài\"", { Fault::placeholderMismatch } },
        { "decomposed accents", "", decomposed, { Fault::notNfc } },
        { "NFC singleton", "", angstrom, { Fault::notNfc } },
        { "duplicate key", "", "\"Open\" = \"Mở\"\n\"Close\" = \"Đóng\"\n\"Open\" = \"Mở ra\"", { Fault::duplicateKey } },
        { "no header", "", "!\"Open\" = \"Mở\"\n", { Fault::badShape, Fault::badShape } },
        { "header out of order", "", "!countries: vn\nlanguage: Vietnamese\n", { Fault::badShape, Fault::badShape } },
        { "byte-order mark", "", "!\xef\xbb\xbflanguage: Vietnamese\ncountries: vn\n", { Fault::badShape } },
        { "bare line", "", "Open = Mở", { Fault::badShape } },
        { "no equals sign", "", "\"Open\" \"Mở\"", { Fault::badShape } },
        { "tight spacing", "", "\"Open\"=\"Mở\"", { Fault::badShape } },
        { "text after entry", "", "\"Open\" = \"Mở\" x", { Fault::badShape } },
        { "unclosed quote", "", "\"Open\" = \"Mở", { Fault::badShape } },
        { "empty translation", "TRANS (\"Open\");", "\"Open\" = \"\"", { Fault::badShape, Fault::missingEntry } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const std::string raw = c.translation[0] == '!' ? std::string (c.translation + 1)
                                                        : std::string (header) + c.translation + "\n";
        const juce::MemoryBlock bytes (raw.data(), raw.size());

        const auto report = transcheck::check (transcheck::parseTranslationFile (bytes),
                                               transcheck::extractTranslatedTexts (c.source, "Fixture.cpp"));
        EXPECT_EQ (faultsOf (report), c.expected) << describe (report);
    }
}

TEST (TranslationCheck, EscapesMatchTheSourceText)
{
    const juce::String translation = juce::String (header)
        + juce::String (juce::CharPointer_UTF8 ("\"Say \\\"hi\\\"\" = \"N\xc3\xb3i \\\"ch\xc3\xa0o\\\"\"\n\"One\\nTwo\" = \"M\xe1\xbb\x99t\\nHai\"\n"));
    const auto report = checkFixture ("TRANS (\"Say \\\"hi\\\"\"); TRANS (\"One\\nTwo\");", translation);
    EXPECT_TRUE (report.problems.empty()) << describe (report);
    EXPECT_EQ (report.translatedTexts, 2);

    const auto file = transcheck::parseTranslationFile (translation);
    ASSERT_EQ (file.entries.size(), 2u);
    EXPECT_EQ (file.entries[0].key, "Say \"hi\"");
    EXPECT_EQ (file.entries[0].value, juce::String (juce::CharPointer_UTF8 ("N\xc3\xb3i \"ch\xc3\xa0o\"")));
    EXPECT_EQ (file.entries[1].key, "One\nTwo");
}

TEST (TranslationCheck, ExtractsOnlyLiteralTranslationCalls)
{
    struct Case { const char* source; std::vector<const char*> texts; };
    const Case cases[] = {
        { "TRANS (\"A\")", { "A" } },
        { "TRANS(\"Say \\\"hi\\\"\")", { "Say \"hi\"" } },
        { "TRANS (\"Line\\tone\\nLine two\")", { "Line\tone\nLine two" } },
        { "TRANS (\"Joined \"\n       \"text\")", { "Joined text" } },
        { "juce::translate (\"B\"); juce :: translate (\"C\", \"fallback\"); i18n::translate (\"C2\")", { "B", "C", "C2" } },
        { "NEEDS_TRANS (\"D\")", { "D" } },
        { "// TRANS (\"E\")\n/* TRANS (\"F\")\n */ x = 1;", {} },
        { "TRANS (name); TRANS (\"x\" + y); TRANS (cond ? \"a\" : \"b\")", {} },
        { "auto s = \"TRANS (\\\"G\\\")\";", {} },
        { "translate (\"H\"); other::translate (\"H\"); MY_TRANS (\"H\")", {} },
        { "TRANS (\"\xc4\x90\xc3\xa3 l\xc6\xb0u\")", { "\xc4\x90\xc3\xa3 l\xc6\xb0u" } },
        { "auto q = '\"'; auto n = 1'000; TRANS (\"I\")", { "I" } },
        { "auto r = R\"x(TRANS (\"K\"))x\"; TRANS (\"L\")", { "L" } },
        { "TRANS (\"\")", {} },
        { "#define TRANS(s) ::juce::translate (s)\nTRANS (\"M\")", { "M" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.source);
        juce::StringArray got, want;
        for (auto& t : transcheck::extractTranslatedTexts (juce::CharPointer_UTF8 (c.source), "F.cpp"))
            got.add (t.text);
        for (auto* t : c.texts)
            want.add (juce::CharPointer_UTF8 (t));
        EXPECT_EQ (got, want);
    }

    const auto texts = transcheck::extractTranslatedTexts ("int a;\n\n  TRANS (\n  \"N\");", "ui/X.cpp");
    ASSERT_EQ (texts.size(), 1u);
    EXPECT_EQ (texts[0].where, "ui/X.cpp:4");
}

TEST (TranslationCheck, PlaceholderTokens)
{
    struct Case { const char* text; std::vector<const char*> tokens; };
    const Case cases[] = {
        { "%n% samples (~%ms% ms)", { "%ms%", "%n%" } },
        { "50% louder, 100% max", {} },
        { "%pct%% done", { "%pct%" } },
        { "%1 of %2", { "%1", "%2" } },
        { "%name% and %name%", { "%name%", "%name%" } },
        { "%d of %s, %.1f dB, %02d", { "%d", "%s", "%.1f", "%02d" } },
        { "50% sure, 10% dry", {} },
        { "%1%", { "%1" } },
    };
    for (auto& c : cases)
    {
        std::multiset<juce::String> want;
        for (auto* t : c.tokens)
            want.insert (t);
        EXPECT_EQ (transcheck::placeholders (c.text), want) << c.text;
    }
}
