#include "assistant/ChatRequests.h"

#include "assistant/ChatJson.h"
#include "assistant/TextTools.h"
#include "services/JsonFields.h"

namespace assistant
{
namespace
{
using Role = ChatMessage::Role;

// An object built member by member, in the order the members are set.
struct JsonObject
{
    juce::var value = newObject();

    JsonObject& set (const char* name, const juce::var& v)
    {
        value.getDynamicObject()->setProperty (name, v);
        return *this;
    }
    JsonObject& merge (const juce::var& source)
    {
        mergeProperties (value, source);
        return *this;
    }
    operator juce::var() const { return value; }
};

juce::var textBlock (const juce::String& text)
{
    return JsonObject().set ("type", "text").set ("text", text);
}

juce::var openAiMessages (const ChatRequest& request, const juce::String& system)
{
    juce::Array<juce::var> messages;
    if (system.isNotEmpty())
        messages.add (JsonObject().set ("role", "system").set ("content", system));

    for (const auto& message : request.messages)
    {
        switch (message.role)
        {
            case Role::system: break;
            case Role::user: messages.add (JsonObject().set ("role", "user").set ("content", message.content)); break;
            case Role::assistant:
                if (request.textTools)
                {
                    const auto content = message.toolCalls.empty() ? message.content : textModeAssistantContent (message);
                    messages.add (JsonObject().set ("role", "assistant").set ("content", content));
                }
                else
                {
                    JsonObject object;
                    object.merge (message.extra).set ("role", "assistant");
                    object.set ("content", message.content.isEmpty() ? juce::var() : juce::var (message.content));
                    if (! message.toolCalls.empty())
                    {
                        juce::Array<juce::var> calls;
                        for (const auto& call : message.toolCalls)
                        {
                            const auto function = JsonObject()
                                                      .set ("name", call.name)
                                                      .set ("arguments", chatJsonText (objectOrEmpty (call.arguments)));
                            calls.add (JsonObject()
                                           .merge (call.extra)
                                           .set ("id", call.id)
                                           .set ("type", "function")
                                           .set ("function", function));
                        }
                        object.set ("tool_calls", calls);
                    }
                    messages.add (object);
                }
                break;
            case Role::tool:
                if (request.textTools)
                    messages.add (JsonObject().set ("role", "user").set ("content", toolResultText (message)));
                else
                    messages.add (JsonObject()
                                      .set ("role", "tool")
                                      .set ("tool_call_id", message.toolCallId)
                                      .set ("content", message.content));
                break;
        }
    }
    return messages;
}

juce::var openAiTools (const std::vector<ToolDefinition>& tools)
{
    juce::Array<juce::var> list;
    for (const auto& tool : tools)
        list.add (JsonObject().set ("type", "function").set ("function", JsonObject()
                                                                          .set ("name", tool.name)
                                                                          .set ("description", tool.description)
                                                                          .set ("parameters", objectOrEmpty (tool.parameters))));
    return list;
}

// A block of the user's side: joins the last message when that is a user message with blocks.
void appendUserBlock (juce::Array<juce::var>& messages, const juce::var& block)
{
    if (! messages.isEmpty())
    {
        auto& last = messages.getReference (messages.size() - 1);
        auto* blocks = last.getProperty ("content", {}).getArray();
        if (last.getProperty ("role", {}).isString() && last.getProperty ("role", {}).toString() == "user"
            && blocks != nullptr)
        {
            blocks->add (block);
            return;
        }
    }
    messages.add (JsonObject().set ("role", "user").set ("content", juce::Array<juce::var> { block }));
}

juce::var anthropicMessages (const ChatRequest& request)
{
    juce::Array<juce::var> messages;
    for (const auto& message : request.messages)
    {
        switch (message.role)
        {
            case Role::system: break;
            case Role::user: appendUserBlock (messages, textBlock (message.content)); break;
            case Role::assistant:
            {
                juce::Array<juce::var> blocks;
                if (request.textTools)
                {
                    const auto text = message.toolCalls.empty() ? message.content : textModeAssistantContent (message);
                    if (text.isNotEmpty())
                        blocks.add (textBlock (text));
                }
                else
                {
                    if (message.content.isNotEmpty())
                        blocks.add (textBlock (message.content));
                    for (const auto& call : message.toolCalls)
                        blocks.add (JsonObject()
                                        .set ("type", "tool_use")
                                        .set ("id", call.id)
                                        .set ("name", call.name)
                                        .set ("input", objectOrEmpty (call.arguments)));
                }
                if (blocks.isEmpty())
                    blocks.add (textBlock (" "));
                messages.add (JsonObject().set ("role", "assistant").set ("content", blocks));
                break;
            }
            case Role::tool:
                if (request.textTools)
                    appendUserBlock (messages, textBlock (toolResultText (message)));
                else
                    appendUserBlock (messages, JsonObject()
                                                   .set ("type", "tool_result")
                                                   .set ("tool_use_id", message.toolCallId)
                                                   .set ("content", message.content));
                break;
        }
    }
    return messages;
}

juce::var anthropicTools (const std::vector<ToolDefinition>& tools)
{
    juce::Array<juce::var> list;
    for (const auto& tool : tools)
        list.add (JsonObject()
                      .set ("name", tool.name)
                      .set ("description", tool.description)
                      .set ("input_schema", objectOrEmpty (tool.parameters)));
    return list;
}
} // namespace

juce::String systemText (const ChatRequest& request)
{
    juce::StringArray parts;
    for (const auto& message : request.messages)
        if (message.role == Role::system && message.content.isNotEmpty())
            parts.add (message.content);
    if (request.textTools && ! request.tools.empty())
        parts.add (toolsAsText (request.tools));
    return parts.joinIntoString ("\n\n");
}

HttpRequest buildChatRequest (const ProviderInfo& provider, const juce::String& model, const juce::String& apiKey,
                              const ChatRequest& request)
{
    HttpRequest http;
    http.method = "POST";
    http.headers.set ("Content-Type", "application/json");
    for (int i = 0; i < provider.headers.size(); ++i)
        http.headers.set (provider.headers.getAllKeys()[i], provider.headers.getAllValues()[i]);

    JsonObject body;
    if (request.useExtraBody)
        body.merge (provider.extraBody);
    body.set ("model", model);

    const bool nativeTools = ! request.textTools && ! request.tools.empty();
    const auto system = systemText (request);
    if (provider.api == ProviderApi::anthropic)
    {
        http.url = provider.baseUrl + "/messages";
        if (apiKey.isNotEmpty())
            http.headers.set ("x-api-key", apiKey);
        http.headers.set ("anthropic-version", "2023-06-01");
        body.set ("max_tokens", (juce::int64) request.maxTokens);
        if (system.isNotEmpty())
            body.set ("system", system);
        body.set ("messages", anthropicMessages (request));
        if (nativeTools)
            body.set ("tools", anthropicTools (request.tools));
    }
    else
    {
        http.url = provider.baseUrl + "/chat/completions";
        if (apiKey.isNotEmpty())
            http.headers.set ("Authorization", "Bearer " + apiKey);
        body.set ("messages", openAiMessages (request, system));
        if (nativeTools)
            body.set ("tools", openAiTools (request.tools)).set ("tool_choice", "auto");
        body.set ("stream", false);
    }
    http.body = chatJsonText (body);
    return http;
}
} // namespace assistant
