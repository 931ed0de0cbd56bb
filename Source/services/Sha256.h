#pragma once

#include <juce_core/juce_core.h>
#include <functional>

// SHA-256 as 64 lower-case hexadecimal characters (OpenSSL). Empty when reading failed or
// shouldStop answered true; shouldStop is asked once per megabyte read.
juce::String sha256Hex (const void* data, size_t size);
juce::String sha256HexOfDescriptor (int fd, const std::function<bool()>& shouldStop = {});
