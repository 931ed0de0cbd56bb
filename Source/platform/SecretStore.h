#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace mirel::platform
{
// One secret of the user's Secret Service (the login keyring), found by a schema name and its
// "purpose" attribute. Only unlockDefaultCollection prompts (the service's own prompt): elsewhere
// locked items and collections count as unavailable, and nothing is created but a new item in the
// unlocked default collection.
struct SecretName
{
    const char* schema;  // "org.mirel.Studio.AssistantKeys"
    const char* purpose; // "master"
    const char* label;   // shown by keyring tools
};

enum class SecretLookup
{
    found,
    missing,    // no such item, and the default collection is there and unlocked
    unavailable // no service, a locked item or collection, or no default collection
};

// Fills secret when found; secret is emptied otherwise.
SecretLookup lookUpSecret (const SecretName& name, juce::MemoryBlock& secret);

// Stores a new item in the default collection; false when that is missing or locked, or the store fails.
bool storeSecret (const SecretName& name, const juce::MemoryBlock& secret,
                  const char* contentType = "application/octet-stream");

// Asks the service to unlock its default collection, which shows the service's own prompt. Blocks
// until the prompt is answered or cancel is set; true when the collection is unlocked afterwards.
bool unlockDefaultCollection (const std::atomic<bool>& cancel);

// Lets the next call connect afresh (to another session bus, in tests).
void disconnectSecretService();
} // namespace mirel::platform
