/*
 * Runs one exchange with the model: it sends the conversation, carries out the tool calls in the
 * reply and sends their reports back, for at most three rounds or until a reply holds no calls.
 * propose_patch calls are merged by mergeCall as they come and closed once by finishMerge after
 * the loop; the other calls go through dispatchToolCall into their own places in the outcome.
 * Cancelling or a provider error returns early, with what was gathered so far but without the
 * merged patch or the joined text.
 */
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

// key is a predicate: entries it holds for are removed and the rest keep their order.
template <typename Entry, typename Key>
void eraseWhere (std::vector<Entry>& list, Key key)
{
    list.erase (std::remove_if (list.begin(), list.end(), key), list.end());
}

// The card of a turn, built from what each propose_patch call was told: its accepted changes (a
// later value for an ID replaces the earlier one, a later "unchanged" takes it out), the clamps of
// the values kept, and the refusals of IDs that ended without a change.
void mergeCall (ToolResult& merged, const ToolResult& call)
{
    // An earlier call may have moved EQ5_GAIN from 0 to 3; if a later one asks for 0 again, the ID
    // is back at its current value and must leave the card along with its clamp.
    for (const auto& id : call.unchanged)
    {
        eraseWhere (merged.accepted, [&id] (const ToolResult::Change& c) { return c.id == id; });
        eraseWhere (merged.clamped, [&id] (const ToolResult::Clamp& c) { return c.id == id; });
        merged.unchanged.addIfNotAlreadyThere (id);
    }
    for (const auto& change : call.accepted)
    {
        // The old clamp described the value now replaced. It has to go before this call's own
        // clamps are appended below, or those would be erased with it. If a first call was clamped
        // to 6 and a second sets 4 unclamped, only the 4 remains, with no clamp.
        eraseWhere (merged.clamped, [&change] (const ToolResult::Clamp& c) { return c.id == change.id; });
        merged.unchanged.removeString (change.id);
        auto same = std::find_if (merged.accepted.begin(), merged.accepted.end(),
                                  [&change] (const ToolResult::Change& c) { return c.id == change.id; });
        // Replaced in place, so an ID keeps its first position and appears once in the list.
        if (same != merged.accepted.end())
            same->value = change.value;
        else
            merged.accepted.push_back (change);
    }
    for (const auto& clamp : call.clamped)
        merged.clamped.push_back (clamp);
    for (const auto& rejection : call.rejected)
    {
        // One refusal per field, the latest, so repeated attempts do not pile up.
        eraseWhere (merged.rejected, [&rejection] (const ToolResult::Rejection& r) { return r.field == rejection.field; });
        merged.rejected.push_back (rejection);
    }
    // A later call without a title or reason leaves the earlier one standing.
    if (call.title.isNotEmpty())
        merged.title = call.title;
    if (call.reason.isNotEmpty())
        merged.reason = call.reason;
}

// Runs after the last mergeCall, because only then is it known which refused IDs were accepted in
// the end.
void finishMerge (const ToolContext& tools, ToolResult& merged)
{
    const auto isAccepted = [&merged] (const juce::String& id) {
        return std::any_of (merged.accepted.begin(), merged.accepted.end(), [&id] (const ToolResult::Change& c) { return c.id == id; });
    };
    eraseWhere (merged.rejected, [&isAccepted] (const ToolResult::Rejection& r) { return isAccepted (r.field); });
    merged.kind = ToolResult::proposePatch;
    merged.ok = ! merged.accepted.empty();
    // The highest level among the changes counts for the whole patch: a single loudness control
    // raises a patch of EQ changes from 2 to 3.
    merged.level = 2;
    for (const auto& change : merged.accepted)
        merged.level = juce::jmax (merged.level, levelOf (tools, change.id));
}
} // namespace

// Counts user messages from the end and cuts at the tenth, so a shortened history begins with a
// user message and not between a tool call and its answer. With twelve user messages it starts at
// the third; with fewer than ten it is returned whole.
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
    // trimHistory returns a copy, so moving its messages out leaves request.history intact.
    for (auto& m : trimHistory (request.history))
        messages.push_back (std::move (m));
    messages.push_back (message (ChatMessage::Role::user, request.userText));
    // newMessages collects just what this turn adds. The system text and the old history are in
    // messages only.
    outcome.newMessages.push_back (messages.back());

    juce::StringArray texts;
    ToolResult merged;
    bool proposed = false, toldApplied = false;

    for (int round = 0; round < 3; ++round)
    {
        // Checked before each request, so a cancel during the tool calls prevents the next round.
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
            // The first model is kept and the last one overwritten: a switch from A to B in one
            // round and B to C in the next is reported as A to C.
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

        // The assistant message goes in before its tool answers, since chat APIs expect an answer
        // to follow the message that made the call.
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
            // Stays -1 for tools other than propose_patch, where a count of free places has no
            // meaning.
            int placesLeft = -1;
            if (call.name == "propose_patch")
            {
                // Checked against what the turn merged so far, so its report tells what the card will hold.
                const auto arguments = objectOrEmpty (call.arguments);
                validatePatch (tools, arguments, request.currentValues, request.live, result, &merged.accepted);
                mergeCall (merged, result);
                // A call with an absent or empty change list is no proposal; if the turn has no
                // others, the patch step after the loop is skipped.
                if (const auto* list = arguments.getProperty ("changes", {}).getArray(); list != nullptr && ! list->isEmpty())
                    proposed = true;
                placesLeft = juce::jmax (0, maxPatchChanges - (int) merged.accepted.size());
                // Judged by this call's own level, as its report is. A later call that adds
                // MIC_VOLUME raises the merged level to 3, so the final decision can differ from
                // what the model was told; decisionRaised records that.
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
                        // A later successful load of the same kind replaces the earlier one, while
                        // failures are all kept.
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
            // Refused calls are answered too, with the call's id, so no call in the assistant
            // message is left without its result.
            auto answer = message (ChatMessage::Role::tool, toolReportText (result, request.applyMode, request.live, placesLeft));
            answer.toolCallId = call.id;
            answer.toolName = call.name;
            outcome.newMessages.push_back (answer);
            messages.push_back (answer);
        }
        // Reached in the third round only when that reply still made calls; the model never gets
        // to see their answers in this turn.
        if (round == 2)
            outcome.roundsExhausted = true;
    }

    if (proposed)
    {
        finishMerge (tools, merged);
        outcome.patch = merged;
        // If no change was accepted, the merged patch is listed under failed instead of being
        // offered.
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
