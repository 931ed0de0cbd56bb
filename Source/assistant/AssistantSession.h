#pragma once

#include "assistant/AppState.h"
#include "assistant/AssistantTurn.h"

#include <functional>
#include <memory>
#include <mutex>

namespace mirel::platform
{
class JobQueue;
}

namespace assistant
{
// The conversation: its history, the provider connection and one turn at a time on the worker
// "Mirel Assistant". Every call is made on the message thread; outcomes arrive there too.
class AssistantSession
{
public:
    using Done = std::function<void (const TurnOutcome&)>;

    // What the running turn and its pending delivery share with the session.
    struct Shared
    {
        std::mutex mutex;
        bool alive = true;
        int generation = 0;
        std::atomic<bool> cancel { false };
    };

    AssistantSession (std::shared_ptr<ProviderClient> client, ToolContext tools);
    ~AssistantSession();

    // Supersedes a running turn. done runs at most once, only for a turn neither superseded nor
    // cancelled while the session lives.
    void startTurn (const juce::String& userText, const AppState& state, ApplyMode applyMode, Done done);
    // Stops the running turn; nothing of it is delivered.
    void cancelTurn();
    // Later turns use the new client; the history stays.
    void setClient (std::shared_ptr<ProviderClient> newClient);
    bool isBusy() const;

    const std::vector<ChatMessage>& getHistory() const { return history; }

    // How long a cancel waits for the turn's thread; a turn still running then ends on its own.
    static constexpr int cancelWaitMs = 15000;

private:
    struct Worker;

    std::shared_ptr<ProviderClient> client;
    const ToolContext tools;
    std::vector<ChatMessage> history;
    std::shared_ptr<Shared> shared;
    std::unique_ptr<Worker> worker;

    JUCE_DECLARE_NON_COPYABLE (AssistantSession)
};
} // namespace assistant
