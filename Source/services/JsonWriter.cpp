#include "services/JsonWriter.h"

#include <cmath>
#include <cstdio>

namespace
{
struct Writer
{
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
        const char* p = text.toRawUTF8();
        const char* runStart = p;
        for (;; ++p)
        {
            const auto c = static_cast<unsigned char> (*p);
            if (c != 0 && c >= 0x20 && c != '"' && c != '\\')
                continue;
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
        if (! std::isfinite (v))
        {
            out << "null";
            return;
        }
        char text[400];
        std::snprintf (text, sizeof (text), "%.*f", juce::jlimit (0, 30, decimals), v);
        juce::String s (text);
        if (s.containsChar ('.'))
        {
            s = s.trimCharactersAtEnd ("0");
            if (s.endsWithChar ('.'))
                s = s.dropLastCharacters (1);
        }
        if (s == "-0")
            s = "0";
        out << s;
    }

    void value (const juce::var& v, int depth)
    {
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
    Writer writer { layout, maxDecimals, lineEnd == JsonLineEnd::crlf ? "\r\n" : "\n", {} };
    writer.value (value, 0);
    return writer.out.toUTF8();
}
