#pragma once

#include <juce_core/juce_core.h>
#include <cstdlib>

namespace mireltest
{
// Sets an environment variable and puts back what was there before (or nothing) when it ends.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* variableName, const juce::String& value) : name (variableName)
    {
        hadPrevious = std::getenv (name) != nullptr;
        previous = juce::SystemStats::getEnvironmentVariable (name, {});
        ::setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironmentVariable()
    {
        if (hadPrevious)
            ::setenv (name, previous.toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    juce::String previous;
    bool hadPrevious = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironmentVariable)
};
} // namespace mireltest
