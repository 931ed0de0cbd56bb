/*
 * Keeps the providers' keys as one JSON object, sealed with AES-256-GCM under a master key from
 * the keyring and written to the key file as prefixed Base64. A read goes from file text through
 * decodeKeyFileText and openSealedBytes to a parsed object; a change goes through changeKeys,
 * which reads the old set, edits it and has writeKeys seal and replace the whole file. Only the
 * writing paths may create a master key. getKey and storeKey hold the process-wide lock around the
 * whole operation, while loadKeys and saveKeys take no lock themselves.
 */
#include "assistant/KeyStore.h"

#include "AppSettings.h"
#include "assistant/ChatJson.h"
#include "platform/Files.h"
#include "platform/SecretStore.h"
#include "services/JsonFields.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace assistant
{
namespace
{
// decodeKeyFileText refuses text that doesn't start with this, so changing it makes existing key
// files unreadable.
constexpr const char* filePrefix = "MRAK1:";
// Authenticated with every blob but not stored in it; a blob sealed under a different text fails
// its tag check.
constexpr const char* sealDescription = "Mirel assistant keys";
// 32 bytes is the AES-256 key size. The overhead of a blob is 1 + 12 + 16 = 29 bytes, so 100 bytes
// of plaintext seal to 129.
constexpr size_t keyBytes = 32, nonceBytes = 12, tagBytes = 16;
constexpr unsigned char sealVersion = 1;

const mirel::platform::SecretName masterKeyName { "org.mirel.Studio.AssistantKeys", "master",
                                                  "Mirel Studio assistant keys" };

// A function-local static is constructed thread-safely on first use. The mutex is not recursive,
// so nothing called by getKey or storeKey may take it again.
std::mutex& keyStoreLock()
{
    static std::mutex lock;
    return lock;
}

// Bytes that are wiped when they go.
struct SecretBytes
{
    juce::MemoryBlock bytes;
    ~SecretBytes()
    {
        // OPENSSL_cleanse is used because a plain memset just before the memory is freed may be
        // optimised away.
        if (bytes.getSize() > 0)
            OPENSSL_cleanse (bytes.getData(), bytes.getSize());
    }
};

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype (&EVP_CIPHER_CTX_free)>;

// Only missing permits a new master key. Treating unavailable or damaged as missing would replace
// a key under which the file may still be sealed.
enum class Master
{
    found,
    missing,
    unavailable,
    damaged
};

// The master key as the keyring holds it: Base64 text, or the 32 raw bytes of earlier versions.
Master lookUpMaster (SecretBytes& key)
{
    SecretBytes stored;
    const auto outcome = mirel::platform::lookUpSecret (masterKeyName, stored.bytes);
    if (outcome != mirel::platform::SecretLookup::found)
        return outcome == mirel::platform::SecretLookup::missing ? Master::missing : Master::unavailable;
    // Clears what the caller passed in, so an old key can't satisfy the size test at the end.
    key.bytes.reset();
    // The length tells the two forms apart: raw is 32 bytes, text is (32 + 2) / 3 * 4 = 44
    // characters with integer division.
    if (stored.bytes.getSize() == keyBytes)
        key.bytes = stored.bytes;
    else if (stored.bytes.getSize() == (keyBytes + 2) / 3 * 4)
    {
        juce::MemoryOutputStream decoded;
        if (juce::Base64::convertFromBase64 (decoded, stored.bytes.toString()))
            key.bytes = decoded.getMemoryBlock();
        // The stream has its own copy of the key, which SecretBytes doesn't cover, so it is wiped
        // by hand.
        if (decoded.getDataSize() > 0)
            OPENSSL_cleanse (const_cast<void*> (decoded.getData()), decoded.getDataSize());
    }
    // Any other length, or Base64 that doesn't decode to 32 bytes, ends here as damaged.
    return key.bytes.getSize() == keyBytes ? Master::found : Master::damaged;
}

// A new master key, stored as text so that no service alters its bytes; read back, so that a key
// another process stored at the same moment wins for both.
bool makeMaster (SecretBytes& key)
{
    SecretBytes raw, text;
    raw.bytes.setSize (keyBytes);
    if (RAND_bytes (static_cast<unsigned char*> (raw.bytes.getData()), (int) keyBytes) != 1)
        return false;
    const auto encoded = juce::Base64::toBase64 (raw.bytes.getData(), raw.bytes.getSize());
    text.bytes.append (encoded.toRawUTF8(), encoded.getNumBytesAsUTF8());
    // The key handed back is the one the keyring returns, not raw, and it is looked up only after
    // the store succeeded.
    return mirel::platform::storeSecret (masterKeyName, text.bytes, "text/plain") && lookUpMaster (key) == Master::found;
}

// The master key, made when the Secret Service has none yet.
Master masterForWriting (SecretBytes& key)
{
    // A damaged or unavailable master is passed on unchanged; failing to make a new one counts as
    // unavailable.
    const auto outcome = lookUpMaster (key);
    if (outcome != Master::missing)
        return outcome;
    return makeMaster (key) ? Master::found : Master::unavailable;
}

bool isRegularFile (const juce::File& file)
{
    // stat follows symbolic links, so a link to a regular file passes, while a missing path, a
    // directory or a pipe does not.
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

juce::String fileText (const juce::File& file)
{
    // Missing, irregular and blank files all give an empty string, which loadKeys reports as
    // noFile and changeKeys takes as an empty key set.
    return isRegularFile (file) ? file.loadFileAsString().trim() : juce::String();
}
} // namespace

juce::File keyFile()
{
    return assistantKeyFile();
}

juce::MemoryBlock sealBytes (const juce::MemoryBlock& plaintext, const juce::MemoryBlock& masterKey)
{
    // OpenSSL takes lengths as int, hence the upper limit. A real blob has at least 29 bytes, so
    // an empty result can only mean failure.
    if (masterKey.getSize() != keyBytes || plaintext.getSize() > (size_t) std::numeric_limits<int>::max() / 2)
        return {};
    juce::MemoryBlock blob (1 + nonceBytes + plaintext.getSize() + tagBytes);
    auto* out = static_cast<unsigned char*> (blob.getData());
    out[0] = sealVersion;
    auto* nonce = out + 1;
    auto* cipherText = nonce + nonceBytes;
    CipherContext context (EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int length = 0, finalLength = 0;
    // The order matters: cipher, nonce length, then key and nonce, then the additional data (null
    // output), then the plaintext, and the tag only after the final call. Each seal draws a fresh
    // nonce, because GCM loses its protection when one repeats under the same key. The plaintext
    // call overwrites the length set by the additional data, so the sum counts ciphertext alone.
    const bool ok = context != nullptr && RAND_bytes (nonce, (int) nonceBytes) == 1
                    && EVP_EncryptInit_ex (context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
                    && EVP_CIPHER_CTX_ctrl (context.get(), EVP_CTRL_GCM_SET_IVLEN, (int) nonceBytes, nullptr) == 1
                    && EVP_EncryptInit_ex (context.get(), nullptr, nullptr,
                                           static_cast<const unsigned char*> (masterKey.getData()), nonce) == 1
                    && EVP_EncryptUpdate (context.get(), nullptr, &length,
                                          reinterpret_cast<const unsigned char*> (sealDescription),
                                          (int) std::strlen (sealDescription)) == 1
                    && EVP_EncryptUpdate (context.get(), cipherText, &length,
                                          static_cast<const unsigned char*> (plaintext.getData()), (int) plaintext.getSize()) == 1
                    && EVP_EncryptFinal_ex (context.get(), cipherText + length, &finalLength) == 1
                    && (size_t) (length + finalLength) == plaintext.getSize()
                    && EVP_CIPHER_CTX_ctrl (context.get(), EVP_CTRL_GCM_GET_TAG, (int) tagBytes,
                                            cipherText + plaintext.getSize()) == 1;
    return ok ? blob : juce::MemoryBlock();
}

juce::MemoryBlock openSealedBytes (const juce::MemoryBlock& blob, const juce::MemoryBlock& masterKey)
{
    const auto* in = static_cast<const unsigned char*> (blob.getData());
    // The size test comes before in[0], so an empty blob is never read.
    if (masterKey.getSize() != keyBytes || blob.getSize() < 1 + nonceBytes + tagBytes || in[0] != sealVersion)
        return {};
    const auto* nonce = in + 1;
    const auto* cipherText = nonce + nonceBytes;
    const auto cipherLength = blob.getSize() - 1 - nonceBytes - tagBytes;
    SecretBytes plaintext;
    // At least one byte is allocated, so out is a valid pointer even when the ciphertext is empty.
    plaintext.bytes.setSize (juce::jmax ((size_t) 1, cipherLength));
    auto* out = static_cast<unsigned char*> (plaintext.bytes.getData());
    CipherContext context (EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int length = 0, finalLength = 0;
    // The tag must be set before the final call, which checks it. Until that succeeds, the bytes
    // in out are unauthenticated and must not be used.
    const bool ok = context != nullptr
                    && EVP_DecryptInit_ex (context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
                    && EVP_CIPHER_CTX_ctrl (context.get(), EVP_CTRL_GCM_SET_IVLEN, (int) nonceBytes, nullptr) == 1
                    && EVP_DecryptInit_ex (context.get(), nullptr, nullptr,
                                           static_cast<const unsigned char*> (masterKey.getData()), nonce) == 1
                    && EVP_DecryptUpdate (context.get(), nullptr, &length,
                                          reinterpret_cast<const unsigned char*> (sealDescription),
                                          (int) std::strlen (sealDescription)) == 1
                    && EVP_DecryptUpdate (context.get(), out, &length, cipherText, (int) cipherLength) == 1
                    && EVP_CIPHER_CTX_ctrl (context.get(), EVP_CTRL_GCM_SET_TAG, (int) tagBytes,
                                            const_cast<unsigned char*> (cipherText + cipherLength)) == 1
                    && EVP_DecryptFinal_ex (context.get(), out + length, &finalLength) == 1;
    if (! ok)
        return {};
    // A blob sealed from no bytes gives the same empty block as a refusal. The returned copy is
    // the caller's to wipe, as decodeKeyFileText does by holding it in a SecretBytes.
    return juce::MemoryBlock (out, cipherLength);
}

juce::MemoryBlock protectBytes (const juce::MemoryBlock& plaintext)
{
    SecretBytes key;
    if (masterForWriting (key) != Master::found)
        return {};
    return sealBytes (plaintext, key.bytes);
}

juce::MemoryBlock unprotectBytes (const juce::MemoryBlock& blob)
{
    // Only looks the master up: a newly made one couldn't open an existing blob.
    SecretBytes key;
    if (lookUpMaster (key) != Master::found)
        return {};
    return openSealedBytes (blob, key.bytes);
}

juce::var decodeKeyFileText (const juce::String& text,
                             const std::function<juce::MemoryBlock (const juce::MemoryBlock&)>& unprotect, bool* wasRead)
{
    // Cleared first, so each early return below reports a failed read.
    if (wasRead != nullptr)
        *wasRead = false;
    const auto trimmed = text.trim();
    if (! trimmed.startsWith (filePrefix))
        return newObject();
    juce::MemoryOutputStream decoded (256);
    if (! juce::Base64::convertFromBase64 (decoded, trimmed.substring ((int) std::strlen (filePrefix))))
        return newObject();
    SecretBytes plaintext;
    plaintext.bytes = unprotect (decoded.getMemoryBlock());
    juce::var keys;
    // An empty plaintext is how unprotect signals failure. Requiring an object lets changeKeys use
    // getDynamicObject on the result.
    if (plaintext.bytes.getSize() == 0 || parseJsonSafely (plaintext.bytes, keys).failed() || ! isJsonObject (keys))
        return newObject();
    if (wasRead != nullptr)
        *wasRead = true;
    return keys;
}

juce::String encodeKeyFileText (const juce::MemoryBlock& blob)
{
    return juce::String (filePrefix) + juce::Base64::toBase64 (blob.getData(), blob.getSize());
}

namespace
{
juce::var keysUnder (const juce::String& text, const SecretBytes& master, bool& wasRead)
{
    return decodeKeyFileText (
        text, [&master] (const juce::MemoryBlock& blob) { return openSealedBytes (blob, master.bytes); }, &wasRead);
}

// The whole key set sealed under the master key; what is there but did not read as keys is
// kept aside first, never overwritten.
bool writeKeys (const juce::var& keys, const SecretBytes& master, bool keepOld)
{
    const auto file = keyFile();
    SecretBytes plaintext;
    const auto text = chatJsonText (isJsonObject (keys) ? keys : newObject());
    plaintext.bytes.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    // Sealing comes before anything touches the disk, so a failure here leaves the old file in
    // place.
    const auto blob = sealBytes (plaintext.bytes, master.bytes);
    if (blob.isEmpty() || ! file.getParentDirectory().createDirectory())
        return false;
    // An empty File means the old file could not be kept, and the write is then given up rather
    // than replace it.
    if (keepOld && mirel::platform::keepBrokenFileAside (file) == juce::File())
        return false;
    // Octal 0600 gives read and write to the owner alone.
    return mirel::platform::writeFileAtomically (file, encodeKeyFileText (blob), 0600);
}

// The key set of the file under one reading of the keyring, then changed and written back.
KeySave changeKeys (const std::function<void (juce::DynamicObject&)>& change)
{
    SecretBytes master;
    const auto outcome = masterForWriting (master);
    if (outcome == Master::unavailable)
        return KeySave::keyringUnavailable;
    // A damaged master ends here with the file untouched.
    if (outcome != Master::found)
        return KeySave::notWritten;
    const auto old = fileText (keyFile());
    bool oldWasRead = false;
    // If the old text can't be opened, the change applies to an empty set, and oldWasRead stays
    // false so that writeKeys keeps the old file.
    auto keys = old.isNotEmpty() ? keysUnder (old, master, oldWasRead) : newObject();
    change (*keys.getDynamicObject());
    return writeKeys (keys, master, old.isNotEmpty() && ! oldWasRead) ? KeySave::saved : KeySave::notWritten;
}
} // namespace

juce::var loadKeys (KeyRead* how)
{
    const auto report = [how] (KeyRead r) {
        if (how != nullptr)
            *how = r;
    };
    // The file is checked before the keyring, so without a file the keyring isn't queried.
    const auto text = fileText (keyFile());
    if (text.isEmpty())
    {
        report (KeyRead::noFile);
        return newObject();
    }
    SecretBytes master;
    const auto outcome = lookUpMaster (master);
    if (outcome != Master::found)
    {
        // A missing or damaged master counts as unreadable, since a key file exists that can't be
        // opened with it.
        report (outcome == Master::unavailable ? KeyRead::keyringUnavailable : KeyRead::unreadable);
        return newObject();
    }
    bool wasRead = false;
    auto keys = keysUnder (text, master, wasRead);
    report (wasRead ? KeyRead::read : KeyRead::unreadable);
    return keys;
}

bool saveKeys (const juce::var& keys)
{
    // Clearing first makes this a replacement, not a merge; a value that is not an object leaves
    // the set empty.
    return changeKeys ([&keys] (juce::DynamicObject& into) {
               into.clear();
               if (isJsonObject (keys))
                   for (const auto& entry : keys.getDynamicObject()->getProperties())
                       into.setProperty (entry.name, entry.value);
           })
           == KeySave::saved;
}

juce::String getKey (const juce::String& providerId, KeyRead* how)
{
    // Returns before loadKeys runs, so how keeps the value the caller gave it.
    if (providerId.isEmpty())
        return {};
    const std::lock_guard<std::mutex> guard (keyStoreLock());
    return jsonString (loadKeys (how), providerId, {});
}

KeySave storeKey (const juce::String& providerId, const juce::String& key)
{
    if (providerId.isEmpty())
        return KeySave::notWritten;
    const std::lock_guard<std::mutex> guard (keyStoreLock());
    // Trimming comes before the test below, so a key of only spaces removes the entry.
    const auto trimmed = key.trim();
    return changeKeys ([&] (juce::DynamicObject& keys) {
        if (trimmed.isNotEmpty())
            keys.setProperty (providerId, trimmed);
        else
            keys.removeProperty (providerId);
    });
}

bool setKey (const juce::String& providerId, const juce::String& key)
{
    return storeKey (providerId, key) == KeySave::saved;
}

bool deleteKey (const juce::String& providerId)
{
    return setKey (providerId, {});
}

juce::String maskKey (const juce::String& key)
{
    const auto trimmed = key.trim();
    const int length = trimmed.length();
    // Twelve characters show seven and hide at least five. Shorter keys show none: 5 characters
    // give 5 bullets, 11 give 8.
    if (length >= 12)
        return trimmed.substring (0, 4) + juce::String::charToString ((juce::juce_wchar) 0x2026) + trimmed.getLastCharacters (3);
    return juce::String::repeatedString (juce::String::charToString ((juce::juce_wchar) 0x2022), juce::jmin (length, 8));
}
} // namespace assistant
