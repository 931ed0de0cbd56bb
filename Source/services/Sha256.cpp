/*
 * Computes SHA-256 over a memory block or over what remains to be read from an open descriptor.
 * Both ways feed a DigestContext, whose ok flag remembers any OpenSSL failure until finish turns
 * it into an empty string.
 */
#include "services/Sha256.h"

#include <openssl/evp.h>

#include <cerrno>
#include <memory>
#include <unistd.h>

namespace
{
struct DigestContext
{
    std::unique_ptr<EVP_MD_CTX, decltype (&EVP_MD_CTX_free)> ctx { EVP_MD_CTX_new(), &EVP_MD_CTX_free };
    // Initialised after ctx because it uses it; the declaration order matters.
    bool ok = ctx != nullptr && EVP_DigestInit_ex (ctx.get(), EVP_sha256(), nullptr) == 1;

    void update (const void* data, size_t size) { ok = ok && EVP_DigestUpdate (ctx.get(), data, size) == 1; }

    juce::String finish()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (! ok || EVP_DigestFinal_ex (ctx.get(), digest, &length) != 1)
            return {};
        return juce::String::toHexString (digest, (int) length, 0);
    }
};
} // namespace

juce::String sha256Hex (const void* data, size_t size)
{
    DigestContext d;
    d.update (data, size);
    return d.finish();
}

// Reads from the current offset to the end, and neither rewinds nor closes fd.
juce::String sha256HexOfDescriptor (int fd, const std::function<bool()>& shouldStop)
{
    if (fd < 0)
        return {};
    constexpr size_t chunk = 1 << 20;
    juce::HeapBlock<char> buffer (chunk);
    DigestContext d;
    for (;;)
    {
        if (shouldStop && shouldStop())
            return {};
        const auto n = ::read (fd, buffer.get(), chunk);
        // A signal interrupted the read before any data came, so it is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};
        if (n == 0)
            break;
        d.update (buffer.get(), (size_t) n);
    }
    return d.finish();
}
