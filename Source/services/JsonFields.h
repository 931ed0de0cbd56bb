#pragma once

#include <juce_core/juce_core.h>

// One member of a parsed JSON object, with a fallback for anything that is not an object, a
// missing member or a method. A member that is present wins whatever its type: null reads as
// the empty text, 0 or false.
juce::String jsonString (const juce::var& object, const juce::Identifier& name, const juce::String& fallback);
int jsonInt (const juce::var& object, const juce::Identifier& name, int fallback);
juce::int64 jsonInt64 (const juce::var& object, const juce::Identifier& name, juce::int64 fallback);
bool jsonBool (const juce::var& object, const juce::Identifier& name, bool fallback);

// True for a JSON object only (juce::var counts arrays as objects too).
inline bool isJsonObject (const juce::var& value) { return value.getDynamicObject() != nullptr; }

// Outside bytes as UTF-8 text. The framework's reader looks past the end for the continuation of
// a cut-off character, so the bytes are read from a copy with zero bytes behind them.
juce::String textFromUtf8Bytes (const void* data, size_t size);

// JSON::parse behind a nesting limit (the parser recurses per level, so outside text could
// exhaust the stack). Fails with a clear message for broken, truncated or too deep text.
juce::Result parseJsonSafely (const juce::String& text, juce::var& result, int maxDepth = 64);
