// Parse and write of the largest JSON store, a 4 MiB preset catalogue: the reader and writer of
// the program (services/JsonFields.cpp, JsonWriter.cpp) against the ones they replaced, whose
// copies live here only, as the yardstick. The new ones may be at most 1.5 times slower.

#include "services/JsonFields.h"
#include "services/JsonWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

// The landed reader and writer, as they were: a byte scan for the depth, then JUCE's parser;
// doubles as "%.*f".
namespace landed
{
namespace
{
// Walks a value depth first and appends its text to out: value picks the form by type, and list
// and members call it again for their children one level deeper. writeJson fills the fields by
// position, so their order must stay.
struct Writer
{
    JsonLayout layout;
    // Most digits after the point; number limits it to 0 to 30.
    int decimals;
    const char* newLine;
    juce::MemoryOutputStream out;

    void breakLine (int depth)
    {
        out << newLine;
        for (int i = 0; i < depth; ++i)
            out << "  ";
    }

    // Only the one-line layout puts a space after the comma. In the multi-line layout a line break
    // follows, and a space would be left at the line's end.
    void separator()
    {
        out << (layout == JsonLayout::oneLine ? ", " : ",");
    }

    void colon()
    {
        out << (layout == JsonLayout::compact ? ":" : ": ");
    }

    // Plain bytes are written in runs, and a run ends at a byte that needs an escape or at the
    // closing zero. For a"b the writes are a, then the escaped quote, then b. UTF-8 bytes from
    // 0x80 up pass through as they are.
    void string (const juce::String& text)
    {
        out << '"';
        const char* p = text.toRawUTF8();
        const char* runStart = p;
        for (;; ++p)
        {
            // Read as unsigned, since with a signed char the bytes from 0x80 up would be negative
            // and would count as control characters.
            const auto c = static_cast<unsigned char> (*p);
            if (c != 0 && c >= 0x20 && c != '"' && c != '\\')
                continue;
            // The pending run goes out before the zero is tested, or the end of the text would be
            // lost.
            out.write (runStart, static_cast<size_t> (p - runStart));
            if (c == 0)
                break;
            switch (c)
            {
                case '"': out << "\\\""; break;
                case '\\': out << "\\\\"; break;
                case '\b': out << "\\b"; break;
                case '\f': out << "\\f"; break;
                case '\n': out << "\\n"; break;
                case '\r': out << "\\r"; break;
                case '\t': out << "\\t"; break;
                default:
                {
                    char code[8];
                    std::snprintf (code, sizeof (code), "\\u%04x", c);
                    out << code;
                }
            }
            runStart = p + 1;
        }
        out << '"';
    }

    void number (double v)
    {
        // JSON has no form for NaN or infinity.
        if (! std::isfinite (v))
        {
            out << "null";
            return;
        }
        // The largest double has 309 digits before the point; with a sign, the point and 30
        // decimals that is 341 characters, which fits.
        char text[400];
        std::snprintf (text, sizeof (text), "%.*f", juce::jlimit (0, 30, decimals), v);
        juce::String s (text);
        // Zeros are trimmed only after a point, or 100 written with no decimals would become 1.
        // With 15 decimals, -1.5 is first printed with 14 trailing zeros and comes out as -1.5.
        if (s.containsChar ('.'))
        {
            s = s.trimCharactersAtEnd ("0");
            if (s.endsWithChar ('.'))
                s = s.dropLastCharacters (1);
        }
        // A negative value too small for the decimals, such as -1e-20 at 15, is trimmed to -0 and
        // is written as 0.
        if (s == "-0")
            s = "0";
        out << s;
    }

    void value (const juce::var& v, int depth)
    {
        // Kinds that JSON cannot hold become null, and so does an object that is not a
        // DynamicObject. Both integer sizes go through int64, which holds either exactly.
        if (v.isVoid() || v.isUndefined() || v.isMethod() || v.isBinaryData())
            out << "null";
        else if (v.isBool())
            out << (static_cast<bool> (v) ? "true" : "false");
        else if (v.isInt() || v.isInt64())
            out << juce::String (static_cast<juce::int64> (v));
        else if (v.isDouble())
            number (static_cast<double> (v));
        else if (v.isString())
            string (v.toString());
        else if (auto* array = v.getArray())
            list (*array, depth);
        else if (auto* object = v.getDynamicObject())
            members (object->getProperties(), depth);
        else
            out << "null";
    }

    void list (const juce::Array<juce::var>& items, int depth)
    {
        // An empty list stays on one line in every layout.
        if (items.isEmpty())
        {
            out << "[]";
            return;
        }
        out << '[';
        for (int i = 0; i < items.size(); ++i)
        {
            if (i > 0)
                separator();
            if (layout == JsonLayout::multiLine)
                breakLine (depth + 1);
            value (items.getReference (i), depth + 1);
        }
        // The closing bracket goes back to the list's own depth, while its items stand one level
        // deeper.
        if (layout == JsonLayout::multiLine)
            breakLine (depth);
        out << ']';
    }

    void members (const juce::NamedValueSet& properties, int depth)
    {
        if (properties.isEmpty())
        {
            out << "{}";
            return;
        }
        out << '{';
        bool first = true;
        // Members come out in the order the set holds them; nothing is sorted.
        for (const auto& property : properties)
        {
            if (! first)
                separator();
            first = false;
            if (layout == JsonLayout::multiLine)
                breakLine (depth + 1);
            string (property.name.toString());
            colon();
            value (property.value, depth + 1);
        }
        if (layout == JsonLayout::multiLine)
            breakLine (depth);
        out << '}';
    }
};
} // namespace

juce::String writeJson (const juce::var& value, JsonLayout layout, int maxDecimals, JsonLineEnd lineEnd)
{
    Writer writer { layout, maxDecimals, lineEnd == JsonLineEnd::crlf ? "\r\n" : "\n", {} };
    writer.value (value, 0);
    return writer.out.toUTF8();
}

// Checks the text in one pass over its UTF-8 bytes, then hands it to JUCE's parser. The byte scan
// is sound because no byte of a multi-byte character equals an ASCII quote, bracket or digit. The
// result is cleared first, so text refused by the scan leaves it void.
juce::Result parseJsonSafely (const juce::String& text, juce::var& result, int maxDepth = 64)
{
    result = juce::var();
    int depth = 0;
    bool inString = false, escaped = false;
    // JUCE's parser gathers the whole-number part of a number in an int64 without a check, so a
    // longer run of digits there would overflow: such text is refused.
    int wholeDigits = 0;
    bool wholePart = false;
    char before = 0;
    for (const char* p = text.toRawUTF8(); *p != 0; before = *p, ++p)
    {
        const char c = *p;
        if (! inString && c >= '0' && c <= '9')
        {
            // The byte before a run of digits tells which part of the number it is. In -12.5e-3
            // the run 12 is the whole part, 5 follows the point, and 3 follows a minus that itself
            // follows e. The length test keeps p[-2] inside the text.
            if (wholeDigits == 0)
                wholePart = before != '.' && before != 'e' && before != 'E' && before != '+'
                            && ! (before == '-' && p - text.toRawUTF8() >= 2 && (p[-2] == 'e' || p[-2] == 'E'));
            // Any 18 digits fit an int64, whose limit is about 9.22e18, but 19 nines do not, so
            // the 19th digit is refused. Digits of the fraction and the exponent are not counted.
            if (wholePart && ++wholeDigits > 18)
                return juce::Result::fail ("JSON number too long");
            // The loop's own step still runs and sets before for the next byte.
            continue;
        }
        wholeDigits = 0;
        if (inString)
        {
            // An escaped byte is skipped whatever it is, so an escaped quote does not end the
            // string, while the quote after an escaped backslash does.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            // Brackets inside strings never get here. With the default limit, 64 open levels pass
            // and the 65th is refused.
            if (++depth > maxDepth)
                return juce::Result::fail ("JSON nested too deeply");
        }
        else if (c == ']' || c == '}')
            --depth;
    }
    auto parsed = juce::JSON::parse (text, result);
    if (parsed.failed())
        return juce::Result::fail ("JSON not readable: " + parsed.getErrorMessage());
    return juce::Result::ok();
}
} // namespace landed

namespace
{
// A catalogue as the service publishes it and the cache keeps it, grown to 4 MiB.
const juce::MemoryBlock& catalogueBytes()
{
    // Built once, on first use. The size is tested before each entry, so the text passes 4 MiB by
    // less than one entry and the closing brackets. Values vary with i to mix number lengths:
    // entry 3 has sort 3, tune 3 and echo 1.11.
    static const juce::MemoryBlock bytes = [] {
        juce::MemoryOutputStream out;
        out << "{\"rev\": 7, \"presets\": [";
        for (int i = 0; out.getDataSize() < 4 * 1024 * 1024; ++i)
        {
            if (i > 0)
                out << ",";
            out << "{\"key\": \"online:preset-" << i << "\", \"name_vi\": \"" << juce::String (juce::CharPointer_UTF8 ("Giọng số ")) << i
                << "\", \"name_en\": \"Voice " << i << "\", \"desc_vi\": \""
                << juce::String (juce::CharPointer_UTF8 ("Mô tả dài cho giọng hát số ")) << i
                << "\", \"desc_en\": \"A long description of voice " << i << "\", \"sort\": " << (i % 10)
                << ", \"hidden\": " << (i % 7 == 0 ? "true" : "false")
                << ", \"values\": {\"tune\": " << (i % 100) << ", \"tuneMode\": 1, \"lowCut\": 90, \"eq0\": -1.5, \"eq3\": "
                << juce::String (std::sin (i) * 6.0, 4) << ", \"reverb\": 35.25, \"reverbMode\": 1, \"retune\": 120, \"echo\": "
                << juce::String (i * 0.37, 2) << "}}";
        }
        out << "]}";
        return out.getMemoryBlock();
    }();
    return bytes;
}

// Decoded once, so that the benchmarks that start from a string do not time the decoding.
const juce::String& catalogueText()
{
    static const juce::String text = catalogueBytes().toString();
    return text;
}

const juce::var& catalogue()
{
    static const juce::var value = [] {
        juce::var v;
        // Outside the landed namespace this name means the program's own reader. Both writers then
        // get the same tree.
        parseJsonSafely (catalogueBytes(), v);
        return v;
    }();
    return value;
}

void label (benchmark::State& state)
{
    // Called after the loop, when the iteration count is final. The rate is based on the
    // catalogue's source bytes for the writers as well, so a multi-line run is not credited for
    // its longer output.
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) catalogueBytes().getSize());
    state.SetLabel (juce::String ((double) catalogueBytes().getSize() / (1024.0 * 1024.0), 2).toStdString() + " MiB");
}
} // namespace

static void BM_JsonParseCatalogue_Landed (benchmark::State& state)
{
    const auto& text = catalogueText();
    for (auto _ : state)
    {
        // Declared inside the loop, so freeing the tree of the former pass is part of the time, in
        // all three parse benchmarks.
        juce::var root;
        const auto r = landed::parseJsonSafely (text, root);
        if (r.failed())
            state.SkipWithError (r.getErrorMessage().toRawUTF8());
        benchmark::DoNotOptimize (root);
    }
    label (state);
}
BENCHMARK (BM_JsonParseCatalogue_Landed)->Unit (benchmark::kMillisecond);

// From the bytes, as the stores and web replies read.
static void BM_JsonParseCatalogue_New (benchmark::State& state)
{
    const auto& bytes = catalogueBytes();
    for (auto _ : state)
    {
        juce::var root;
        const auto r = parseJsonSafely (bytes, root);
        if (r.failed())
            state.SkipWithError (r.getErrorMessage().toRawUTF8());
        benchmark::DoNotOptimize (root);
    }
    label (state);
}
BENCHMARK (BM_JsonParseCatalogue_New)->Unit (benchmark::kMillisecond);

// From a juce::String, as the landed reader was called.
static void BM_JsonParseCatalogue_NewFromText (benchmark::State& state)
{
    const auto& text = catalogueText();
    for (auto _ : state)
    {
        juce::var root;
        parseJsonSafely (text, root);
        benchmark::DoNotOptimize (root);
    }
    label (state);
}
BENCHMARK (BM_JsonParseCatalogue_NewFromText)->Unit (benchmark::kMillisecond);

static void BM_JsonWriteCatalogue_Landed (benchmark::State& state)
{
    // Fetched before the loop, since the first call parses the whole catalogue.
    const auto& value = catalogue();
    for (auto _ : state)
        benchmark::DoNotOptimize (landed::writeJson (value, JsonLayout::compact, 15, JsonLineEnd::lf));
    label (state);
}
BENCHMARK (BM_JsonWriteCatalogue_Landed)->Unit (benchmark::kMillisecond);

static void BM_JsonWriteCatalogue_New (benchmark::State& state)
{
    const auto& value = catalogue();
    for (auto _ : state)
        benchmark::DoNotOptimize (writeJson (value, JsonLayout::compact));
    label (state);
}
BENCHMARK (BM_JsonWriteCatalogue_New)->Unit (benchmark::kMillisecond);

static void BM_JsonWriteCatalogueMultiLine_Landed (benchmark::State& state)
{
    const auto& value = catalogue();
    for (auto _ : state)
        benchmark::DoNotOptimize (landed::writeJson (value, JsonLayout::multiLine, 15, JsonLineEnd::crlf));
    label (state);
}
BENCHMARK (BM_JsonWriteCatalogueMultiLine_Landed)->Unit (benchmark::kMillisecond);

static void BM_JsonWriteCatalogueMultiLine_New (benchmark::State& state)
{
    // This call names its decimals only because the line end follows them in the argument list;
    // the compact run above leaves both to their defaults.
    const auto& value = catalogue();
    for (auto _ : state)
        benchmark::DoNotOptimize (writeJson (value, JsonLayout::multiLine, jsonExactDecimals, JsonLineEnd::crlf));
    label (state);
}
BENCHMARK (BM_JsonWriteCatalogueMultiLine_New)->Unit (benchmark::kMillisecond);
