#pragma once

#include <juce_core/juce_core.h>

// One member of a parsed JSON object, with a fallback for anything that is not an object, a
// missing member or a method. A member that is present wins whatever its type: null reads as
// the empty text, 0 or false.
juce::String jsonString (const juce::var& object, const juce::Identifier& name, const juce::String& fallback);
int jsonInt (const juce::var& object, const juce::Identifier& name, int fallback);
juce::int64 jsonInt64 (const juce::var& object, const juce::Identifier& name, juce::int64 fallback);
bool jsonBool (const juce::var& object, const juce::Identifier& name, bool fallback);
double jsonDouble (const juce::var& object, const juce::Identifier& name, double fallback);

// A value as a boolean, as juce::var converts it (a text is true when it begins with a whole number
// other than 0, or is "true" or "yes").
bool jsonTruth (const juce::var& value);
// A value as a number, as juce::var converts it (a text holding a number counts as that number,
// other text, null, false, arrays and objects as 0); a result that is not finite gives the fallback.
double jsonNumber (const juce::var& value, double fallback);

// True for a JSON object only (juce::var counts arrays as objects too).
inline bool isJsonObject (const juce::var& value) { return value.getDynamicObject() != nullptr; }

// Outside bytes as UTF-8 text. The framework's reader looks past the end for the continuation of
// a cut-off character, so the bytes are read from a copy with zero bytes behind them.
juce::String textFromUtf8Bytes (const void* data, size_t size);

// The one reader of JSON text from outside the program (stores, web replies, share codes, pasted
// text). Strict RFC 8259: double-quoted strings only, valid UTF-8, no NUL byte anywhere, the
// number grammar exactly, one value and nothing but white space after it (a UTF-8 byte-order mark
// in front is skipped). The parser (nlohmann/json's SAX reader, which keeps its own stack instead
// of recursing) builds the juce::var as it reads and counts the nesting itself: text nested deeper
// than maxDepth is refused while it is read. Integers read as int where they fit, else int64;
// larger ones and every number with a fraction or an exponent as double (a finite JSON number
// too large for a double is refused). An object member whose name is empty or holds a \u0000 is
// skipped (an Identifier can hold neither); a later member of the same name replaces the earlier
// one; a \u0000 in a string value ends that string's text (juce::String holds no NUL). Fails with a clear message for
// broken, truncated or too deep text; the result is then void.
juce::Result parseJsonSafely (const void* data, size_t size, juce::var& result, int maxDepth = 64);
juce::Result parseJsonSafely (const juce::MemoryBlock& bytes, juce::var& result, int maxDepth = 64);
// A juce::String ends at its first NUL: what follows one is never seen. Bytes from outside go
// through the overloads above.
juce::Result parseJsonSafely (const juce::String& text, juce::var& result, int maxDepth = 64);

// A whole file through the same reader; files over maxBytes, unreadable ones and anything but a
// regular file (a FIFO, a device) are refused at once, never waited on.
juce::Result parseJsonFile (const juce::File& file, juce::var& result, juce::int64 maxBytes = 16 * 1024 * 1024,
                            int maxDepth = 64);
