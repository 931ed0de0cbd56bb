#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

namespace assistant
{
// An object gives itself; a text holding the JSON of an object gives that object; anything else void.
juce::var asObject (const juce::var& value);

// A text gives itself; an array gives its texts and the "text" of its {"type": "text"} parts, joined
// without separator; anything else the empty text.
juce::String contentText (const juce::var& value);

// A new object with the properties of source not named in names, in source order; void when the
// source is no object or nothing remains.
juce::var copyExcept (const juce::var& source, std::initializer_list<const char*> names);

// Sets every property of source on target (a same-named one is replaced in its place); nothing when
// either is no object.
void mergeProperties (juce::var& target, const juce::var& source);

// A property of an object as text; an absent one, or anything that is no object, gives the empty text.
juce::String textOf (const juce::var& object, const char* name);

// Every JSON text of the chat formats: one line, ": " and ", ", at most 15 decimals, raw UTF-8.
juce::String chatJsonText (const juce::var& value);

// A new object, and the empty object where a value is no object.
juce::var newObject();
juce::var objectOrEmpty (const juce::var& value);
} // namespace assistant
