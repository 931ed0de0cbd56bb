#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace assistant
{
// The providers' API keys, one per provider id, in "assistant.key": "MRAK1:" and the Base64 of a
// blob sealed with AES-256-GCM under a master key that the user's Secret Service keeps (as Base64
// text; a key stored earlier as 32 raw bytes still reads). A key
// leaves the store only as the result of getKey; maskKey is its only display form.

juce::File keyFile();

// The sealed blob of the bytes; empty when the Secret Service has no master key to give (none
// is made while it is locked or not running).
juce::MemoryBlock protectBytes (const juce::MemoryBlock& plaintext);
// The plaintext of a blob; empty when it was sealed under another master key, is damaged, or
// the Secret Service is unavailable.
juce::MemoryBlock unprotectBytes (const juce::MemoryBlock& blob);

// The sealing itself, under a given 32-byte key: version byte 1, 12 nonce bytes, the ciphertext
// and the 16-byte tag, with "Mirel assistant keys" as additional data.
juce::MemoryBlock sealBytes (const juce::MemoryBlock& plaintext, const juce::MemoryBlock& masterKey);
juce::MemoryBlock openSealedBytes (const juce::MemoryBlock& blob, const juce::MemoryBlock& masterKey);

// The key set of a key file's text (an empty object unless it reads whole, which wasRead tells),
// through the given unprotection; and the file text of a blob.
juce::var decodeKeyFileText (const juce::String& text,
                             const std::function<juce::MemoryBlock (const juce::MemoryBlock&)>& unprotect,
                             bool* wasRead = nullptr);
juce::String encodeKeyFileText (const juce::MemoryBlock& blob);

// How the key file read.
enum class KeyRead
{
    read,
    noFile,
    keyringUnavailable, // the Secret Service is locked or not running
    unreadable          // sealed under a master key the keyring no longer has, or damaged
};

// How a save went; the file is left as it was unless saved.
enum class KeySave
{
    saved,
    keyringUnavailable,
    notWritten
};

// The key set of the file (never null; an empty object on any failure), and its whole rewrite.
juce::var loadKeys (KeyRead* how = nullptr);
bool saveKeys (const juce::var& keys);

// Any thread; one process-wide lock serialises the read-modify-write of the file, which reads
// the keyring once.
juce::String getKey (const juce::String& providerId, KeyRead* how = nullptr);
KeySave storeKey (const juce::String& providerId, const juce::String& key); // a blank key removes the entry
bool setKey (const juce::String& providerId, const juce::String& key);
bool deleteKey (const juce::String& providerId);

// "abcd…xyz" from 12 characters, else one bullet per character, at most 8.
juce::String maskKey (const juce::String& key);
} // namespace assistant
