#pragma once

#include "PrivatePulseServer.h"

#include <gtest/gtest.h>

namespace mireltest
{
// A test fixture whose tests share one private sound server, started before the first test of the
// suite with the sinks that Suite::sinks() names and stopped after the last. A test is skipped when
// pulseaudio is not installed and fails when the server did not start.
template <class Suite>
class PrivatePulseSuite : public ::testing::Test
{
protected:
    static inline PrivatePulseServer* server = nullptr;
    static inline juce::String startError;

    static void SetUpTestSuite()
    {
        if (! PrivatePulseServer::isInstalled())
            return;
        server = new PrivatePulseServer();
        server->start (Suite::sinks(), startError);
    }

    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        if (! PrivatePulseServer::isInstalled())
            GTEST_SKIP() << "pulseaudio is not installed (apt-get install pulseaudio pulseaudio-utils)";
        ASSERT_TRUE (server != nullptr && server->isRunning()) << startError;
    }
};
} // namespace mireltest
