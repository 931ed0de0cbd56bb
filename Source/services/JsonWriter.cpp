/*
 * Turns a juce::var tree into JSON text. writeJson sets up one Writer, whose value() picks the
 * form of a node, while list() and members() call value() again, one level deeper, for what they
 * hold. They append to one shared stream, so the order of the calls is the order of the text.
 * Finite doubles go through writeNumber, and string values and member names share one escaping
 * routine.
 */
#include "services/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#if defined(__SSE2__)
    #include <xmmintrin.h>
#endif

namespace
{
// The length of the valid UTF-8 sequence at p (RFC 3629: no overlong forms, no surrogates, nothing
// past U+10FFFF), or 0. p points into a NUL-terminated text, and NUL is no continuation byte.
int utf8SequenceLength (const unsigned char* p)
{
    const auto c = p[0];
    const auto continues = [] (unsigned char b) { return (b & 0xC0) == 0x80; };
    // 0xC0 and 0xC1 are left out because they could only start overlong forms.
    if (c >= 0xC2 && c <= 0xDF)
        return continues (p[1]) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF)
    {
        // The second byte's range does the strict part: after 0xE0 a value under 0xA0 would be
        // overlong, after 0xED one over 0x9F a surrogate. The checks run left to right and a NUL
        // fails each, so nothing behind the end of the text is read.
        const auto low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
        return p[1] >= low && p[1] <= high && continues (p[2]) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4)
    {
        const auto low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
        return p[1] >= low && p[1] <= high && continues (p[2]) && continues (p[3]) ? 4 : 0;
    }
    return 0;
}

std::uint64_t bitsOf (double v)
{
    // The shift in isZero drops the sign bit, so 0.0 and -0.0 both count as zero.
    std::uint64_t bits = 0;
    std::memcpy (&bits, &v, sizeof (v));
    return bits;
}

// By its bits: with denormals taken as zero (a flag that a library loaded with the program may
// set for the whole process), 5e-324 == 0.0 holds.
bool isZero (double v) { return (bitsOf (v) << 1) == 0; }

// Lets a denormal be printed as itself while the flags that take denormals for zero are set.
struct ExactDenormals
{
#if defined(__SSE2__)
    // The register belongs to the thread, so the destructor puts back the flags the caller had.
    const unsigned int saved = _mm_getcsr();
    ExactDenormals() { _mm_setcsr (saved & ~0x8040u); } // flush-to-zero and denormals-are-zero off
    ~ExactDenormals() { _mm_setcsr (saved); }
#endif
};

// Writes a finite double into text (64 bytes) and returns the end.
char* writeNumber (double v, int decimals, char* text)
{
    char* const end = text + 64;
    if (decimals >= 0)
    {
        // The largest double has 309 digits before the point; with the sign, the point and at most
        // 30 decimals it fits.
        char fixed[400];
        const auto r = std::to_chars (fixed, fixed + sizeof (fixed), v, std::chars_format::fixed, std::min (decimals, 30));
        double rounded = v;
        if (r.ec == std::errc() && std::from_chars (fixed, r.ptr, rounded).ec == std::errc())
            v = rounded;
        // With 2 decimals, 0.126 becomes "0.13" and is read back as 0.13, whereas -0.001 becomes
        // "-0.00" and ends here as a plain 0 without its sign.
        if (isZero (v))
        {
            *text = '0';
            return text + 1;
        }
    }
    if (isZero (v))
    {
        // "-0" would read back as the integer 0
        const char* zero = std::signbit (v) ? "-0.0" : "0";
        const auto length = std::char_traits<char>::length (zero);
        std::copy (zero, zero + length, text);
        return text + length;
    }
    const double magnitude = std::abs (v);
    if (magnitude >= 1.0e-6 && magnitude < 1.0e21)
        return std::to_chars (text, end, v, std::chars_format::fixed).ptr;

    // d.ddde+XX as d.dddeX, d.ddde-0X as d.ddde-X
    char* p = nullptr;
    // Zero has returned already, so empty exponent bits mean a denormal.
    if ((bitsOf (v) & 0x7FF0000000000000ull) == 0)
    {
        const ExactDenormals exact;
        p = std::to_chars (text, end, v, std::chars_format::scientific).ptr;
    }
    else
        p = std::to_chars (text, end, v, std::chars_format::scientific).ptr;
    char* e = std::find (text, p, 'e');
    if (e == p)
        return p;
    // The exponent is rewritten in place; out never passes digits, so no character is lost before
    // it is copied. "1e+30" becomes "1e30" and "5e-07" becomes "5e-7".
    char* digits = e + 1;
    char* out = digits;
    if (*digits == '+')
        ++digits;
    else if (*digits == '-')
        *out++ = *digits++;
    // Stops before the last digit, so the exponent keeps at least one.
    while (digits + 1 < p && *digits == '0')
        ++digits;
    while (digits < p)
        *out++ = *digits++;
    return out;
}

struct Writer
{
    // writeJson fills these members by position, so their order matters.
    JsonLayout layout;
    int decimals;
    const char* newLine;
    juce::MemoryOutputStream out;

    void breakLine (int depth)
    {
        out << newLine;
        for (int i = 0; i < depth; ++i)
            out << "  ";
    }

    void separator()
    {
        out << (layout == JsonLayout::oneLine ? ", " : ",");
    }

    void colon()
    {
        out << (layout == JsonLayout::compact ? ":" : ": ");
    }

    void string (const juce::String& text)
    {
        out << '"';
        const auto* p = reinterpret_cast<const unsigned char*> (text.toRawUTF8());
        // Bytes that need no change are gathered into a run and written in one go. For a"b the run
        // a is flushed, the escaped quote follows, and a new run starts at b.
        const auto* runStart = p;
        const auto flush = [&] { out.write (runStart, static_cast<size_t> (p - runStart)); };
        for (;;)
        {
            const auto c = *p;
            if (c >= 0x80)
            {
                if (const int length = utf8SequenceLength (p); length > 0)
                {
                    p += length;
                    continue;
                }
                flush();
                out.write ("\xEF\xBF\xBD", 3); // U+FFFD for a byte that is no UTF-8
                // Steps over one byte only, so a valid character right behind a broken sequence
                // survives; E2 82 before an A gives two U+FFFD and then the A.
                runStart = ++p;
                continue;
            }
            if (c != 0 && c >= 0x20 && c != '"' && c != '\\')
            {
                ++p;
                continue;
            }
            flush();
            // The flush above has already written the last run.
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
                    // Only control characters get here, so the escape is six characters and its
                    // end mark fits.
                    char code[8];
                    std::snprintf (code, sizeof (code), "\\u%04x", c);
                    out << code;
                }
            }
            runStart = ++p;
        }
        out << '"';
    }

    void number (double v)
    {
        if (! std::isfinite (v))
        {
            out << "null";
            return;
        }
        char text[64];
        out.write (text, static_cast<size_t> (writeNumber (v, decimals, text) - text));
    }

    void integer (juce::int64 v)
    {
        // The longest value, -9223372036854775808, takes 20 characters.
        char text[24];
        out.write (text, static_cast<size_t> (std::to_chars (text, text + sizeof (text), v).ptr - text));
    }

    void value (const juce::var& v, int depth)
    {
        // An object that is neither an array nor a DynamicObject falls through to the last branch
        // and is written as null too.
        if (v.isVoid() || v.isUndefined() || v.isMethod() || v.isBinaryData())
            out << "null";
        else if (v.isBool())
            out << (static_cast<bool> (v) ? "true" : "false");
        else if (v.isInt() || v.isInt64())
            integer (static_cast<juce::int64> (v));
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
        // Returns before any line break, so an empty array stays "[]" in the multi-line layout.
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
        // The closing bracket goes back to the depth of the line that opened the array, one level
        // left of its items.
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
    // The line end shows in the multi-line layout only, and no line break follows the last
    // bracket.
    Writer writer { layout, maxDecimals, lineEnd == JsonLineEnd::crlf ? "\r\n" : "\n", {} };
    writer.value (value, 0);
    return writer.out.toUTF8();
}
