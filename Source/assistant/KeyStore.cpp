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
constexpr const char* filePrefix = "MRAK1:";
constexpr const char* sealDescription = "Mirel assistant keys";
constexpr size_t keyBytes = 32, nonceBytes = 12, tagBytes = 16;
constexpr unsigned char sealVersion = 1;

const mirel::platform::SecretName masterKeyName { "org.mirel.Studio.AssistantKeys", "master",
                                                  "Mirel Studio assistant keys" };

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
        if (bytes.getSize() > 0)
            OPENSSL_cleanse (bytes.getData(), bytes.getSize());
    }
};

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype (&EVP_CIPHER_CTX_free)>;

// The master key, made and stored when the Secret Service has none yet; empty when unavailable.
bool masterKey (bool makeWhenMissing, SecretBytes& key)
{
    const auto outcome = mirel::platform::lookUpSecret (masterKeyName, key.bytes);
    if (outcome == mirel::platform::SecretLookup::found)
        return key.bytes.getSize() == keyBytes;
    if (outcome == mirel::platform::SecretLookup::unavailable || ! makeWhenMissing)
        return false;
    key.bytes.setSize (keyBytes);
    if (RAND_bytes (static_cast<unsigned char*> (key.bytes.getData()), (int) keyBytes) != 1
        || ! mirel::platform::storeSecret (masterKeyName, key.bytes))
        return false;
    // read back, so that a key another process stored at the same moment wins for both
    return mirel::platform::lookUpSecret (masterKeyName, key.bytes) == mirel::platform::SecretLookup::found
           && key.bytes.getSize() == keyBytes;
}

bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

juce::String fileText (const juce::File& file)
{
    return isRegularFile (file) ? file.loadFileAsString().trim() : juce::String();
}
} // namespace

juce::File keyFile()
{
    return assistantKeyFile();
}

juce::MemoryBlock sealBytes (const juce::MemoryBlock& plaintext, const juce::MemoryBlock& masterKey)
{
    if (masterKey.getSize() != keyBytes || plaintext.getSize() > (size_t) std::numeric_limits<int>::max() / 2)
        return {};
    juce::MemoryBlock blob (1 + nonceBytes + plaintext.getSize() + tagBytes);
    auto* out = static_cast<unsigned char*> (blob.getData());
    out[0] = sealVersion;
    auto* nonce = out + 1;
    auto* cipherText = nonce + nonceBytes;
    CipherContext context (EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int length = 0, finalLength = 0;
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
    if (masterKey.getSize() != keyBytes || blob.getSize() < 1 + nonceBytes + tagBytes || in[0] != sealVersion)
        return {};
    const auto* nonce = in + 1;
    const auto* cipherText = nonce + nonceBytes;
    const auto cipherLength = blob.getSize() - 1 - nonceBytes - tagBytes;
    SecretBytes plaintext;
    plaintext.bytes.setSize (juce::jmax ((size_t) 1, cipherLength));
    auto* out = static_cast<unsigned char*> (plaintext.bytes.getData());
    CipherContext context (EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int length = 0, finalLength = 0;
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
    return juce::MemoryBlock (out, cipherLength);
}

juce::MemoryBlock protectBytes (const juce::MemoryBlock& plaintext)
{
    SecretBytes key;
    if (! masterKey (true, key))
        return {};
    return sealBytes (plaintext, key.bytes);
}

juce::MemoryBlock unprotectBytes (const juce::MemoryBlock& blob)
{
    SecretBytes key;
    if (! masterKey (false, key))
        return {};
    return openSealedBytes (blob, key.bytes);
}

juce::var decodeKeyFileText (const juce::String& text,
                             const std::function<juce::MemoryBlock (const juce::MemoryBlock&)>& unprotect, bool* wasRead)
{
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

juce::var loadKeys()
{
    return decodeKeyFileText (fileText (keyFile()), unprotectBytes);
}

bool saveKeys (const juce::var& keys)
{
    const auto file = keyFile();
    // What is there but does not read as keys (sealed under a master key the keyring no longer
    // has, or damaged) is kept aside, never overwritten.
    const auto old = fileText (file);
    bool oldWasRead = false;
    if (old.isNotEmpty())
        decodeKeyFileText (old, unprotectBytes, &oldWasRead);
    const bool keepOld = old.isNotEmpty() && ! oldWasRead;

    SecretBytes plaintext;
    const auto text = chatJsonText (isJsonObject (keys) ? keys : newObject());
    plaintext.bytes.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto blob = protectBytes (plaintext.bytes);
    if (blob.isEmpty())
        return false;
    if (! file.getParentDirectory().createDirectory())
        return false;
    if (keepOld && mirel::platform::keepBrokenFileAside (file) == juce::File())
        return false;
    return mirel::platform::writeFileAtomically (file, encodeKeyFileText (blob), 0600);
}

juce::String getKey (const juce::String& providerId)
{
    if (providerId.isEmpty())
        return {};
    const std::lock_guard<std::mutex> guard (keyStoreLock());
    return jsonString (loadKeys(), providerId, {});
}

bool setKey (const juce::String& providerId, const juce::String& key)
{
    if (providerId.isEmpty())
        return false;
    const std::lock_guard<std::mutex> guard (keyStoreLock());
    auto keys = loadKeys();
    const auto trimmed = key.trim();
    if (trimmed.isNotEmpty())
        keys.getDynamicObject()->setProperty (providerId, trimmed);
    else
        keys.getDynamicObject()->removeProperty (providerId);
    return saveKeys (keys);
}

bool deleteKey (const juce::String& providerId)
{
    return setKey (providerId, {});
}

juce::String maskKey (const juce::String& key)
{
    const auto trimmed = key.trim();
    const int length = trimmed.length();
    if (length >= 12)
        return trimmed.substring (0, 4) + juce::String::charToString ((juce::juce_wchar) 0x2026) + trimmed.getLastCharacters (3);
    return juce::String::repeatedString (juce::String::charToString ((juce::juce_wchar) 0x2022), juce::jmin (length, 8));
}
} // namespace assistant
