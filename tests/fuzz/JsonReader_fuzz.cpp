// The program's JSON reader against a reference: the same bytes to parseJsonSafely and to the
// library's own DOM parser (nlohmann::json::parse), which must take and refuse the same texts and
// read the same values. The reader's documented limits are the only differences allowed: no NUL
// byte anywhere (the library takes one for the end of the text), at most 64 levels, members whose
// name is empty or holds a NUL skipped, string values cut at a \u0000. What the reader takes, the
// writer writes so that both read it back the same. The GCC build replays the seeds through the
// same entry point as an ordinary test (test_JsonReaderCorpus).
#include "services/JsonFields.h"
#include "services/JsonWriter.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace jsonreaderfuzz
{
using Json = nlohmann::json;

constexpr int maxDepth = 64;

inline void check (bool ok, const char* what)
{
    if (! ok)
    {
        std::fprintf (stderr, "JSON reader fuzz: %s\n", what);
        std::abort();
    }
}

// Levels of arrays and objects, counted without recursion.
inline int depthOf (const Json& root)
{
    int deepest = 0;
    std::vector<std::pair<const Json*, int>> todo { { &root, 0 } };
    while (! todo.empty())
    {
        const auto [value, depth] = todo.back();
        todo.pop_back();
        if (! value->is_structured())
            continue;
        deepest = std::max (deepest, depth + 1);
        for (const auto& child : *value)
            todo.push_back ({ &child, depth + 1 });
    }
    return deepest;
}

inline juce::String cutAtNul (const std::string& s)
{
    const auto* nul = static_cast<const char*> (std::memchr (s.data(), 0, s.size()));
    return juce::String::fromUTF8 (s.data(), (int) (nul != nullptr ? (size_t) (nul - s.data()) : s.size()));
}

inline bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof (double)) == 0; }

inline bool isWhole (const juce::var& v) { return v.isInt() || v.isInt64(); }

// Our value against the reference's (the depth is bounded by the reader's limit).
inline bool sameAsReference (const juce::var& ours, const Json& theirs)
{
    switch (theirs.type())
    {
        case Json::value_t::null: return ours.isVoid();
        case Json::value_t::boolean: return ours.isBool() && (bool) ours == theirs.get<bool>();
        case Json::value_t::number_integer:
        {
            const auto n = theirs.get<std::int64_t>();
            return isWhole (ours) && (juce::int64) ours == n
                   && ours.isInt() == (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max());
        }
        case Json::value_t::number_unsigned:
        {
            const auto n = theirs.get<std::uint64_t>();
            if (n <= (std::uint64_t) std::numeric_limits<juce::int64>::max())
                return isWhole (ours) && (juce::int64) ours == (juce::int64) n;
            return ours.isDouble() && sameBits ((double) ours, (double) n);
        }
        case Json::value_t::number_float: return ours.isDouble() && sameBits ((double) ours, theirs.get<double>());
        case Json::value_t::string: return ours.isString() && ours.toString() == cutAtNul (theirs.get_ref<const std::string&>());
        case Json::value_t::array:
        {
            const auto* items = ours.getArray();
            if (items == nullptr || (size_t) items->size() != theirs.size())
                return false;
            for (size_t i = 0; i < theirs.size(); ++i)
                if (! sameAsReference (items->getReference ((int) i), theirs[i]))
                    return false;
            return true;
        }
        case Json::value_t::object:
        {
            auto* object = ours.getDynamicObject();
            if (object == nullptr)
                return false;
            int kept = 0;
            for (auto member = theirs.begin(); member != theirs.end(); ++member)
            {
                const auto& name = member.key();
                if (name.empty() || name.find ('\0') != std::string::npos)
                    continue;
                ++kept;
                const auto* mine = object->getProperties().getVarPointer (
                    juce::Identifier (juce::String::fromUTF8 (name.data(), (int) name.size())));
                if (mine == nullptr || ! sameAsReference (*mine, member.value()))
                    return false;
            }
            return kept == object->getProperties().size();
        }
        case Json::value_t::binary:
        case Json::value_t::discarded:
        default: return false;
    }
}

// Strict sameness of two values of ours (a double written as whole digits may read back whole).
inline bool same (const juce::var& a, const juce::var& b)
{
    if (a.isVoid() || a.isBool() || a.isString())
        return a.isVoid() == b.isVoid() && a.isBool() == b.isBool() && a.isString() == b.isString()
               && (a.isVoid() || a.toString() == b.toString());
    if (isWhole (a))
        return isWhole (b) && (juce::int64) a == (juce::int64) b;
    if (a.isDouble())
        return (b.isDouble() && sameBits ((double) a, (double) b))
               || (isWhole (b) && sameBits ((double) a, (double) (juce::int64) b));
    if (const auto* items = a.getArray())
    {
        const auto* others = b.getArray();
        if (others == nullptr || others->size() != items->size())
            return false;
        for (int i = 0; i < items->size(); ++i)
            if (! same (items->getReference (i), others->getReference (i)))
                return false;
        return true;
    }
    auto* object = a.getDynamicObject();
    auto* other = b.getDynamicObject();
    if (object == nullptr || other == nullptr || object->getProperties().size() != other->getProperties().size())
        return false;
    for (int i = 0; i < object->getProperties().size(); ++i)
        if (object->getProperties().getName (i) != other->getProperties().getName (i)
            || ! same (object->getProperties().getValueAt (i), other->getProperties().getValueAt (i)))
            return false;
    return true;
}

inline void run (const uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);
    juce::var ours;
    const auto result = parseJsonSafely (text, size, ours, maxDepth);
    check (result.wasOk() || (ours.isVoid() && result.getErrorMessage().isNotEmpty()), "a refusal without a message");

    const auto theirs = Json::parse (text, text + size, nullptr, false);
    const bool nul = std::memchr (text, 0, size) != nullptr;
    const bool expected = ! theirs.is_discarded() && ! nul && depthOf (theirs) <= maxDepth;
    if (result.wasOk() != expected)
    {
        std::fprintf (stderr, "ours: %s, reference: %s, NUL: %d\n", result.wasOk() ? "took" : result.getErrorMessage().toRawUTF8(),
                      theirs.is_discarded() ? "refused" : "took", (int) nul);
        check (false, "the reader and the reference disagree");
    }
    if (! expected)
        return;
    check (sameAsReference (ours, theirs), "the reader read another value than the reference");

    // What the reader took, the writer writes so that both readers take it back unchanged.
    for (const auto layout : { JsonLayout::compact, JsonLayout::multiLine })
    {
        const auto written = writeJson (ours, layout);
        juce::var again;
        const auto reread = parseJsonSafely (written, again, maxDepth);
        const bool kept = reread.wasOk() && same (ours, again);
        if (! kept || writeJson (again, layout) != written)
            std::fprintf (stderr, "written: %s\nread back: %s\n", written.toRawUTF8(), reread.getErrorMessage().toRawUTF8());
        check (reread.wasOk(), "the reader refuses what the writer wrote");
        check (kept, "a value changed on its way out and in");
        check (writeJson (again, layout) == written, "the text changed in a second round");
        const auto utf8 = written.toStdString();
        check (Json::accept (utf8), "the reference refuses what the writer wrote");
    }
}
} // namespace jsonreaderfuzz

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    jsonreaderfuzz::run (data, size);
    return 0;
}
