// The score overlay server in a process of its own, driven by lines on standard input, for the
// browser tests and the load benchmarks:
//   start PORT          -> "started <port>" or "failed"
//   state JSON          -> "ok" (setState)
//   event NAME JSON     -> "ok" (pushEvent)
//   keepalive MS        -> "ok"
//   stop                -> "stopped <milliseconds the stop took>"
//   quit (or the end of the input) ends the process.
#include "karaoke/ScoreOverlayServer.h"
#include "services/JsonFields.h"
#include "../CommandLines.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

namespace
{
void reply (const std::string& line)
{
    std::cout << line << std::endl; // flushed: the driver reads line by line
}

bool parse (const std::string& text, juce::var& value)
{
    return parseJsonSafely (text.data(), text.size(), value).wasOk();
}
} // namespace

int main()
{
    karaoke::ScoreOverlayServer server;
    mireltest::CommandLine line;
    while (mireltest::readCommand (std::cin, line))
    {
        const auto& command = line.command;
        const auto& rest = line.rest;
        if (command == "start")
            reply (server.start (std::atoi (rest.c_str())) ? "started " + std::to_string (server.port()) : "failed");
        else if (command == "state")
        {
            juce::var state;
            if (! parse (rest, state))
            {
                reply ("bad json");
                continue;
            }
            server.setState (state);
            reply ("ok");
        }
        else if (command == "event")
        {
            const auto at = rest.find (' ');
            juce::var payload;
            if (at == std::string::npos || ! parse (rest.substr (at + 1), payload))
            {
                reply ("bad event");
                continue;
            }
            server.pushEvent (juce::String (rest.substr (0, at)), payload);
            reply ("ok");
        }
        else if (command == "keepalive")
        {
            server.setKeepAliveInterval (std::atoi (rest.c_str()));
            reply ("ok");
        }
        else if (command == "stop")
        {
            const auto start = std::chrono::steady_clock::now();
            server.stop();
            const auto ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
            reply ("stopped " + std::to_string (ms));
        }
        else if (command == "quit")
            break;
        else
            reply ("unknown command");
    }
    return 0;
}
