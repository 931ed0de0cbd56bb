/*
 * Holds one chat request to the rules of its dialect and returns the departures found as
 * sentences; an empty list means none. Method, path and headers come first, then the body is
 * parsed, and a body that is no JSON object ends the check. Next the top-level member names are
 * compared, in order, with a list built from the connection, followed by values, tools and
 * messages. The checks share one Findings list that drops repeated sentences, so a rule broken in
 * the same words by several messages is reported once. The HttpRequest overloads end in the same
 * checks.
 */
#include "ChatProtocol.h"

#include "services/JsonFields.h"
#include "services/JsonWriter.h"

#include <set>

namespace mireltest
{
namespace
{
using juce::String;
using juce::var;

bool isObject (const var& v) { return v.getDynamicObject() != nullptr; }

// Void for a missing member and also when the value is no object, so lookups can be chained: the
// name of a call without a "function" is simply void.
var member (const var& object, const char* name)
{
    return isObject (object) ? object.getDynamicObject()->getProperty (name) : var();
}

// Tells "content": null from a message with no "content", which member() returns as void in both
// cases.
bool has (const var& object, const char* name)
{
    return isObject (object) && object.getDynamicObject()->hasProperty (name);
}

// Names come in the order in which the object holds them, which is what lets checkOrder compare
// positions. A value that is no object has no names.
juce::StringArray memberNames (const var& object)
{
    juce::StringArray names;
    if (isObject (object))
        for (const auto& property : object.getDynamicObject()->getProperties())
            names.add (property.name.toString());
    return names;
}

bool isNonEmptyString (const var& v) { return v.isString() && v.toString().isNotEmpty(); }

// Both integer types are tried because JUCE holds large whole numbers as int64. A double, a text
// or a bool fails, whatever its value.
bool isPositiveInteger (const var& v)
{
    return (v.isInt() && (int) v > 0) || (v.isInt64() && (juce::int64) v > 0);
}

// Compares nested values by their text, since == on two vars that hold objects only asks whether
// they are the same object. The order of nested members therefore counts.
String jsonOf (const var& v) { return writeJson (v, JsonLayout::compact); }

// Cuts the scheme and host: what is left as "host/v1/messages" gives "/v1/messages", and a URL
// without a slash after the host gives "/". A query stays in the result and so fails the path
// comparison.
String pathOfUrl (const String& url)
{
    const auto rest = url.fromFirstOccurrenceOf ("://", false, false);
    const int slash = rest.indexOfChar ('/');
    return slash < 0 ? String ("/") : rest.substring (slash);
}

// Parameters and case are ignored, so "Application/JSON; charset=utf-8" passes.
bool isJsonContentType (const String& value)
{
    return value.upToFirstOccurrenceOf (";", false, false).trim().equalsIgnoreCase ("application/json");
}

bool isToolName (const String& name)
{
    // containsOnly is true for an empty text, hence the separate test. A name of 64 characters
    // passes, one of 65 does not.
    return name.isNotEmpty() && name.length() <= 64
           && name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-");
}

struct Findings
{
    juce::StringArray list;
    void add (const String& violation) { list.addIfNotAlreadyThere (violation); }
};

// The body as one JSON object; nullptr-like void when it is not.
var parseBody (const String& body, Findings& found)
{
    var parsed;
    // An array or a bare value may be valid JSON but is refused too. Callers test the result with
    // isObject and stop there, so one bad body does not bring a row of findings about missing
    // members.
    if (parseJsonSafely (body, parsed, 512).failed() || ! isObject (parsed))
    {
        found.add ("the body is not one JSON object");
        return {};
    }
    return parsed;
}

// How a dialect sends the key: the header, its value, and the other dialect's key header.
struct KeyHeader
{
    const char* name;
    // For an empty key this may still be "Bearer ", but checkHead compares it only when there is a
    // key.
    String value;
    const char* foreign;
};

// Method, path, content type, key and the provider's own headers.
void checkHead (const String& method, const String& path, const String& endpoint, const juce::StringPairArray& headers,
                const KeyHeader& key, const ChatConnection& connection, Findings& found)
{
    if (method != "POST")
        found.add ("the method is not POST");
    if (path != connection.basePath + endpoint)
        found.add ("the path is not " + connection.basePath + endpoint);
    if (! isJsonContentType (headers["Content-Type"]))
        found.add ("no \"Content-Type: application/json\"");
    if (connection.apiKey.isNotEmpty() && headers[key.name] != key.value)
        found.add ("no \"" + String (key.name) + "\" with the key");
    // Without a key the header itself is the violation, even if nothing follows "Bearer".
    if (connection.apiKey.isEmpty() && headers.containsKey (key.name))
        found.add ("\"" + String (key.name) + "\" without a key");
    if (headers.containsKey (key.foreign))
        found.add ("an \"" + String (key.foreign) + "\" header");
    for (int i = 0; i < connection.providerHeaders.size(); ++i)
    {
        const auto name = connection.providerHeaders.getAllKeys()[i];
        // A missing header reads as empty text, so without containsKey an expected empty value
        // would match a header that was never sent.
        if (! headers.containsKey (name) || headers[name] != connection.providerHeaders.getAllValues()[i])
            found.add ("the provider's header \"" + name + "\" is missing or differs");
    }
}

// The members that lead the body: the extra body while it is on, with "model" in the place it has
// there, else right after it.
juce::StringArray leadingMembers (const ChatConnection& connection)
{
    // An extra body {"a": 1, "model": "x", "b": 2} gives a, model, b; {"a": 1} gives a, model; a
    // void one gives only model.
    auto names = memberNames (connection.extraBody);
    names.addIfNotAlreadyThere ("model");
    return names;
}

void checkLeadingValues (const var& body, const ChatConnection& connection, Findings& found)
{
    // "model" is left out because the request may name another model than the extra body does;
    // below it only has to be a non-empty text. A missing member is compared as void and so
    // differs from any value but null.
    for (const auto& name : memberNames (connection.extraBody))
        if (name != "model" && jsonOf (member (body, name.toRawUTF8())) != jsonOf (member (connection.extraBody, name.toRawUTF8())))
            found.add ("the extra body member \"" + name + "\" differs");
    if (! isNonEmptyString (member (body, "model")))
        found.add ("\"model\" is not a non-empty text");
}

void checkOrder (const var& body, const juce::StringArray& expected, Findings& found)
{
    // The lists must match exactly, so a missing, an unknown and a misplaced member all end in
    // this one finding, which shows both lists.
    const auto actual = memberNames (body);
    if (actual != expected)
        found.add ("the members are [" + actual.joinIntoString (", ") + "], expected [" + expected.joinIntoString (", ")
                   + "]");
}

// Looks at the top level only; the properties inside the schema are not examined.
void checkSchema (const var& schema, const String& what, Findings& found)
{
    if (! isObject (schema) || member (schema, "type").toString() != "object" || ! member (schema, "type").isString())
        found.add (what + " is not an object schema with \"type\": \"object\"");
}

void checkToolNames (const juce::StringArray& names, Findings& found)
{
    std::set<String> seen;
    for (const auto& name : names)
    {
        if (! isToolName (name))
            found.add ("the tool name \"" + name + "\" is not 1 to 64 letters, digits, \"_\" or \"-\"");
        // insert reports false in second when the name is already in the set.
        if (! seen.insert (name).second)
            found.add ("the tool name \"" + name + "\" is listed twice");
    }
}

// For "[Tool result: read #7]" and a line feed, the prefix takes 14 characters and inside is "read
// #7". The " #" is at 4, so there is a name before it and an id after it.
bool isToolResultText (const String& text)
{
    if (! text.startsWith ("[Tool result: "))
        return false;
    const auto head = text.upToFirstOccurrenceOf ("\n", false, false);
    // Without a line feed upToFirstOccurrenceOf returns the whole text, so equal lengths mean that
    // the line feed is missing.
    if (head.length() == text.length() || ! head.endsWithChar (']'))
        return false;
    const auto inside = head.substring (14, head.length() - 1);
    // The last " #" is taken, so a name may hold one itself.
    const int hash = inside.lastIndexOf (" #");
    return hash > 0 && hash + 2 < inside.length();
}

void checkOpenAiMessages (const var& messages, const ChatConnection& connection, Findings& found)
{
    const auto* list = messages.getArray();
    if (list == nullptr || list->isEmpty())
    {
        found.add ("\"messages\" is not a non-empty array");
        return;
    }

    // An assistant message adds its call ids and each tool message takes one out, in any order.
    // The list has to be empty before another kind of message and at the end.
    juce::StringArray pending; // calls not answered yet
    int index = 0;
    for (const auto& message : *list)
    {
        const auto role = member (message, "role").toString();
        const auto content = member (message, "content");
        if (! isObject (message) || ! member (message, "role").isString()
            || ! (role == "system" || role == "user" || role == "assistant" || role == "tool"))
        {
            found.add ("a message has no role of system, user, assistant or tool");
            // Skipped messages are counted too, so a system message behind a malformed first one
            // is still reported as not being first.
            ++index;
            continue;
        }
        if (role != "tool" && ! pending.isEmpty())
        {
            found.add ("the call " + pending[0] + " is not answered by a tool message before the next message");
            // Cleared so that the same open calls are not reported again later. A tool message
            // that comes after this point answers no call.
            pending.clear();
        }

        if (role == "system")
        {
            if (index != 0)
                found.add ("a system message is not the first one");
            if (! content.isString())
                found.add ("the system message has no text content");
        }
        else if (role == "user")
        {
            if (! content.isString())
                found.add ("a user message has no text content");
            // The trigger has no space after the colon and is looser than the full form, so a near
            // miss such as "[Tool result:x" is caught while ordinary user text passes.
            if (connection.textTools && content.toString().startsWith ("[Tool result:")
                && ! isToolResultText (content.toString()))
                found.add ("a tool result does not start with \"[Tool result: NAME #ID]\" and a line feed");
        }
        else if (role == "assistant")
        {
            const auto calls = member (message, "tool_calls");
            if (connection.textTools && has (message, "tool_calls"))
                found.add ("an assistant message has \"tool_calls\" in text-only tool mode");
            const bool hasCalls = calls.getArray() != nullptr && ! calls.getArray()->isEmpty();
            // Null content is accepted only if it is written out and calls come with it; leaving
            // "content" out is a violation even then.
            if (! content.isString() && ! (content.isVoid() && has (message, "content") && hasCalls))
                found.add ("an assistant message has neither text content nor null content with calls");
            if (has (message, "tool_calls") && ! hasCalls)
                found.add ("\"tool_calls\" is not a non-empty array");
            if (hasCalls)
                for (const auto& call : *calls.getArray())
                {
                    const auto function = member (call, "function");
                    var arguments;
                    // The arguments have to be text that parses to an object: "{}" passes, but
                    // "[]" or an object that is not wrapped in a string fails.
                    if (! isNonEmptyString (member (call, "id")) || member (call, "type").toString() != "function"
                        || ! isNonEmptyString (member (function, "name")) || ! member (function, "arguments").isString()
                        || parseJsonSafely (member (function, "arguments").toString(), arguments, 512).failed()
                        || ! isObject (arguments))
                        found.add ("a tool call lacks \"id\", \"type\": \"function\", a name or arguments that hold a "
                                   "JSON object");
                    // Added even if the call is malformed, so that its answer is not reported as
                    // well.
                    pending.add (member (call, "id").toString());
                }
        }
        else // tool
        {
            if (connection.textTools)
                found.add ("a tool message in text-only tool mode");
            const auto id = member (message, "tool_call_id").toString();
            if (! content.isString())
                found.add ("a tool message has no text content");
            if (! pending.contains (id))
                found.add ("a tool message answers no call");
            // Once removed, a second answer to the same id counts as answering no call.
            pending.removeString (id);
        }
        ++index;
    }
    if (! pending.isEmpty())
        found.add ("the call " + pending[0] + " is not answered by a tool message");
}

// OpenAI-compatible tools wrap {"name", "description", "parameters"} in {"type": "function", "function": ...};
// Anthropic-style ones are {"name", "description", "input_schema"}.
void checkTools (const var& tools, bool anthropic, Findings& found)
{
    const auto* list = tools.getArray();
    if (list == nullptr || list->isEmpty())
    {
        found.add ("\"tools\" is not a non-empty array");
        return;
    }
    const char* schemaName = anthropic ? "input_schema" : "parameters";
    juce::StringArray names;
    for (const auto& tool : *list)
    {
        // From here on both dialects are handled alike: spec is the object that holds the name,
        // description and schema.
        const auto spec = anthropic ? tool : member (tool, "function");
        const bool wrapped = anthropic
                             || (memberNames (tool) == juce::StringArray ("type", "function")
                                 && member (tool, "type").toString() == "function");
        // The names are compared as ordered lists, so an additional or misplaced member of a tool
        // is a violation too.
        if (! wrapped || memberNames (spec) != juce::StringArray ("name", "description", schemaName)
            || ! member (spec, "name").isString() || ! member (spec, "description").isString())
            found.add (anthropic ? "a tool is not {\"name\", \"description\", \"input_schema\"}"
                                 : "a tool is not {\"type\": \"function\", \"function\": {\"name\", \"description\", \"parameters\"}}");
        checkSchema (member (spec, schemaName), "the \"" + String (schemaName) + "\" of a tool", found);
        names.add (member (spec, "name").toString());
    }
    // Runs after the loop because duplicates show only across the whole list. A tool without a
    // name is in it as an empty text and fails the name rule.
    checkToolNames (names, found);
}

void checkAnthropicMessages (const var& messages, const ChatConnection& connection, Findings& found)
{
    const auto* list = messages.getArray();
    if (list == nullptr || list->isEmpty())
    {
        found.add ("\"messages\" is not a non-empty array");
        return;
    }

    // Holds the ids of the directly preceding message only: here all results must come together in
    // the next message, while the OpenAI form spreads them over several.
    juce::StringArray pending; // tool_use ids of the assistant message before
    String expectedRole = "user";
    for (const auto& message : *list)
    {
        const auto role = member (message, "role").toString();
        const auto content = member (message, "content");
        if (role == "system")
            found.add ("a system role inside \"messages\"");
        else if (role != "user" && role != "assistant")
            found.add ("a message has no role of user or assistant");
        if (role != expectedRole)
            found.add (expectedRole == "user" && &message == list->begin() ? "the messages do not start with \"user\""
                                                                           : "the messages do not alternate user and assistant");
        // Follows the role that came, not the one expected, so one slip gives one finding. In
        // user, user, assistant the second message is reported and the third fits again.
        expectedRole = role == "user" ? "assistant" : "user";

        juce::StringArray uses, answered;
        bool textSeen = false;
        if (content.isString())
        {
            if (content.toString().trim().isEmpty())
                found.add ("a text content is blank");
            textSeen = true;
        }
        else if (const auto* blocks = content.getArray())
        {
            if (blocks->isEmpty())
                found.add ("a message has no content blocks");
            for (const auto& block : *blocks)
            {
                const auto type = member (block, "type").toString();
                if (type == "text")
                {
                    if (! member (block, "text").isString() || member (block, "text").toString().trim().isEmpty())
                        found.add ("a text block is blank");
                    textSeen = true;
                }
                else if (type == "tool_use")
                {
                    if (connection.textTools)
                        found.add ("a tool_use block in text-only tool mode");
                    if (role != "assistant")
                        found.add ("a tool_use block outside an assistant message");
                    if (! isNonEmptyString (member (block, "id")) || ! isNonEmptyString (member (block, "name"))
                        || ! isObject (member (block, "input")))
                        found.add ("a tool_use block lacks an id, a name or an object \"input\"");
                    uses.add (member (block, "id").toString());
                }
                else if (type == "tool_result")
                {
                    if (connection.textTools)
                        found.add ("a tool_result block in text-only tool mode");
                    if (role != "user")
                        found.add ("a tool_result block outside a user message");
                    // Results have to lead the user message; text may follow them but not come
                    // before.
                    if (textSeen)
                        found.add ("a tool_result block comes after a text block");
                    const auto id = member (block, "tool_use_id").toString();
                    // answered catches a second result for the same id within this message.
                    if (! pending.contains (id) || answered.contains (id))
                        found.add ("a tool_result answers no tool_use of the message before");
                    answered.add (id);
                }
                else
                    found.add ("a content block of the unknown type \"" + type + "\"");
            }
        }
        else
            found.add ("a message content is neither a text nor an array of blocks");

        // Checked once all blocks are read. If the content is a plain text, answered is empty and
        // every open id is reported.
        for (const auto& id : pending)
            if (! answered.contains (id))
                found.add ("the tool_use " + id + " is not answered in the next user message");
        pending = uses;
    }
    // Calls in the last message have no following message that could answer them.
    for (const auto& id : pending)
        found.add ("the tool_use " + id + " is not answered in the next user message");
}

} // namespace

juce::StringArray checkOpenAiChatRequest (const String& method, const String& path, const juce::StringPairArray& headers,
                                          const String& body, const ChatConnection& connection)
{
    Findings found;
    checkHead (method, path, "/chat/completions", headers, { "Authorization", "Bearer " + connection.apiKey, "x-api-key" },
               connection, found);

    const auto parsed = parseBody (body, found);
    if (! isObject (parsed))
        return found.list;

    auto expected = leadingMembers (connection);
    expected.add ("messages");
    // Either one makes both expected, so "tools" without "tool_choice", or the reverse, is
    // reported by checkOrder. In text-only mode neither is expected.
    if (! connection.textTools && (has (parsed, "tools") || has (parsed, "tool_choice")))
        expected.addArray (juce::StringArray ("tools", "tool_choice"));
    expected.add ("stream");
    checkOrder (parsed, expected, found);
    checkLeadingValues (parsed, connection, found);
    // "stream" has to be there and be false; leaving it out is a violation as well.
    if (! member (parsed, "stream").isBool() || (bool) member (parsed, "stream"))
        found.add ("\"stream\" is not false");
    if (connection.textTools && (has (parsed, "tools") || has (parsed, "tool_choice")))
        found.add ("\"tools\" or \"tool_choice\" in text-only tool mode");
    if (! connection.textTools && has (parsed, "tools"))
    {
        checkTools (member (parsed, "tools"), false, found);
        if (member (parsed, "tool_choice").toString() != "auto" || ! member (parsed, "tool_choice").isString())
            found.add ("\"tool_choice\" is not \"auto\"");
    }
    checkOpenAiMessages (member (parsed, "messages"), connection, found);
    return found.list;
}

juce::StringArray checkAnthropicRequest (const String& method, const String& path, const juce::StringPairArray& headers,
                                         const String& body, const ChatConnection& connection)
{
    Findings found;
    checkHead (method, path, "/messages", headers, { "x-api-key", connection.apiKey, "Authorization" }, connection, found);
    if (headers["anthropic-version"] != "2023-06-01")
        found.add ("no \"anthropic-version: 2023-06-01\"");

    const auto parsed = parseBody (body, found);
    if (! isObject (parsed))
        return found.list;

    auto expected = leadingMembers (connection);
    expected.add ("max_tokens");
    // "system" is optional, but when present it belongs between "max_tokens" and "messages".
    if (has (parsed, "system"))
        expected.add ("system");
    expected.add ("messages");
    if (! connection.textTools && has (parsed, "tools"))
        expected.add ("tools");
    checkOrder (parsed, expected, found);
    checkLeadingValues (parsed, connection, found);
    if (! isPositiveInteger (member (parsed, "max_tokens")))
        found.add ("\"max_tokens\" is not a positive integer");
    if (has (parsed, "system") && ! isNonEmptyString (member (parsed, "system")))
        found.add ("\"system\" is not a non-empty text");
    // Here the members themselves are refused, so even "stream": false is a violation, unlike in
    // the OpenAI form.
    if (has (parsed, "stream") || has (parsed, "tool_choice"))
        found.add ("\"stream\" or \"tool_choice\" is sent");
    if (connection.textTools && has (parsed, "tools"))
        found.add ("\"tools\" in text-only tool mode");
    if (! connection.textTools && has (parsed, "tools"))
        checkTools (member (parsed, "tools"), true, found);
    checkAnthropicMessages (member (parsed, "messages"), connection, found);
    return found.list;
}

juce::StringArray checkOpenAiChatRequest (const assistant::HttpRequest& request, const ChatConnection& connection)
{
    // The request holds a full URL, while the check compares with the base path plus the endpoint,
    // so only the path is passed on.
    return checkOpenAiChatRequest (request.method, pathOfUrl (request.url), request.headers, request.body, connection);
}

juce::StringArray checkAnthropicRequest (const assistant::HttpRequest& request, const ChatConnection& connection)
{
    return checkAnthropicRequest (request.method, pathOfUrl (request.url), request.headers, request.body, connection);
}
} // namespace mireltest
