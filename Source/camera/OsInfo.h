#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace mrcam::lx
{
// The running system, as the capability report and the support texts name it.
struct OsInfo
{
    std::uint32_t major = 0;    // from the kernel release
    std::uint32_t minor = 0;
    std::int32_t build = 0;     // always 0
    juce::String displayVersion; // PRETTY_NAME of os-release, "Linux" without one
    bool isArm64 = false;
    bool isX64 = false;
    juce::String kernelRelease; // uname's release, e.g. "6.1.0-18-amd64"

    // Where query reads from: the two os-release files and uname's release and machine.
    struct Sources
    {
        juce::File osRelease { "/etc/os-release" };
        juce::File fallbackOsRelease { "/usr/lib/os-release" };
        juce::String release;
        juce::String machine;

        static Sources ofThisComputer();
    };

    static OsInfo query();
    static OsInfo query (const Sources& sources);

    // "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64, x64)"; ", ARM64)" or ")" for
    // other machines.
    juce::String describe() const;
};

// uname's machine names of the two architectures.
bool isX64MachineName (const juce::String& machine);
bool isArm64MachineName (const juce::String& machine);
} // namespace mrcam::lx
