/*
 * Runs a helper process and trades text lines with it, without making the message thread wait for
 * its socket. A start makes a fresh State that the channel shares with a reader job and a writer
 * job; the reader fills incoming and triggers an async update, the writer drains outgoing.
 * handleAsyncUpdate then hands the lines to the callbacks and, last, reports the end, which
 * whoever noticed it first has marked in State. endHelper cuts State loose from the channel before
 * it waits for the jobs, so a late job can't reach the channel.
 */
#include "platform/HelperChannel.h"

#include "platform/JobQueue.h"
#include "platform/LineSplitter.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include <signal.h>

namespace mirel::platform
{
// Held by shared pointer by the channel and both jobs, so a job that outlives the wait in
// endHelper still has a valid lock and socket.
struct HelperChannel::State
{
    std::mutex lock; // the fields up to owner
    std::condition_variable wake; // the writer's
    std::deque<std::string> incoming, outgoing;
    size_t outgoingBytes = 0;
    bool gone = false;
    Gone why = Gone::closed;
    juce::AsyncUpdater* owner = nullptr; // the channel; null once it lets go of this helper

    std::atomic<bool> stop { false };
    LoopbackSocket socket;
    int pid = -1;

    // Under the lock: marks the helper gone (once) and tells the message thread.
    void markGone (Gone reason)
    {
        // The first reason stays: after send kills a helper for stoppedReading, the reader's later
        // closed changes nothing. Once stop is set the end was asked for, so it isn't reported.
        if (gone || stop.load())
            return;
        gone = true;
        why = reason;
        if (owner != nullptr)
            owner->triggerAsyncUpdate();
    }
};

namespace
{
constexpr int sliceMs = 100;

void readLines (const std::shared_ptr<HelperChannel::State>& s)
{
    LineSplitter splitter (HelperChannel::maxLineBytes);
    std::vector<char> buffer (1 << 16);
    std::vector<std::string> lines;
    while (! s->stop.load())
    {
        const auto wait = s->socket.waitUntilReadable (sliceMs);
        if (wait == LoopbackSocket::Wait::timedOut)
            continue;
        bool ended = wait == LoopbackSocket::Wait::closed;
        auto reason = HelperChannel::Gone::closed;
        if (! ended)
        {
            const auto n = s->socket.readSome (buffer.data(), buffer.size());
            if (n == -1)
                continue;
            ended = n <= 0;
            if (n > 0 && ! splitter.feed (buffer.data(), (size_t) n, lines))
            {
                ended = true;
                reason = HelperChannel::Gone::lineTooLong;
            }
        }
        const std::lock_guard<std::mutex> sl (s->lock);
        if (! lines.empty())
        {
            for (auto& line : lines)
                s->incoming.push_back (std::move (line));
            lines.clear();
            if (s->owner != nullptr)
                s->owner->triggerAsyncUpdate();
        }
        // Marked after the lines are queued, under the same lock, so the message thread can't see
        // the end without them.
        if (ended)
        {
            s->markGone (reason);
            return;
        }
    }
}

void writeLines (const std::shared_ptr<HelperChannel::State>& s)
{
    for (;;)
    {
        std::string line;
        {
            std::unique_lock<std::mutex> sl (s->lock);
            s->wake.wait_for (sl, std::chrono::milliseconds (sliceMs), [&] { return s->stop.load() || ! s->outgoing.empty(); });
            if (s->stop.load())
                return;
            if (s->outgoing.empty())
                continue;
            line = std::move (s->outgoing.front());
            s->outgoing.pop_front();
            s->outgoingBytes -= line.size();
        }
        // However long the helper takes: the queue's limit tells one that stopped reading.
        size_t done = 0;
        while (done < line.size())
        {
            const auto n = s->socket.sendSome (line.data() + done, line.size() - done);
            // sendSome gives 0 when the system's buffer is full; that isn't an end, and the loop
            // then waits for room below.
            if (n < 0 || s->stop.load())
            {
                const std::lock_guard<std::mutex> sl (s->lock);
                s->markGone (HelperChannel::Gone::closed);
                return;
            }
            done += (size_t) n;
            if (done < line.size() && s->socket.waitUntilWritable (sliceMs) == LoopbackSocket::Wait::closed)
            {
                const std::lock_guard<std::mutex> sl (s->lock);
                s->markGone (HelperChannel::Gone::closed);
                return;
            }
        }
    }
}
} // namespace

HelperChannel::HelperChannel (Callbacks c) : callbacks (std::move (c)) {}

HelperChannel::~HelperChannel()
{
    stop();
    cancelPendingUpdate();
}

bool HelperChannel::start (const juce::File& executable, const juce::StringArray& arguments,
                           const juce::StringArray& extraEnvironment)
{
    stop();
    auto child = spawnWithChannel (executable, arguments, extraEnvironment);
    if (child.pid <= 0)
        return false;
    state = std::make_shared<State>();
    state->socket = std::move (child.channel);
    state->pid = child.pid;
    state->owner = this;
    goneReported = false;
    // Both jobs loop until the end, so each needs its own thread; with one, the writer would wait
    // for the reader to finish.
    jobs = std::make_unique<JobQueue> ("Mirel helper io", 2);
    jobs->post ([s = state] (JobQueue::Control&) { readLines (s); });
    jobs->post ([s = state] (JobQueue::Control&) { writeLines (s); });
    return true;
}

bool HelperChannel::isRunning() const
{
    if (state == nullptr)
        return false;
    const std::lock_guard<std::mutex> sl (state->lock);
    return ! state->gone;
}

int HelperChannel::pid() const
{
    return state != nullptr ? state->pid : -1;
}

// Call it on the message thread, like start and stop: the lock guards what state points to, not
// the pointer itself, which handleAsyncUpdate resets there.
bool HelperChannel::send (const std::string& line)
{
    if (state == nullptr)
        return false;
    const std::lock_guard<std::mutex> sl (state->lock);
    if (state->gone)
        return false;
    // With 16,777,210 bytes queued, a line of 5 bytes plus its newline just fits the 16,777,216;
    // one of 6 is refused. The line being written is no longer counted.
    if (state->outgoingBytes + line.size() + 1 > maxQueuedBytes)
    {
        // Ended now; reaped when the message thread hears of it.
        ::kill (-state->pid, SIGKILL);
        state->markGone (Gone::stoppedReading);
        return false;
    }
    state->outgoing.push_back (line + "\n");
    state->outgoingBytes += line.size() + 1;
    state->wake.notify_one();
    return true;
}

ChildEnd HelperChannel::stop (const std::string& quitLine)
{
    if (state == nullptr)
        return ChildEnd::notAChild;
    if (! quitLine.empty())
    {
        const std::lock_guard<std::mutex> sl (state->lock);
        if (! state->gone)
        {
            state->outgoing.push_back (quitLine + "\n");
            state->outgoingBytes += quitLine.size() + 1;
            state->wake.notify_one();
        }
    }
    // The writer must still run during this wait, as it is what delivers quitLine; hence endHelper
    // comes after.
    const auto end = stopChildGroup (state->pid, quitLine.empty() ? 0 : 1000, 2000);
    state->pid = -1; // reaped
    endHelper();
    return end;
}

// Lets go of the helper: the jobs end (their waits wake at the shutdown), the process is reaped.
void HelperChannel::endHelper()
{
    if (state == nullptr)
        return;
    {
        const std::lock_guard<std::mutex> sl (state->lock);
        state->owner = nullptr;
        state->stop.store (true);
        state->wake.notify_all();
    }
    state->socket.shutdown();
    jobs->shutdown (2000);
    jobs.reset();
    // Only the path from handleAsyncUpdate gets here with a pid; stop has set it to -1, so a
    // number the system may have reused isn't signalled.
    if (state->pid > 0)
        stopChildGroup (state->pid, 0, 0);
    state.reset();
    cancelPendingUpdate();
}

void HelperChannel::handleAsyncUpdate()
{
    // A reference of its own: a callback may call stop or start, which replaces state, and the
    // remaining lines of the old helper must then not go out.
    const auto current = state;
    if (current == nullptr)
        return;
    std::deque<std::string> lines;
    bool gone = false;
    Gone why = Gone::closed;
    {
        const std::lock_guard<std::mutex> sl (current->lock);
        lines.swap (current->incoming);
        gone = current->gone;
        why = current->why;
    }
    for (const auto& line : lines)
    {
        if (state != current)
            return; // stopped or restarted from a callback
        if (callbacks.line)
            callbacks.line (line);
    }
    if (! gone || goneReported || state != current)
        return;
    {
        // Lines that came between the copy and now are still delivered before the end.
        const std::lock_guard<std::mutex> sl (current->lock);
        // The reader can still add lines when send or the writer marked the end; goneReported
        // stays false, so a later update reports it.
        if (! current->incoming.empty())
        {
            triggerAsyncUpdate();
            return;
        }
    }
    goneReported = true;
    // Let go before the callback, so that it finds no helper and may call start at once.
    endHelper();
    if (callbacks.gone)
        callbacks.gone (why);
}
} // namespace mirel::platform
