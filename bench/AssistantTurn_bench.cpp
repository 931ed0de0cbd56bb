// How long a new turn waits for the running one: the old turn's request hangs on a loopback chat
// server, and startTurn cancels it, aborts the request and joins the worker before it returns.
// The yardstick is a turn that runs to its text reply on the same server.
#include "assistant/AssistantSession.h"
#include "assistant/HttpTransport.h"
#include "assistant/ProviderClient.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <condition_variable>
#include <thread>

namespace
{
// An OpenAI-style chat server on 127.0.0.1: a request whose last user message is "hang" waits until
// released; any other gets a short text reply.
struct LoopbackChat
{
    LoopbackChat()
    {
        server.Post ("/v1/chat/completions", [this] (const httplib::Request& req, httplib::Response& res) {
            if (req.body.find ("\"hang\"") != std::string::npos)
            {
                std::unique_lock<std::mutex> lock (mutex);
                ++hanging;
                changed.notify_all();
                const auto generation = released;
                changed.wait_for (lock, std::chrono::seconds (30), [&] { return released != generation; });
                --hanging;
                return;
            }
            res.set_content (R"({"choices": [{"message": {"role": "assistant", "content": "Fine."}, "finish_reason": "stop"}]})",
                             "application/json");
        });
        port = server.bind_to_any_port ("127.0.0.1");
        thread = std::thread ([this] { server.listen_after_bind(); });
        while (! server.is_running())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    ~LoopbackChat()
    {
        release();
        server.stop();
        thread.join();
    }

    bool waitForHang()
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::seconds (10), [this] { return hanging > 0; });
    }
    void release()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ++released;
        changed.notify_all();
    }

    std::shared_ptr<assistant::ProviderClient> client() const
    {
        assistant::ProviderInfo info;
        info.id = "loopback";
        info.name = "Loopback";
        info.api = assistant::ProviderApi::openai;
        info.baseUrl = "http://127.0.0.1:" + juce::String (port) + "/v1";
        info.defaultModel = "m-1";
        return assistant::ProviderClient::make (info, "m-1", "sk-bench", std::make_shared<assistant::JuceHttpTransport>());
    }

    httplib::Server server;
    int port = 0;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    int hanging = 0, released = 0;
};
} // namespace

static void BM_NewTurnSupersedesAHangingOne (benchmark::State& state)
{
    LoopbackChat chat;
    assistant::AssistantSession session (chat.client(), {});
    for (auto _ : state)
    {
        state.PauseTiming();
        session.startTurn ("hang", {}, assistant::ApplyMode::confirm, {});
        if (! chat.waitForHang())
        {
            state.SkipWithError ("the request did not reach the server");
            break;
        }
        state.ResumeTiming();
        session.cancelTurn();
        state.PauseTiming();
        if (session.isBusy())
            state.SkipWithError ("the worker still runs after the cancel");
        chat.release();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_NewTurnSupersedesAHangingOne)->Unit (benchmark::kMillisecond)->Iterations (20);

static void BM_ATurnToItsTextReply (benchmark::State& state)
{
    LoopbackChat chat;
    auto client = chat.client();
    const auto tools = assistant::ToolContext();
    std::atomic<bool> cancel { false };
    for (auto _ : state)
    {
        assistant::TurnRequest request;
        request.systemText = "You set up a voice.";
        request.userText = "Warmer, please";
        const auto outcome = assistant::runTurn (*client, tools, request, cancel);
        if (outcome.text != "Fine.")
            state.SkipWithError ("no text reply");
    }
}
BENCHMARK (BM_ATurnToItsTextReply)->Unit (benchmark::kMillisecond)->Iterations (20);
