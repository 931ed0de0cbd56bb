#pragma once

#include "platform/Process.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <string>

namespace mirel::platform
{
class JobQueue;

// A helper process spoken to in lines over a socket pair (its descriptor 3). A reader job takes
// the helper's lines without ever waiting for the message thread; they are handed over there in
// order. Lines to the helper go through a bounded queue that a writer job drains, so the message
// thread never waits on a helper that is slow or gone. Sends never raise SIGPIPE.
class HelperChannel : private juce::AsyncUpdater
{
public:
    static constexpr size_t maxLineBytes = 8u << 20;
    // Queued lines to the helper past this many bytes mean it stopped reading.
    static constexpr size_t maxQueuedBytes = 16u << 20;

    enum class Gone
    {
        closed,        // the helper ended or closed its channel
        lineTooLong,   // it sent a line of more than maxLineBytes
        stoppedReading // lines for it piled up past maxQueuedBytes
    };

    struct Callbacks
    {
        std::function<void (const std::string& line)> line; // message thread, in the order sent
        std::function<void (Gone why)> gone;                // message thread, after the lines, once per start
    };

    explicit HelperChannel (Callbacks callbacks);
    // Stops the helper (see stop) and drops what was not delivered.
    ~HelperChannel() override;

    // Starts the helper; false when it could not be started. A running helper is stopped first.
    bool start (const juce::File& executable, const juce::StringArray& arguments = {},
                const juce::StringArray& extraEnvironment = {});
    bool isRunning() const;
    int pid() const;

    // Queues a line (its "\n" is added); false when no helper runs. A line that overfills the
    // queue ends the helper as one that stopped reading.
    bool send (const std::string& line);

    // Sends quitLine (when given) and waits for the helper to end: SIGTERM to its group at 1 s,
    // SIGKILL at 2 s, always reaped. Lines not yet delivered are dropped; no gone call follows.
    ChildEnd stop (const std::string& quitLine = {});

    struct State;

private:
    void handleAsyncUpdate() override;
    void endHelper();

    Callbacks callbacks;
    std::shared_ptr<State> state;
    std::unique_ptr<JobQueue> jobs; // the reader and the writer
    bool goneReported = false;

    JUCE_DECLARE_NON_COPYABLE (HelperChannel)
};
} // namespace mirel::platform
