/*
 * Carries tool calls over plain text for models that cannot call tools natively. The tool list
 * goes into the instructions together with the JSON shape to answer in, and a reply in that shape
 * is read back into tool calls. Earlier assistant messages and tool results are written in the
 * same forms, so the conversation agrees with the instructions. The writing and reading functions
 * therefore depend on the same keys, "reply", "calls", "name" and "arguments", and must change
 * together.
 */
#include "assistant/TextTools.h"

#include "assistant/ChatJson.h"
#include "assistant/ChatReplies.h"
#include "services/JsonFields.h"

namespace assistant
{
juce::String toolsAsText (const std::vector<ToolDefinition>& tools)
{
    juce::String text;
    text << "TOOLS (no native tool calling on this connection). To use a tool, answer with exactly one JSON "
            "object and nothing else, in this shape:\n"
         << "{\"reply\": \"what you say to the user\", \"calls\": [{\"name\": \"<tool name>\", \"arguments\": "
            "{ ... }}]}\n"
         << "Use \"calls\": [] when no tool is needed. Tool results come back as a user message starting with "
            "\"[Tool result:\". Available tools (name, description, JSON Schema of arguments):\n";
    for (const auto& tool : tools)
        text << "- " << tool.name << ": " << tool.description << "\n"
             << "  arguments schema: " << chatJsonText (objectOrEmpty (tool.parameters)) << "\n";
    return text;
}

// A message without tool calls still gets "calls": [], the form the instructions ask for when no
// tool is needed.
juce::String textModeAssistantContent (const ChatMessage& message)
{
    juce::Array<juce::var> calls;
    for (const auto& call : message.toolCalls)
    {
        auto entry = newObject();
        entry.getDynamicObject()->setProperty ("name", call.name);
        entry.getDynamicObject()->setProperty ("arguments", objectOrEmpty (call.arguments));
        calls.add (entry);
    }
    auto object = newObject();
    object.getDynamicObject()->setProperty ("reply", message.content);
    object.getDynamicObject()->setProperty ("calls", calls);
    return chatJsonText (object);
}

// The opening words must match those announced in toolsAsText, which is how the model tells a
// result from the user's own message. The ID keeps two results of the same tool apart.
juce::String toolResultText (const ChatMessage& message)
{
    return "[Tool result: " + message.toolName + " #" + message.toolCallId + "]\n" + message.content;
}

bool parseTextToolReply (const juce::String& text, juce::String& replyText, std::vector<ToolCall>& calls)
{
    // Sets the outcome for ordinary prose first, so each early return below leaves valid output.
    replyText = text.trim();
    calls.clear();

    // Taking the span from the first to the last brace drops words or code fences around the
    // object. Two separate objects fall into one span, which is then parsed as a whole.
    const int open = text.indexOfChar ('{');
    const int close = text.lastIndexOfChar ('}');
    if (open < 0 || close <= open)
        return false;

    juce::var parsed;
    if (parseJsonSafely (text.substring (open, close + 1), parsed).failed() || ! isJsonObject (parsed))
        return false;
    const auto* object = parsed.getDynamicObject();
    // One of the two keys is enough; an object with neither, such as a JSON sample in an answer,
    // stays ordinary text.
    if (! object->hasProperty ("reply") && ! object->hasProperty ("calls"))
        return false;

    replyText = textOf (parsed, "reply").trim();
    if (const auto* entries = object->getProperty ("calls").getArray())
        for (const auto& entry : *entries)
        {
            ToolCall call;
            call.name = textOf (entry, "name");
            // An entry without a name is skipped, and the others are kept.
            if (call.name.isEmpty())
                continue;
            call.arguments = asObject (entry.getProperty ("arguments", {}));
            // The ID is made from the number of calls kept so far, so a skipped entry leaves no
            // gap in the count.
            call.id = makeCallId ((int) calls.size());
            calls.push_back (std::move (call));
        }
    // True means the shape was recognised, even when no call was found.
    return true;
}
} // namespace assistant
