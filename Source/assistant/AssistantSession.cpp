/*
 * Runs one assistant turn at a time on a worker thread and brings its outcome back to the message
 * thread. startTurn cancels the turn before it, then posts a job that works on its own copies of
 * the request, tools and client pointer. The Shared block outlives the session where needed, and
 * stillWanted checks it both before an outcome is queued and again before it is delivered.
 */
#include "assistant/AssistantSession.h"

#include "assistant/ProviderClient.h"
#include "assistant/StatePrompt.h"
#include "platform/JobQueue.h"

#include <juce_events/juce_events.h>

namespace assistant
{
// One turn's thread and what it needs to be stopped.
struct AssistantSession::Worker
{
    std::shared_ptr<ProviderClient> client;
    // Each turn has its own flags, held by shared pointers, so a thread left behind can still use
    // them after its Worker is gone, and starting a new turn does not clear its stop.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>> (false);
    std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>> (true);
    mirel::platform::JobQueue queue { "Mirel Assistant" };
};

namespace
{
bool stillWanted (AssistantSession::Shared& shared, int generation)
{
    const std::lock_guard<std::mutex> lock (shared.mutex);
    return shared.alive && shared.generation == generation && ! shared.cancel.load();
}
} // namespace

AssistantSession::AssistantSession (std::shared_ptr<ProviderClient> c, ToolContext t)
    : client (std::move (c)), tools (std::move (t)), shared (std::make_shared<Shared>())
{
}

AssistantSession::~AssistantSession()
{
    {
        // A job left running can keep Shared alive after the session, so a successful weak lock is
        // not enough; this flag keeps a late delivery away from the destroyed history.
        const std::lock_guard<std::mutex> lock (shared->mutex);
        shared->alive = false;
    }
    cancelTurn();
}

bool AssistantSession::isBusy() const
{
    // Turns false when the job ends, which can be shortly before done is called.
    return worker != nullptr && worker->running->load();
}

void AssistantSession::cancelTurn()
{
    if (worker == nullptr)
        return;
    shared->cancel.store (true);
    worker->stop->store (true); // before the client's cancel, which a call starting later would clear
    if (worker->client != nullptr)
        worker->client->cancel();
    // A turn that does not end in time is left to finish on its thread; it is never killed.
    worker->queue.shutdown (cancelWaitMs);
    worker.reset();
}

void AssistantSession::setClient (std::shared_ptr<ProviderClient> newClient)
{
    // Ends the running turn first, waiting up to cancelWaitMs for it; the history is kept for the
    // new client.
    cancelTurn();
    client = std::move (newClient);
}

void AssistantSession::startTurn (const juce::String& userText, const AppState& state, ApplyMode applyMode, Done done)
{
    cancelTurn();

    TurnRequest request;
    request.systemText = statePrompt (state, tools);
    request.history = history;
    request.userText = userText;
    for (const auto& [id, value] : state.params)
        request.currentValues.set (id, value);
    request.live = state.live;
    request.applyMode = applyMode;

    int generation = 0;
    {
        const std::lock_guard<std::mutex> lock (shared->mutex);
        // Clearing cancel alone would revive an outcome of the previous turn still waiting in the
        // message queue. The new number rejects it: an outcome of turn 4 fails against 5.
        generation = ++shared->generation;
        shared->cancel.store (false);
    }

    // Runs on the message thread; the history is touched only once the session is known to live.
    std::weak_ptr<Shared> weak = shared;
    auto* historyOf = &history;
    auto deliver = [weak, generation, historyOf, done = std::move (done)] (TurnOutcome outcome) {
        juce::MessageManager::callAsync ([weak, generation, historyOf, done, outcome = std::move (outcome)] {
            const auto s = weak.lock();
            if (s == nullptr || ! stillWanted (*s, generation))
                return;
            // A failed turn leaves the history as it was, but done still receives the outcome with
            // its error.
            if (outcome.error.kind == ProviderErrorKind::none)
            {
                historyOf->insert (historyOf->end(), outcome.newMessages.begin(), outcome.newMessages.end());
                *historyOf = trimHistory (*historyOf);
            }
            if (done)
                done (outcome);
        });
    };

    worker = std::make_unique<Worker>();
    worker->client = client;
    worker->queue.post ([turnClient = client, turnTools = tools, request = std::move (request), s = shared, generation,
                         stop = worker->stop, running = worker->running,
                         deliver = std::move (deliver)] (mirel::platform::JobQueue::Control&) {
        // Without a client the job only clears running, and done is not called.
        if (turnClient != nullptr)
        {
            auto outcome = runTurn (*turnClient, turnTools, request, *stop);
            // This check saves a useless message; the one in deliver is still needed, because a
            // cancel can arrive while the message waits.
            if (! stop->load() && stillWanted (*s, generation))
                deliver (std::move (outcome));
        }
        running->store (false);
    });
}
} // namespace assistant
