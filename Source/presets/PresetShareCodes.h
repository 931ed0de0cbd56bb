#pragma once

#include "presets/SharedPreset.h"

// Share codes: "MR2:" + base64url (no padding) of the zlib-compressed compact preset JSON.
inline constexpr int maxPresetCodeCharacters = 65536;
inline constexpr int maxPresetJsonBytes = 65536;
inline constexpr int presetInflatePieceBytes = 4096;

juce::String exportPresetCode (const SharedPreset& preset, const juce::AudioProcessorValueTreeState& tree);

// Reads any pasted text: an "MR2:" code, preset or community preset JSON, or a legacy code.
// On false the error holds one message and the preset must not be used.
bool importPresetCode (const juce::String& text, const juce::AudioProcessorValueTreeState& tree,
                       SharedPreset& preset, juce::String& error);

// The longest run of code characters right behind the first occurrence of prefix (ignoring case);
// letters and digits plus "-" "_" (urlSafe) or "+" "/" "=" (standard). Empty prefix: from the start.
juce::String extractCodeBody (const juce::String& text, const juce::String& prefix, bool urlSafe);

// Inflates a zlib stream (not gzip) in pieces, refusing more than maxPresetJsonBytes of output.
bool inflatePresetJson (const void* data, size_t size, juce::String& json, juce::String& error);
