#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Standard Base64 (RFC 4648 section 4) with "=" padding; false on any other character, a "=" inside
// the text or a remainder of 1. Missing padding of a remainder 2 or 3 is accepted. On false the
// bytes are left as they were.
bool decodeStandardBase64 (const juce::String& text, juce::MemoryBlock& bytes);
// The same over raw characters, decoded straight into bytes in one pass (resized to the decoded
// size, so a block reused for texts of one length allocates once). On false the bytes hold
// nothing of use: pass a scratch block.
bool decodeStandardBase64 (const char* text, size_t size, juce::MemoryBlock& bytes);
