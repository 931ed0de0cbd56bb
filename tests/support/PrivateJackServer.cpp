/*
 * Runs jackd on the dummy driver as a child process: the constructor sets the JACK variables and
 * spawns it, a caller then polls until a client gets in, and the destructor ends it. The variables
 * stay set in this process after that.
 */
#include "PrivateJackServer.h"
#include "ChildProcesses.h"
#include <jack/jack.h>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace mireltest
{
PrivateJackServer::PrivateJackServer (const juce::String& name, int sampleRate, int period, bool realtime) : serverName (name)
{
    ::setenv ("JACK_DEFAULT_SERVER", serverName.toRawUTF8(), 1);
    ::setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
    ::setenv ("JACK_NO_START_SERVER", "1", 1);
    pid = spawn (juce::File ("/usr/bin/jackd"),
                 { realtime ? "--realtime" : "--no-realtime", "-n", serverName, "-d", "dummy", "-r", juce::String (sampleRate), "-p",
                   juce::String (period) },
                 {}, juce::File ("/dev/null"));
}

PrivateJackServer::~PrivateJackServer() { stop(); }

bool PrivateJackServer::isRunning() const
{
    // With WNOHANG, waitpid gives 0 while the child runs. After an exit it gives the pid once,
    // collecting the status, then -1, so later calls are false too.
    return pid > 0 && ::waitpid (pid, nullptr, WNOHANG) == 0;
}

bool PrivateJackServer::waitUntilReady (int timeoutMs)
{
    jack_set_error_function ([] (const char*) {}); // connecting fails until the server is up
    jack_set_info_function ([] (const char*) {});
    for (int t = 0; t <= timeoutMs && isRunning(); t += 50)
    {
        jack_status_t status {};
        if (auto* client = jack_client_open ("mirelprobe", JackNoStartServer, &status))
        {
            jack_client_close (client);
            return true;
        }
        juce::Thread::sleep (50);
    }
    return false;
}

void PrivateJackServer::stop()
{
    terminate (pid);
    pid = -1;
}
} // namespace mireltest
