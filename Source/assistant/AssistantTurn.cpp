#include "assistant/AssistantTurn.h"

#include "assistant/ChatJson.h"
#include "assistant/ProviderClient.h"
#include "assistant/ToolDispatch.h"
#include "assistant/ToolReport.h"

namespace assistant
{
namespace
{
ChatMessage message (ChatMessage::Role role, const juce::String& content)
{
    ChatMessage m;
    m.role = role;
    m.content = content;
    return m;
}

// The accepted changes of the turn so far: a later value for an ID replaces the earlier one.
void mergeAccepted (std::vector<ToolResult::Change>& merged, const std::vector<ToolResult::Change>& accepted)
{
    for (const auto& change : accepted)
    {
        auto same = std::find_if (merged.begin(), merged.end(), [&] (const ToolResult::Change& c) { return c.id == change.id; });
        if (same != merged.end())
            same->value = change.value;
        else
            merged.push_back (change);
    }
}
} // namespace

std::vector<ChatMessage> trimHistory (const std::vector<ChatMessage>& messages)
{
    int users = 0;
    for (size_t i = messages.size(); i-- > 0;)
        if (messages[i].role == ChatMessage::Role::user && ++users == 10)
            return { messages.begin() + (std::ptrdiff_t) i, messages.end() };
    return messages;
}

TurnOutcome runTurn (ProviderClient& client, const ToolContext& tools, const TurnRequest& request,
                     const std::atomic<bool>& cancel)
{
    TurnOutcome outcome;
    const auto definitions = toolDefinitions (tools);

    std::vector<ChatMessage> messages { message (ChatMessage::Role::system, request.systemText) };
    for (auto& m : trimHistory (request.history))
        messages.push_back (std::move (m));
    messages.push_back (message (ChatMessage::Role::user, request.userText));
    outcome.newMessages.push_back (messages.back());

    juce::StringArray texts;
    juce::Array<juce::var> mergedChanges;
    juce::String mergedTitle, mergedReason;
    std::vector<ToolResult::Change> mergedAccepted;
    bool toldApplied = false;

    for (int round = 0; round < 3; ++round)
    {
        if (cancel.load())
        {
            outcome.error.kind = ProviderErrorKind::cancelled;
            return outcome;
        }
        const auto reply = client.chat ({ messages, definitions, false, 1024, true }, &cancel);

        outcome.usedTextTools = outcome.usedTextTools || reply.usedTextTools;
        outcome.retries += reply.retries;
        if (reply.toolsFallbackNote.isNotEmpty())
            outcome.toolsFallbackNote = reply.toolsFallbackNote;
        if (reply.modelAfter.isNotEmpty())
        {
            if (outcome.modelBefore.isEmpty())
                outcome.modelBefore = reply.modelBefore;
            outcome.modelAfter = reply.modelAfter;
        }
        if (reply.error.kind != ProviderErrorKind::none)
        {
            outcome.error = reply.error;
            return outcome;
        }
        if (reply.text.isNotEmpty())
            texts.add (reply.text);
        // A reply with neither text nor calls would be an assistant message no server takes back.
        if (reply.text.isEmpty() && reply.toolCalls.empty())
            break;

        auto said = message (ChatMessage::Role::assistant, reply.text);
        said.toolCalls = reply.toolCalls;
        said.extra = reply.messageExtra;
        outcome.newMessages.push_back (said);
        messages.push_back (said);
        if (reply.toolCalls.empty())
            break;

        for (const auto& call : reply.toolCalls)
        {
            ToolResult result;
            int placesLeft = -1;
            if (call.name == "propose_patch")
            {
                // Checked against what the turn merged so far, so its report tells what the card will hold.
                const auto arguments = objectOrEmpty (call.arguments);
                validatePatch (tools, arguments, request.currentValues, request.live, result, &mergedAccepted);
                if (const auto* list = arguments.getProperty ("changes", {}).getArray())
                    mergedChanges.addArray (*list);
                if (result.title.isNotEmpty())
                    mergedTitle = result.title;
                if (result.reason.isNotEmpty())
                    mergedReason = result.reason;
                mergeAccepted (mergedAccepted, result.accepted);
                placesLeft = juce::jmax (0, maxPatchChanges - (int) mergedAccepted.size());
                if (result.ok && patchDecision (result.level, request.applyMode, request.live) == 0)
                    toldApplied = true;
            }
            else
            {
                result = dispatchToolCall (tools, call, request.currentValues, request.live);
                switch (result.kind)
                {
                    case ToolResult::loadStudioPreset:
                    case ToolResult::loadMusicProfile:
                    {
                        const bool preset = result.kind == ToolResult::loadStudioPreset;
                        if (result.ok)
                        {
                            (preset ? outcome.preset : outcome.profile) = result;
                            (preset ? outcome.hasPreset : outcome.hasProfile) = true;
                        }
                        else
                            outcome.failed.push_back (result);
                        break;
                    }
                    case ToolResult::setUi: (result.ok ? outcome.uiChanges : outcome.failed).push_back (result); break;
                    case ToolResult::openPage: (result.ok ? outcome.pages : outcome.failed).push_back (result); break;
                    default: outcome.failed.push_back (result); break;
                }
            }
            auto answer = message (ChatMessage::Role::tool, toolReportText (result, request.applyMode, request.live, placesLeft));
            answer.toolCallId = call.id;
            answer.toolName = call.name;
            outcome.newMessages.push_back (answer);
            messages.push_back (answer);
        }
        if (round == 2)
            outcome.roundsExhausted = true;
    }

    if (! mergedChanges.isEmpty())
    {
        auto arguments = newObject();
        arguments.getDynamicObject()->setProperty ("title", mergedTitle);
        arguments.getDynamicObject()->setProperty ("reason", mergedReason);
        arguments.getDynamicObject()->setProperty ("changes", mergedChanges);
        outcome.patch = dispatchToolCall (tools, { "merged", "propose_patch", arguments, {} }, request.currentValues, request.live);
        outcome.hasPatch = outcome.patch.ok;
        outcome.patchDecision = patchDecision (outcome.patch.level, request.applyMode, request.live);
        outcome.decisionRaised = toldApplied && outcome.patchDecision != 0;
        if (! outcome.patch.ok)
            outcome.failed.push_back (outcome.patch);
    }
    outcome.text = texts.joinIntoString ("\n\n");
    return outcome;
}
} // namespace assistant
