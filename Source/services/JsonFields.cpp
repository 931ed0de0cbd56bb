#include "services/JsonFields.h"
#include "platform/Files.h"
#include "platform/NumberText.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <charconv>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace
{
const juce::var* member (const juce::var& object, const juce::Identifier& name)
{
    auto* dynamic = object.getDynamicObject();
    if (dynamic == nullptr)
        return nullptr;
    auto* value = dynamic->getProperties().getVarPointer (name);
    if (value == nullptr || value->isMethod())
        return nullptr;
    return value;
}

double numberIn (const juce::var& value) { return value.isString() ? mirel::platform::numberInText (value.toString()) : (double) value; }

// A double outside the target type would make the plain cast undefined, and so would the
// framework's text reader on the most negative number: both go through a double, cut towards
// zero, then clamped.
template <typename Int>
Int wholeNumber (const juce::var& value)
{
    if (! value.isDouble() && ! value.isString())
        return static_cast<Int> (value);
    const double d = std::trunc (numberIn (value));
    if (std::isnan (d))
        return 0;
    if (d >= (double) std::numeric_limits<Int>::max())
        return std::numeric_limits<Int>::max();
    if (d <= (double) std::numeric_limits<Int>::min())
        return std::numeric_limits<Int>::min();
    return static_cast<Int> (d);
}
} // namespace

juce::String jsonString (const juce::var& object, const juce::Identifier& name, const juce::String& fallback)
{
    const auto* value = member (object, name);
    return value != nullptr ? value->toString() : fallback;
}

int jsonInt (const juce::var& object, const juce::Identifier& name, int fallback)
{
    const auto* value = member (object, name);
    return value != nullptr ? wholeNumber<int> (*value) : fallback;
}

juce::int64 jsonInt64 (const juce::var& object, const juce::Identifier& name, juce::int64 fallback)
{
    const auto* value = member (object, name);
    return value != nullptr ? wholeNumber<juce::int64> (*value) : fallback;
}

bool jsonBool (const juce::var& object, const juce::Identifier& name, bool fallback)
{
    const auto* value = member (object, name);
    return value != nullptr ? jsonTruth (*value) : fallback;
}

bool jsonTruth (const juce::var& value)
{
    if (! value.isString())
        return static_cast<bool> (value);
    // The whole number the text begins with is not 0 (as the framework reads it, without its
    // overflow on the most negative int).
    const auto text = value.toString().trim();
    auto c = text.getCharPointer();
    if (*c == '-')
        ++c;
    for (; c.isDigit(); ++c)
        if (*c != '0')
            return true;
    return text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes");
}

double jsonNumber (const juce::var& value, double fallback)
{
    const double d = numberIn (value);
    return std::isfinite (d) ? d : fallback;
}

double jsonDouble (const juce::var& object, const juce::Identifier& name, double fallback)
{
    const auto* value = member (object, name);
    return value != nullptr ? jsonNumber (*value, fallback) : fallback;
}

juce::String textFromUtf8Bytes (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};
    juce::HeapBlock<char> copy (size + 4, true);
    std::memcpy (copy.get(), data, size);
    return juce::String::fromUTF8 (copy.get(), (int) size);
}

namespace
{
// Builds the juce::var from the parser's events. The parser keeps its own stack of open
// containers and never recurses; this handler keeps the open containers of the result and
// stops the parse as soon as one more would be deeper than the limit.
class VarBuilder
{
public:
    using Json = nlohmann::json;

    explicit VarBuilder (int depthLimit) : maxDepth (depthLimit) { open.reserve (16); }

    juce::var root;
    juce::String error;

    bool null() { return add (juce::var()); }
    bool boolean (bool v) { return add (juce::var (v)); }

    bool number_integer (Json::number_integer_t v)
    {
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return add (juce::var ((int) v));
        return add (juce::var ((juce::int64) v));
    }

    bool number_unsigned (Json::number_unsigned_t v)
    {
        if (v <= (Json::number_unsigned_t) std::numeric_limits<int>::max())
            return add (juce::var ((int) v));
        if (v <= (Json::number_unsigned_t) std::numeric_limits<juce::int64>::max())
            return add (juce::var ((juce::int64) v));
        return add (juce::var ((double) v)); // rounds to the nearest double, as the text would
    }

    // The parser refuses a number that overflows a double before it gets here.
    bool number_float (Json::number_float_t v, const Json::string_t&) { return add (juce::var ((double) v)); }

    bool string (Json::string_t& v) { return add (juce::var (textOf (v))); }

    bool binary (Json::binary_t&) { return fail ("JSON holds binary data"); } // never from JSON text

    bool start_object (std::size_t)
    {
        if (! deeper())
            return false;
        auto* object = new juce::DynamicObject();
        juce::var held (object);
        add (juce::var (held));
        open.push_back ({ std::move (held), object, nullptr, {}, false });
        return true;
    }

    bool key (Json::string_t& name)
    {
        // An Identifier can be neither empty nor hold a NUL: such a member is skipped.
        auto& top = open.back();
        top.skipMember = name.empty() || std::memchr (name.data(), 0, name.size()) != nullptr;
        if (! top.skipMember)
            top.key = juce::Identifier (juce::String::CharPointerType (name.data()),
                                        juce::String::CharPointerType (name.data() + name.size()));
        return true;
    }

    bool end_object()
    {
        open.pop_back();
        return true;
    }

    bool start_array (std::size_t)
    {
        if (! deeper())
            return false;
        juce::var held { juce::Array<juce::var>() };
        auto* items = held.getArray(); // shared by every copy of the var, so it stays where it is
        add (juce::var (held));
        open.push_back ({ std::move (held), nullptr, items, {}, false });
        return true;
    }

    bool end_array()
    {
        open.pop_back();
        return true;
    }

    bool parse_error (std::size_t position, const std::string&, const nlohmann::detail::exception& e)
    {
        return fail ("JSON not readable at byte " + juce::String ((juce::int64) position) + ": " + reasonOf (e.what()));
    }

    // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error while parsing
    // value - invalid literal; last read: '...'" without the library's tag, place and quoted input.
    static juce::String reasonOf (const char* what)
    {
        // as bytes: the quoted input may be no UTF-8
        std::string text (what);
        if (! text.empty() && text[0] == '[')
            if (const auto tag = text.find ("] "); tag != std::string::npos)
                text.erase (0, tag + 2);
        if (const auto place = text.find (": "); place != std::string::npos)
            text.erase (0, place + 2);
        if (const auto quoted = text.find ("; last read"); quoted != std::string::npos)
            text.erase (quoted);
        for (auto& c : text)
            if ((unsigned char) c < 0x20 || (unsigned char) c >= 0x7f)
                c = '?';
        return juce::String (text.c_str());
    }

private:
    // An open container, held here too: the member it fills may be one that is skipped.
    struct Open
    {
        juce::var held;
        juce::DynamicObject* object;
        juce::Array<juce::var>* items;
        juce::Identifier key;
        bool skipMember;
    };

    const int maxDepth;
    std::vector<Open> open;

    bool fail (const juce::String& why)
    {
        if (error.isEmpty())
            error = why;
        return false;
    }

    bool deeper()
    {
        if ((int) open.size() >= maxDepth)
            return fail ("JSON nested too deeply");
        return true;
    }

    bool add (juce::var&& value)
    {
        if (open.empty())
        {
            root = std::move (value);
            return true;
        }
        auto& top = open.back();
        if (top.items != nullptr)
            top.items->add (std::move (value));
        else if (! top.skipMember)
            top.object->setProperty (top.key, std::move (value));
        return true;
    }

    // The parser has checked the UTF-8 and turned every escape into it.
    static juce::String textOf (const std::string& text)
    {
        const auto* nul = static_cast<const char*> (std::memchr (text.data(), 0, text.size()));
        const auto size = nul != nullptr ? (size_t) (nul - text.data()) : text.size();
        return juce::String::fromUTF8 (text.data(), (int) size);
    }
};
} // namespace

juce::Result parseJsonSafely (const void* data, size_t size, juce::var& result, int maxDepth)
{
    result = juce::var();
    const auto* begin = static_cast<const char*> (data);
    if (begin == nullptr || size == 0)
        return juce::Result::fail ("JSON not readable: the text is empty");
    // The library takes a NUL byte for the end of the text; JSON has none outside a string, and
    // none unescaped inside one.
    if (std::memchr (begin, 0, size) != nullptr)
        return juce::Result::fail ("JSON not readable: the text holds a NUL byte");

    VarBuilder builder (maxDepth);
    bool ok = false;
    try
    {
        ok = nlohmann::json::sax_parse (begin, begin + size, &builder, nlohmann::json::input_format_t::json, true, false);
    }
    catch (const std::bad_alloc&)
    {
        builder.error = "JSON not readable: out of memory";
        ok = false;
    }
    catch (const std::exception& e)
    {
        builder.error = "JSON not readable: " + VarBuilder::reasonOf (e.what()).substring (0, 200);
        ok = false;
    }
    if (! ok)
        return juce::Result::fail (builder.error.isNotEmpty() ? builder.error : juce::String ("JSON not readable"));
    result = std::move (builder.root);
    return juce::Result::ok();
}

juce::Result parseJsonSafely (const juce::MemoryBlock& bytes, juce::var& result, int maxDepth)
{
    return parseJsonSafely (bytes.getData(), bytes.getSize(), result, maxDepth);
}

juce::Result parseJsonSafely (const juce::String& text, juce::var& result, int maxDepth)
{
    return parseJsonSafely (text.toRawUTF8(), text.getNumBytesAsUTF8(), result, maxDepth);
}

juce::Result parseJsonFile (const juce::File& file, juce::var& result, juce::int64 maxBytes, int maxDepth)
{
    result = juce::var();
    if (! file.existsAsFile())
        return juce::Result::fail ("the file is missing");
    // A FIFO or a device in the file's place would hold a blocking open or read for ever.
    if (! mirel::platform::isRegularFile (file))
        return juce::Result::fail ("the file is not a regular file");
    if (file.getSize() > maxBytes)
        return juce::Result::fail ("the file is too large");
    const auto bytes = mirel::platform::readSmallRegularFile (file, maxBytes);
    if (! bytes)
        return juce::Result::fail ("the file cannot be read");
    return parseJsonSafely (*bytes, result, maxDepth);
}
