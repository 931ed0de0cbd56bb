// The stand-in video site in a process of its own, for the browser tests, driven by lines on
// standard input:
//   start               -> "started <port>"
//   bridge FILE         -> "ok" once the karaoke page's assembled script is written to FILE
//   requests PATH       -> the number of requests for PATH so far
//   quit (or the end of the input) ends the process.
#include "FixtureVideoSite.h"
#include "karaoke/BridgeScript.h"
#include "platform/Files.h"
#include "../CommandLines.h"

#include <iostream>
#include <memory>
#include <string>

int main()
{
    std::unique_ptr<mireltest::FixtureVideoSite> site;
    mireltest::CommandLine line;
    while (mireltest::readCommand (std::cin, line))
    {
        const auto& command = line.command;
        const auto& rest = line.rest;
        if (command == "start")
        {
            if (site == nullptr)
                site = std::make_unique<mireltest::FixtureVideoSite>();
            std::cout << "started " << site->port() << std::endl;
        }
        else if (command == "bridge")
            std::cout << (mirel::platform::writeFileAtomically (juce::File (juce::String (rest)), karaoke::buildBridgeScript()) ? "ok" : "failed")
                      << std::endl;
        else if (command == "requests")
            std::cout << (site ? site->webServer().requestCount (rest) : 0) << std::endl;
        else if (command == "quit")
            break;
        else
            std::cout << "unknown command" << std::endl;
    }
    return 0;
}
