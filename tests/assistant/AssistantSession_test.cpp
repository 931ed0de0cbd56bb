/*
 * Runs assistant turns against a scripted local chat server, once for each of two API dialects.
 * Replies are queued on the peer first; then a turn runs either directly through runTurn, which
 * blocks, or through an AssistantSession, whose callback arrives on the message loop and needs
 * pumping. The outcomes and the requests recorded by the peer show how rounds, proposed changes,
 * history and cancellation behave. Request counts add up over a test, so later checks build on
 * earlier turns. Two plain tests cover history trimming and the decision table.
 */
#include "assistant/AssistantSession.h"
#include "assistant/ChatJson.h"
#include "assistant/HttpTransport.h"
#include "assistant/PatchApplier.h"
#include "assistant/ProviderClient.h"
#include "ChatPeer.h"
#include "MessagePump.h"
#include "PluginProcessor.h"
#include "PresetParameterLists.h"

#include <gtest/gtest.h>

using mireltest::ChatPeer;
using mireltest::TestWebServer;
using namespace assistant;
namespace chatreply = mireltest::chatreply;

namespace
{
juce::var parsed (const std::string& text) { return juce::JSON::parse (juce::String::fromUTF8 (text.c_str())); }

// The message list of a request as role and text pairs, whatever the dialect.
juce::StringArray rolesAndTexts (const TestWebServer::Recorded& request)
{
    juce::StringArray out;
    const auto body = parsed (request.body);
    // A body that is not JSON or has no message list gives an empty result.
    if (const auto* list = body.getProperty ("messages", {}).getArray())
        for (const auto& m : *list)
            out.add (m.getProperty ("role", {}).toString() + ":" + contentText (m.getProperty ("content", {})));
    return out;
}

// Each test gets its own processor, peer and state, and runs once per dialect. The helpers turn
// one neutral script into the reply format of the current dialect, so the test bodies stay the
// same for both.
class AssistantTurnTest : public ::testing::TestWithParam<ChatPeer::Dialect>
{
protected:
    void SetUp() override
    {
        // The key must match the one clientFor() passes; what the peer finds wrong is collected
        // and checked in TearDown.
        peer.expect ({ "sk-test", {}, {} });
        tools.soundIds = studioPresetParameterIds();
        // Descriptions and current values cover more than the sound list: level and music
        // parameters are needed too, for example for the loudness change that has to be confirmed.
        juce::StringArray ids (tools.soundIds);
        ids.addArray (extraSoundParameters());
        ids.addArray (levelParameters());
        ids.addArray (musicParameters());
        tools.params = buildParamDescriptions (processor.parameters, ids);
        tools.studioPresets = { "Live Stream", "Pop Ballad", "Bolero" };
        tools.themeKeys = { "midnight", "paperWhite" };
        // Changes are judged against these values, so they come from the real processor and not
        // from invented numbers.
        for (const auto& [id, value] : PatchApplier::snapshotValues (processor.parameters, ids))
            state.params[id.toString()] = (double) value;
        state.version = "1.13.0";
    }
    // Fails a test whose requests broke the peer's expectations even when its own checks passed.
    void TearDown() override { EXPECT_TRUE (peer.violations().isEmpty()) << peer.violations().joinIntoString ("\n"); }

    bool anthropic() const { return GetParam() == ChatPeer::Dialect::anthropic; }
    chatreply::Reply text (const std::string& t) const
    {
        return anthropic() ? chatreply::anthropicText (t) : chatreply::openAiText (t);
    }
    chatreply::Reply tool (const std::string& name, const std::string& argumentsJson) const
    {
        return anthropic() ? chatreply::anthropicToolUse (name, argumentsJson) : chatreply::openAiToolCall (name, argumentsJson);
    }
    chatreply::Reply error() const
    {
        return anthropic() ? chatreply::anthropicError (500, "api_error", "Down for a moment")
                           : chatreply::openAiError (500, "Down for a moment");
    }
    // Builds the arguments of a propose_patch call. One pair gives {"id": "EQ5_GAIN", "value":
    // 1.000000} in the changes list. Nothing is escaped, so IDs and titles must not contain quotes
    // or backslashes.
    static std::string patchOf (std::initializer_list<std::pair<const char*, double>> changes, const char* title = "Warmer")
    {
        std::string list;
        for (const auto& [id, value] : changes)
            list += std::string (list.empty() ? "" : ", ") + "{\"id\": \"" + id + "\", \"value\": " + std::to_string (value) + "}";
        return std::string ("{\"title\": \"") + title + "\", \"reason\": \"Asked for.\", \"changes\": [" + list + "]}";
    }

    // Takes the peer as a parameter so that a test can switch a session to a second server.
    std::shared_ptr<ProviderClient> clientFor (const ChatPeer& p) const
    {
        auto client = ProviderClient::make (p.provider(), "m-1", "sk-test", std::make_shared<JuceHttpTransport>());
        // Short waits keep the tests with server errors fast. Two delays allow two retries, so a
        // lasting error takes three scripted replies.
        client->setRetryDelaysMs ({ 10, 10 });
        return client;
    }

    // Runs one whole turn on the calling thread. The state is read but not updated afterwards, so
    // successive calls start from the same values, and history carries over only if it is passed
    // in.
    TurnOutcome turn (ApplyMode mode = ApplyMode::confirm, std::vector<ChatMessage> history = {})
    {
        TurnRequest request;
        request.systemText = "You set up a voice.";
        request.history = std::move (history);
        request.userText = "Make it warmer";
        for (const auto& [id, value] : state.params)
            request.currentValues.set (id, value);
        request.applyMode = mode;
        // Stays false throughout; cancelling is tested through AssistantSession.
        std::atomic<bool> cancel { false };
        // The temporary shared pointer lives until the full expression ends, so the client
        // outlasts the call.
        return runTurn (*clientFor (peer), tools, request, cancel);
    }

    // The tool reports of an outcome, in order, each parsed.
    static std::vector<juce::var> reports (const TurnOutcome& outcome)
    {
        std::vector<juce::var> out;
        // Tool messages hold the JSON that is sent back to the model; the user and assistant
        // messages are skipped.
        for (const auto& m : outcome.newMessages)
            if (m.role == ChatMessage::Role::tool)
                out.push_back (juce::JSON::parse (m.content));
        return out;
    }

    LarimonAudioProcessor processor;
    ChatPeer peer { GetParam(), TestWebServer::Kind::http };
    ToolContext tools;
    AppState state;
};

// Gives the parameterised tests readable names in place of 0 and 1. Googletest accepts letters,
// digits and underscores here.
std::string dialectName (const ::testing::TestParamInfo<ChatPeer::Dialect>& info)
{
    return info.param == ChatPeer::Dialect::anthropic ? "Anthropic" : "OpenAi";
}
} // namespace

TEST_P (AssistantTurnTest, RoundsEndAtTheFirstReplyWithoutToolsOrAfterThree)
{
    // Text only: one request.
    peer.script (text ("Try a little more reverb."));
    auto only = turn();
    EXPECT_EQ (peer.chatRequests(), 1u);
    EXPECT_EQ (only.error.kind, ProviderErrorKind::none);
    EXPECT_EQ (only.text, "Try a little more reverb.");
    EXPECT_FALSE (only.hasPatch);
    // The value that confirm mode gives even when there is no patch.
    EXPECT_EQ (only.patchDecision, 1);
    EXPECT_FALSE (only.roundsExhausted);
    ASSERT_EQ (only.newMessages.size(), 2u);
    EXPECT_EQ (only.newMessages[0].role, ChatMessage::Role::user);

    // Tools in every round: three requests, the third round's calls carried out but never sent.
    for (int i = 0; i < 3; ++i)
        peer.script (tool ("open_page", "{\"page\": \"eq\"}"));
    auto busy = turn();
    // One request from the first turn plus three from this one. A fourth round would ask the peer
    // for a reply that was not scripted.
    EXPECT_EQ (peer.chatRequests(), 4u);
    EXPECT_TRUE (busy.roundsExhausted);
    // The third page shows that the last round's call was still carried out.
    EXPECT_EQ (busy.pages.size(), 3u);
    ASSERT_EQ (busy.newMessages.size(), 7u); // user, then an assistant message and a tool message per round
    EXPECT_EQ (busy.newMessages.back().role, ChatMessage::Role::tool);
    EXPECT_EQ (busy.newMessages.back().toolName, "open_page");

    // An unknown preset fails and the model reads "rejected".
    peer.script (tool ("load_studio_preset", "{\"name\": \"No Such Preset\"}"));
    peer.script (text ("That preset does not exist."));
    auto unknown = turn();
    EXPECT_FALSE (unknown.hasPreset);
    ASSERT_EQ (unknown.failed.size(), 1u);
    EXPECT_EQ (unknown.failed[0].kind, ToolResult::loadStudioPreset);
    const auto made = peer.chatRequestsMade();
    // Four requests before, then the tool call and the closing answer. The last request carries
    // the failure report back to the model.
    ASSERT_EQ (made.size(), 6u);
    EXPECT_TRUE (juce::String (made.back().body).contains ("rejected"));
}

TEST_P (AssistantTurnTest, ProposalsMergeIntoOneCardAndEachReportTellsWhatTheCardHolds)
{
    // The same ID twice: one card with the later value.
    peer.script (tool ("propose_patch", patchOf ({ { "EQ5_GAIN", 1.0 }, { "REVERB_MIX", 40.0 } })));
    peer.script (tool ("propose_patch", patchOf ({ { "EQ5_GAIN", 2.0 } }, "Brighter")));
    peer.script (text ("Done."));
    auto twice = turn();
    ASSERT_TRUE (twice.hasPatch);
    // Two entries, not three: the second proposal replaces the value of EQ5_GAIN, which keeps its
    // place at the front.
    ASSERT_EQ (twice.patch.accepted.size(), 2u);
    EXPECT_EQ (twice.patch.accepted[0].id, "EQ5_GAIN");
    EXPECT_EQ (twice.patch.accepted[0].value, 2.0);
    // The latest call's title wins.
    EXPECT_EQ (twice.patch.title, "Brighter");
    EXPECT_EQ (twice.patchDecision, 1);
    EXPECT_FALSE (twice.decisionRaised);

    // "applied" for a sound change in auto mode, then a loudness control turns the card into one to confirm.
    peer.script (tool ("propose_patch", patchOf ({ { "EQ5_GAIN", 1.0 } })));
    peer.script (tool ("propose_patch", patchOf ({ { "MIC_VOLUME", 90.0 } })));
    peer.script (text ("Done."));
    auto raised = turn (ApplyMode::automatic);
    auto r = reports (raised);
    ASSERT_EQ (r.size(), 2u);
    // This report was made before the loudness change arrived, so it still says the change was
    // applied; decisionRaised tells that this no longer holds.
    EXPECT_EQ (r[0]["status"].toString(), "applied");
    EXPECT_EQ (r[1]["status"].toString(), "card");
    EXPECT_EQ (raised.patchDecision, 1);
    EXPECT_TRUE (raised.decisionRaised);
    EXPECT_EQ (r[1]["accepted"].size(), 1); // its own change only
    // A card has twenty places and holds two changes now, one from each call.
    EXPECT_EQ ((int) r[1]["placesLeft"], 18);

    // 15 and then 10 changes: the second call gets five places.
    const auto& ids = tools.soundIds;
    std::string first, second;
    int n = 0;
    for (const auto& id : ids)
    {
        const auto& d = tools.params.at (id);
        // Takes 25 parameters of kind 0, the continuous ones, where a small step gives a new valid
        // value.
        if (d.kind != 0 || n >= 25)
            continue;
        const auto current = state.params.at (id);
        // Moves the value by five percent of its range, towards the half it is not in. With a
        // range of 0 to 10, 8 becomes 7.5 and 2 becomes 2.5. It therefore stays in range and
        // differs from the current value; an unchanged value would not take a place.
        const auto value = current + (current > (d.min + d.max) / 2 ? -0.05 : 0.05) * (d.max - d.min);
        auto& into = n < 15 ? first : second;
        into += std::string (into.empty() ? "" : ", ") + "{\"id\": \"" + id.toStdString() + "\", \"value\": " + std::to_string (value) + "}";
        ++n;
    }
    ASSERT_EQ (n, 25) << "the sound list holds fewer continuous parameters";
    peer.script (tool ("propose_patch", "{\"title\": \"A\", \"reason\": \"B\", \"changes\": [" + first + "]}"));
    peer.script (tool ("propose_patch", "{\"title\": \"A\", \"reason\": \"B\", \"changes\": [" + second + "]}"));
    peer.script (text ("Done."));
    auto full = turn();
    r = reports (full);
    ASSERT_EQ (r.size(), 2u);
    EXPECT_EQ (r[0]["accepted"].size(), 15);
    // Fifteen of the twenty places are gone, so five of the ten changes fit and the other five are
    // turned down as too many.
    EXPECT_EQ (r[1]["accepted"].size(), 5);
    int tooMany = 0;
    for (const auto& rejection : *r[1]["rejected"].getArray())
        tooMany += rejection["why"].toString() == "too_many" ? 1 : 0;
    EXPECT_EQ (tooMany, 5);
    EXPECT_EQ ((int) r[1]["placesLeft"], 0);
    EXPECT_EQ (full.patch.accepted.size(), 20u);
}

// An ID first sent unreadable and given a value only once the twenty places are taken: the card
// holds exactly the changes the reports accepted, in the order they were accepted.
TEST_P (AssistantTurnTest, TheCardHoldsWhatTheReportsAccepted)
{
    std::vector<std::string> changes;
    for (const auto& id : tools.soundIds)
    {
        const auto& d = tools.params.at (id);
        if (d.kind != 0 || changes.size() >= 21)
            continue;
        const auto current = state.params.at (id);
        const auto value = current + (current > (d.min + d.max) / 2 ? -0.05 : 0.05) * (d.max - d.min);
        changes.push_back ("{\"id\": \"" + id.toStdString() + "\", \"value\": " + std::to_string (value) + "}");
    }
    // One more change than a card can hold, so that the last one sent finds no place.
    ASSERT_EQ (changes.size(), 21u);
    const auto firstId = parsed (changes[0])["id"].toString();
    // Text where a number belongs: this entry is refused without using up a place.
    std::string first = "{\"id\": \"" + firstId.toStdString() + "\", \"value\": \"loud\"}";
    // Adds changes 1 to 19, which leaves one place free after the first call.
    for (size_t i = 1; i < 20; ++i)
        first += ", " + changes[i];
    peer.script (tool ("propose_patch", "{\"title\": \"A\", \"reason\": \"B\", \"changes\": [" + first + "]}"));
    // The order matters: changes[20] takes the twentieth place, so the now readable value for the
    // first ID comes too late.
    peer.script (tool ("propose_patch", "{\"title\": \"A\", \"reason\": \"B\", \"changes\": [" + changes[20] + ", " + changes[0] + "]}"));
    peer.script (text ("Done."));
    const auto outcome = turn();
    const auto r = reports (outcome);
    ASSERT_EQ (r.size(), 2u);
    // Joins the accepted IDs of both reports in the order the model was told about them.
    juce::StringArray told;
    for (const auto& report : r)
        for (const auto& change : *report["accepted"].getArray())
            told.add (change["id"].toString());
    ASSERT_EQ (told.size(), 20);
    EXPECT_FALSE (told.contains (firstId));

    ASSERT_TRUE (outcome.hasPatch);
    juce::StringArray onCard;
    for (const auto& change : outcome.patch.accepted)
        onCard.add (change.id);
    // Compares order as well as content, so the card cannot differ from what the model believes it
    // holds.
    EXPECT_EQ (onCard, told);
    // The ID was refused in both calls, yet the card lists it once.
    ASSERT_EQ (outcome.patch.rejected.size(), 1u);
    EXPECT_EQ (outcome.patch.rejected[0].field, firstId);
    EXPECT_EQ (outcome.patch.level, 2);

    // A later call that leaves an accepted ID at its current value takes it off the card.
    const auto eq5 = state.params.at ("EQ5_GAIN");
    peer.script (tool ("propose_patch", patchOf ({ { "EQ5_GAIN", eq5 + 1.0 }, { "REVERB_MIX", 40.0 } })));
    peer.script (tool ("propose_patch", patchOf ({ { "EQ5_GAIN", eq5 } })));
    peer.script (text ("Done."));
    const auto back = turn();
    ASSERT_TRUE (back.hasPatch);
    // The second call asks for the current value, which is no change at all, so the earlier change
    // of +1 is withdrawn and REVERB_MIX remains.
    ASSERT_EQ (back.patch.accepted.size(), 1u);
    EXPECT_EQ (back.patch.accepted[0].id, "REVERB_MIX");
}

TEST_P (AssistantTurnTest, AnErrorOrAnEmptyReplyLeavesAHistoryEveryServerTakes)
{
    AssistantSession session (clientFor (peer), tools);
    std::vector<TurnOutcome> outcomes;
    // Starts a turn and pumps the message loop until its callback has added an outcome. Comparing
    // with the earlier count makes the helper reusable within one test.
    const auto ask = [&] (const juce::String& what) {
        const auto before = outcomes.size();
        session.startTurn (what, state, ApplyMode::confirm, [&] (const TurnOutcome& o) { outcomes.push_back (o); });
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return outcomes.size() > before; }, 20000)) << what;
    };

    // A provider error in the second round: nothing of the turn is kept.
    peer.script (tool ("open_page", "{\"page\": \"eq\"}"));
    // Three errors in a row use up the first attempt and both retries, so the second round fails
    // for good.
    peer.script (error());
    peer.script (error());
    peer.script (error());
    ask ("first");
    ASSERT_EQ (outcomes.size(), 1u);
    EXPECT_EQ (outcomes[0].error.kind, ProviderErrorKind::serverError);
    EXPECT_EQ (outcomes[0].text, "");
    // The first round had succeeded, but keeping its messages would leave a tool exchange without
    // an answer in later requests.
    EXPECT_TRUE (session.getHistory().empty());

    // A reply with neither text nor calls adds only the user's message.
    peer.script (anthropic() ? chatreply::anthropicText ("") : chatreply::openAiRaw ("{\"role\": \"assistant\", \"content\": \"\"}"));
    ask ("second");
    EXPECT_EQ (outcomes.back().error.kind, ProviderErrorKind::none);
    // An empty assistant message is left out of the history.
    ASSERT_EQ (session.getHistory().size(), 1u);
    peer.script (text ("Hello again."));
    ask ("third");
    EXPECT_EQ (outcomes.back().text, "Hello again.");
    // Two user messages in a row, from the second and third question, followed by the answer.
    EXPECT_EQ (session.getHistory().size(), 3u);

    // After eleven turns the request starts its history at the tenth-last user message.
    AssistantSession fresh (clientFor (peer), tools);
    // One turn more than the eleven after which trimming first shows in a request.
    for (int i = 1; i <= 12; ++i)
    {
        peer.script (text ("answer " + std::to_string (i)));
        const auto before = outcomes.size();
        fresh.startTurn ("turn " + juce::String (i), state, ApplyMode::confirm, [&] (const TurnOutcome& o) { outcomes.push_back (o); });
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return outcomes.size() > before; }, 20000)) << i;
    }
    juce::StringArray users;
    for (const auto& m : rolesAndTexts (peer.chatRequestsMade().back()))
        if (m.startsWith ("user:"))
            users.add (m.fromFirstOccurrenceOf (":", false, false));
    // Before turn 12 the history was trimmed to the ten user messages from turn 2 to turn 11; the
    // new question makes eleven.
    EXPECT_EQ (users.joinIntoString (","), "turn 2,turn 3,turn 4,turn 5,turn 6,turn 7,turn 8,turn 9,turn 10,turn 11,turn 12");
    int kept = 0;
    for (const auto& m : fresh.getHistory())
        kept += m.role == ChatMessage::Role::user ? 1 : 0;
    // After turn 12 the stored history is trimmed again, so it now starts at turn 3.
    EXPECT_EQ (kept, 10);
    EXPECT_EQ (fresh.getHistory().front().content, "turn 3");
}

TEST_P (AssistantTurnTest, ANewTurnOrClientSupersedesTheRunningOne)
{
    AssistantSession session (clientFor (peer), tools);
    int oldDone = 0, newDone = 0;

    peer.script (chatreply::hang());
    session.startTurn ("hangs", state, ApplyMode::confirm, [&] (const TurnOutcome&) { ++oldDone; });
    // Waits until the request has reached the server, so that the next turn interrupts one in
    // flight and not one still starting.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return peer.chatRequests() == 1; }, 10000));
    EXPECT_TRUE (session.isBusy());

    peer.script (text ("Fresh answer."));
    // startTurn() itself stops the old request before it returns, so the time around this call
    // shows how long the abort took.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    session.startTurn ("again", state, ApplyMode::confirm, [&] (const TurnOutcome&) { ++newDone; });
    // The hanging request was aborted, not waited out.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, (double) AssistantSession::cancelWaitMs / 3);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return newDone == 1; }, 20000));
    // Gives a late callback of the aborted turn the chance to arrive, without which the zero below
    // would prove little.
    mireltest::pumpFor (50);
    EXPECT_EQ (oldDone, 0);
    // The question and answer of the second turn; the aborted one left nothing.
    EXPECT_EQ (session.getHistory().size(), 2u);

    // A new client during a hang: the history stays and the next turn goes to the new server.
    ChatPeer other (GetParam(), TestWebServer::Kind::http);
    other.expect ({ "sk-test", {}, {} });
    other.script (text ("From the other server."));
    peer.script (chatreply::hang());
    session.startTurn ("hangs too", state, ApplyMode::confirm, [&] (const TurnOutcome&) { ++oldDone; });
    // The old server has now seen the first hang, the fresh answer and this second hang.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return peer.chatRequests() == 3; }, 10000));
    session.setClient (clientFor (other));
    // setClient() has ended the running turn by the time it returns.
    EXPECT_FALSE (session.isBusy());
    session.startTurn ("elsewhere", state, ApplyMode::confirm, [&] (const TurnOutcome&) { ++newDone; });
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return newDone == 2; }, 20000));
    EXPECT_EQ (oldDone, 0);
    // Still three, so the new turn did not touch the old server.
    EXPECT_EQ (peer.chatRequests(), 3u);
    ASSERT_EQ (other.chatRequests(), 1u);
    // The new server receives the conversation held with the old one.
    EXPECT_TRUE (rolesAndTexts (other.chatRequestsMade()[0]).joinIntoString ("\n").contains ("Fresh answer."));
    EXPECT_EQ (session.getHistory().size(), 4u);
    // TearDown looks at the fixture's peer, so this second one is checked here.
    EXPECT_TRUE (other.violations().isEmpty()) << other.violations().joinIntoString ("\n");
}

TEST_P (AssistantTurnTest, ASessionDestroyedWithADeliveryQueuedCallsNothing)
{
    // Declared outside the inner scope so that a callback arriving after the session is gone would
    // still have a valid counter to raise.
    int done = 0;
    {
        AssistantSession session (clientFor (peer), tools);
        peer.script (text ("Too late."));
        session.startTurn ("hello", state, ApplyMode::confirm, [&] (const TurnOutcome&) { ++done; });
        // The worker posts its outcome and ends; the message loop has not run it yet.
        const auto end = juce::Time::getMillisecondCounterHiRes() + 20000;
        // Sleeps instead of pumping. Pumping would deliver the outcome now, and there would be
        // nothing left in the queue when the session is destroyed.
        while (session.isBusy() && juce::Time::getMillisecondCounterHiRes() < end)
            juce::Thread::sleep (5);
        ASSERT_FALSE (session.isBusy());
    }
    // Runs the queued delivery after the session's end; it must notice that and do nothing.
    mireltest::pumpFor (100);
    EXPECT_EQ (done, 0);
}

INSTANTIATE_TEST_SUITE_P (BothDialects, AssistantTurnTest,
                          ::testing::Values (ChatPeer::Dialect::openai, ChatPeer::Dialect::anthropic), dialectName);

TEST (TrimHistory, KeepsTheTailFromTheTenthLastUserMessage)
{
    // Builds a history from letters: u for user, a for assistant, any other for tool. Each
    // message's content is its index, so the first one kept tells how many were dropped.
    const auto make = [] (const char* roles) {
        std::vector<ChatMessage> list;
        for (const char* r = roles; *r != 0; ++r)
        {
            ChatMessage m;
            m.role = *r == 'u' ? ChatMessage::Role::user : (*r == 'a' ? ChatMessage::Role::assistant : ChatMessage::Role::tool);
            m.content = juce::String ((int) list.size());
            list.push_back (m);
        }
        return list;
    };
    // The cut falls on a user message, so what is kept never begins with an answer or a tool
    // report whose question is gone. In the row with eleven user messages, the first three
    // messages (u, a, t) go together. With twelve user messages alone, two go.
    const struct { const char* roles; size_t firstKept; } rows[] = {
        { "", 0 },
        { "uaua", 0 },
        { "uauauauauauauauauaua", 0 },      // ten user messages: all
        { "auauauauauauauauauauat", 1 },    // an answer before the tenth-last user message goes
        { "uatuauauauauauauauauaua", 3 },   // eleven: the first with its answers goes
        { "uuuuuuuuuuuu", 2 },
    };
    for (const auto& row : rows)
    {
        const auto list = make (row.roles);
        const auto kept = trimHistory (list);
        EXPECT_EQ (kept.size(), list.size() - row.firstKept) << row.roles;
        // front() on an empty vector is undefined, which the first row would run into.
        if (! kept.empty())
        {
            EXPECT_EQ (kept.front().content, juce::String ((int) row.firstKept)) << row.roles;
        }
    }
}

TEST (PatchDecision, FollowsTheLevelTheModeAndTheLiveFlag)
{
    // The rows show 0 for level 1 in the modes listed. At level 2 the mode decides, and the live
    // flag turns automatic's 0 into 1. At level 3 automatic gives 1 even when not live. Suggest
    // gives 2 at levels 2 and 3, and so do the levels outside 1 to 3, whatever the mode in these
    // rows.
    const struct { int level; ApplyMode mode; bool live; int decision; } rows[] = {
        { 1, ApplyMode::suggest, false, 0 },  { 1, ApplyMode::automatic, true, 0 },
        { 2, ApplyMode::suggest, false, 2 },  { 2, ApplyMode::confirm, false, 1 },
        { 2, ApplyMode::automatic, false, 0 }, { 2, ApplyMode::automatic, true, 1 },
        { 3, ApplyMode::suggest, false, 2 },  { 3, ApplyMode::confirm, true, 1 },
        { 3, ApplyMode::automatic, false, 1 }, { 3, ApplyMode::automatic, true, 1 },
        { 99, ApplyMode::automatic, false, 2 }, { 0, ApplyMode::confirm, false, 2 },
    };
    for (const auto& row : rows)
        EXPECT_EQ (patchDecision (row.level, row.mode, row.live), row.decision) << row.level << " " << (int) row.mode << row.live;
}
