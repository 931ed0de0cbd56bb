/*
 * Exercises the assistant's key storage from the sealed bytes up to the saved file. The first
 * three tests need no keyring: they check sealing, decoding of the file text and masking as pure
 * functions. The fixture tests save through setKey, then look at the same file with getKey,
 * loadKeys or the raw text. That file and the keyring that is current are shared state, so each
 * fixture test begins with no key files and a keyring of its own. A keyring started later in a
 * test takes over from the fixture's.
 */
#include "assistant/KeyStore.h"

#include "PrivateKeyring.h"
#include "platform/SecretStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace assistant;

namespace
{
int modeOf (const juce::File& f)
{
    // Only the permission bits are kept, so a file private to its owner gives 0600. A failed stat
    // gives -1, which no real mode can equal.
    struct stat info {};
    return ::stat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
}

juce::MemoryBlock fromBase64 (const juce::String& text)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (juce::Base64::convertFromBase64 (out, text));
    return out.getMemoryBlock();
}

bool holds (const juce::MemoryBlock& bytes, const juce::String& text)
{
    // The explicit length matters: sealed bytes may contain zeros, and a plain C string would end
    // the search at the first one.
    const std::string haystack (static_cast<const char*> (bytes.getData()), bytes.getSize());
    return haystack.find (text.toStdString()) != std::string::npos;
}

juce::MemoryBlock bytesOf (const char* text)
{
    // The length comes from strlen, so the text must not contain a zero byte.
    return juce::MemoryBlock (text, std::strlen (text));
}

std::vector<juce::File> asideFiles()
{
    std::vector<juce::File> found;
    // A save that cannot open the existing file renames it to this pattern in the same folder, so
    // a non-empty result means that a file was set aside.
    for (const auto& f : keyFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "assistant.key.broken-*"))
        found.push_back (f);
    return found;
}

void removeKeyFiles()
{
    keyFile().deleteFile();
    for (const auto& f : asideFiles())
        f.deleteFile();
}

struct KeyStoreTest : ::testing::Test
{
    mireltest::PrivateKeyring keyring;

    void SetUp() override
    {
        // A skip returns from SetUp and the test body does not run. TearDown still does, which is
        // harmless because it only deletes key files.
        if (! mireltest::PrivateKeyring::isInstalled())
            GTEST_SKIP() << "dbus-daemon or gnome-keyring-daemon is not installed";
        // Leftovers of an aborted run would be sealed under a different master key, and the first
        // save would then set them aside and upset the file counts below.
        removeKeyFiles();
        juce::String error;
        ASSERT_TRUE (keyring.start (error)) << error;
    }
    void TearDown() override { removeKeyFiles(); }
};
} // namespace

TEST (KeyStoreSealing, ChangedBytesAnotherKeyAndShortBlobsFail)
{
    const auto key = bytesOf ("0123456789abcdef0123456789abcdef");
    // Differs from the first key in the last letter alone, so one changed bit pattern at the end
    // of the key must be enough to fail.
    const auto other = bytesOf ("0123456789abcdef0123456789abcdeF");
    const auto plaintext = bytesOf (R"({"gemini": "secret"})");
    const auto blob = sealBytes (plaintext, key);
    // Sealing adds 29 bytes: one leading byte, 12 more in front and 16 at the end. The 20 bytes of
    // plaintext here give a blob of 49.
    ASSERT_EQ (blob.getSize(), 1 + 12 + plaintext.getSize() + 16);
    EXPECT_EQ ((int) static_cast<const unsigned char*> (blob.getData())[0], 1);
    EXPECT_FALSE (holds (blob, "secret"));
    EXPECT_EQ (openSealedBytes (blob, key), plaintext);
    EXPECT_NE (sealBytes (plaintext, key), blob); // a fresh nonce every time

    EXPECT_TRUE (openSealedBytes (blob, other).isEmpty());
    // One flipped bit at each position in turn, so the leading byte and the added bytes are
    // covered as well as the ciphertext.
    for (size_t i = 0; i < blob.getSize(); ++i)
    {
        auto changed = blob;
        static_cast<unsigned char*> (changed.getData())[i] ^= 0x01;
        EXPECT_TRUE (openSealedBytes (changed, key).isEmpty()) << "byte " << i;
    }
    // 28 is one below the 29 bytes that even an empty plaintext needs. The last size cuts a single
    // byte off a valid blob.
    for (size_t size : { (size_t) 0, (size_t) 1, (size_t) 28, blob.getSize() - 1 })
        EXPECT_TRUE (openSealedBytes (juce::MemoryBlock (blob.getData(), size), key).isEmpty()) << size;
    // A key of the wrong length gives an empty result in both directions instead of being padded.
    EXPECT_TRUE (sealBytes (plaintext, bytesOf ("short")).isEmpty());
    EXPECT_TRUE (openSealedBytes (blob, bytesOf ("short")).isEmpty());
    // An empty plaintext comes back with size 0, which looks the same as a failure to open.
    EXPECT_EQ (openSealedBytes (sealBytes ({}, key), key).getSize(), 0u);
}

TEST (KeyStoreFile, DecodingTable)
{
    // protection injected: the blob is the plaintext itself
    const auto same = [] (const juce::MemoryBlock& b) { return b; };
    const auto valid = encodeKeyFileText (bytesOf (R"({"gemini": "k1"})"));
    struct Case
    {
        juce::String text;
        const char* keys;
    };
    // Surrounding whitespace is accepted, but the prefix is case-sensitive and required. The 16
    // bytes of JSON encode to 24 characters ending in "==", so dropping one character breaks the
    // padding, and "!" is outside the Base64 alphabet. "[1, 2]" is valid JSON but not an object,
    // so it is refused too.
    const Case cases[] {
        { valid, R"({"gemini": "k1"})" },
        { "  \n" + valid + "\r\n", R"({"gemini": "k1"})" },
        { "MRAK1:", "{}" },
        { valid.replace ("MRAK1:", "mrak1:"), "{}" },
        { R"({"gemini": "k1"})", "{}" },
        { valid + "!", "{}" },
        { valid.dropLastCharacters (1), "{}" },
        { "MRAK1:" + juce::Base64::toBase64 ("[1, 2]", 6), "{}" },
        { "MRAK1:" + juce::Base64::toBase64 ("not json", 8), "{}" },
        { "", "{}" },
    };
    for (const auto& c : cases)
    {
        // Starts as true so that the refused rows prove the flag is cleared.
        bool read = true;
        const auto keys = decodeKeyFileText (c.text, same, &read);
        // Even refused text must give an object, so callers can look up a property without a null
        // check.
        ASSERT_NE (keys.getDynamicObject(), nullptr) << c.text;
        // Compared as JSON text because two juce::var objects are equal only when they share the
        // same object.
        EXPECT_EQ (juce::JSON::toString (keys, true), juce::JSON::toString (juce::JSON::parse (c.keys), true)) << c.text;
        EXPECT_EQ (read, juce::String (c.keys) != "{}") << c.text;
    }
    EXPECT_TRUE (valid.startsWith ("MRAK1:"));
    // The encoded text is one unbroken line.
    EXPECT_FALSE (valid.containsAnyOf ("\r\n "));
}

TEST (KeyStoreMask, Table)
{
    const juce::String bullet = juce::String::charToString ((juce::juce_wchar) 0x2022);
    const juce::String dots = juce::String::charToString ((juce::juce_wchar) 0x2026);
    struct Case
    {
        juce::String key, masked;
    };
    // The key is trimmed first. Under 12 characters it becomes bullets, at most 8 of them, so 11
    // characters do not reveal their number. From 12 on the first four and last three show:
    // "abcdefghijkl" gives "abcd", an ellipsis and "jkl". Length is counted in characters, not
    // UTF-8 bytes, which the accented rows at 11 and 12 letters check.
    const Case cases[] {
        { "", "" },
        { "    ", "" },
        { "abcde", juce::String::repeatedString (bullet, 5) },
        { "abcdefghijk", juce::String::repeatedString (bullet, 8) },
        { "abcdefghijkl", "abcd" + dots + "jkl" },
        { "sk-abcdefghijklmnopq", "sk-a" + dots + "opq" },
        { "  abcdefghijkl \n", "abcd" + dots + "jkl" },
        { "  abcde  ", juce::String::repeatedString (bullet, 5) },
        { juce::String::fromUTF8 ("khóađặcbiệt"), juce::String::repeatedString (bullet, 8) }, // 11 letters
        { juce::String::fromUTF8 ("khóađặcbiệtă"), juce::String::fromUTF8 ("khóa") + dots + juce::String::fromUTF8 ("ệtă") },
    };
    for (const auto& c : cases)
        EXPECT_EQ (maskKey (c.key), c.masked) << c.key;
}

TEST_F (KeyStoreTest, TwoProvidersRoundTripAndTheFileHoldsNoKey)
{
    // The whitespace around both keys is trimmed before saving.
    ASSERT_TRUE (setKey ("gemini", "  AIzaSyGemini-0123456789  "));
    ASSERT_TRUE (setKey ("custom-1a2b3c4d", "\tsk-other-key-ABCDEFGH\n"));
    EXPECT_EQ (getKey ("gemini"), "AIzaSyGemini-0123456789");
    EXPECT_EQ (getKey ("custom-1a2b3c4d"), "sk-other-key-ABCDEFGH");
    // An unknown id and an empty id both read as an empty string.
    EXPECT_EQ (getKey ("openai"), "");
    EXPECT_EQ (getKey (""), "");

    const auto text = keyFile().loadFileAsString();
    ASSERT_TRUE (text.startsWith ("MRAK1:"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n "));
    // Skips the six characters of "MRAK1:" to reach the Base64 part.
    const auto blob = fromBase64 (text.substring (6));
    EXPECT_GT (blob.getSize(), 29u);
    EXPECT_EQ (modeOf (keyFile()), 0600);
    // Provider ids are listed next to pieces of the keys because the ids are sealed too. Both the
    // text and its decoded bytes are searched, since Base64 alone would hide a plaintext from the
    // first search.
    for (const auto* fragment : { "AIzaSyGemini", "0123456789", "sk-other", "ABCDEFGH", "gemini", "custom-1a2b3c4d" })
    {
        EXPECT_FALSE (text.contains (fragment)) << fragment;
        EXPECT_FALSE (holds (blob, fragment)) << fragment;
    }
    // Exactly one match means that saving twice left neither a temporary file nor one set aside.
    EXPECT_EQ (keyFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*assistant.key*"), 1);
}

TEST_F (KeyStoreTest, DamagedFilesReadAsTheEmptySet)
{
    ASSERT_TRUE (setKey ("gemini", "k-0123456789"));
    const auto good = keyFile().loadFileAsString();
    auto blob = fromBase64 (good.substring (6));
    // Flips one bit in the middle of the blob. It is encoded again below, so the text is well
    // formed and only the opening can fail.
    static_cast<unsigned char*> (blob.getData())[blob.getSize() / 2] ^= 0x20;
    const juce::String cases[] { encodeKeyFileText (blob), "MRAK1:", "mrak1:" + good.substring (6), R"({"gemini": "k-0123456789"})" };
    for (const auto& text : cases)
    {
        ASSERT_TRUE (keyFile().replaceWithText (text));
        EXPECT_EQ (getKey ("gemini"), "") << text;
        EXPECT_EQ (loadKeys().getDynamicObject()->getProperties().size(), 0) << text;
    }
    // The untouched text with whitespace around it still opens, which shows that the master key
    // was not replaced by the failed reads.
    ASSERT_TRUE (keyFile().replaceWithText ("\n  " + good + "\n"));
    EXPECT_EQ (getKey ("gemini"), "k-0123456789");
    keyFile().deleteFile();
    keyFile().createDirectory(); // a folder of that name
    EXPECT_EQ (getKey ("gemini"), "");
    keyFile().deleteRecursively();
}

TEST_F (KeyStoreTest, BlankKeysRemoveTheEntryAndAnEmptyIdWritesNothing)
{
    ASSERT_TRUE (setKey ("gemini", "k-one-0123456789"));
    ASSERT_TRUE (setKey ("openai", "k-two-0123456789"));
    const auto before = keyFile().loadFileAsString();
    // Saving a key that is blank after trimming counts as a removal and succeeds; the other
    // provider's entry stays.
    EXPECT_TRUE (setKey ("gemini", "  \t "));
    const auto after = keyFile().loadFileAsString();
    EXPECT_NE (after, before);
    EXPECT_EQ (getKey ("gemini"), "");
    EXPECT_EQ (getKey ("openai"), "k-two-0123456789");

    EXPECT_TRUE (deleteKey ("nobody")); // nothing to remove: still rewritten
    // The set of keys is the same, but sealing again uses a new nonce, so a different text proves
    // the rewrite.
    EXPECT_NE (keyFile().loadFileAsString(), after);
    const auto untouched = keyFile().loadFileAsString();
    // An empty id is refused before anything is written, for saving and deleting alike.
    EXPECT_FALSE (setKey ("", "k"));
    EXPECT_FALSE (deleteKey (""));
    EXPECT_EQ (keyFile().loadFileAsString(), untouched);

    EXPECT_TRUE (deleteKey ("openai"));
    EXPECT_TRUE (keyFile().existsAsFile()); // the protected empty set stays
    EXPECT_EQ (loadKeys().getDynamicObject()->getProperties().size(), 0);
    EXPECT_TRUE (asideFiles().empty());
}

TEST_F (KeyStoreTest, AnotherKeyringKeepsTheOldFileAside)
{
    ASSERT_TRUE (setKey ("gemini", "k-first-keyring-01"));
    const auto first = keyFile().loadFileAsString();

    mireltest::PrivateKeyring other;
    juce::String error;
    ASSERT_TRUE (other.start (error)) << error;
    // The new keyring cannot open the file. Reading reports no key and leaves the file in place;
    // it is moved only when a save needs to write.
    EXPECT_EQ (getKey ("gemini"), "");
    EXPECT_EQ (keyFile().loadFileAsString(), first);

    ASSERT_TRUE (setKey ("openai", "k-second-keyring-02"));
    const auto aside = asideFiles();
    // The save could not merge with the unreadable file, so it kept that file unchanged under
    // another name and began a new set.
    ASSERT_EQ (aside.size(), 1u);
    EXPECT_EQ (aside[0].loadFileAsString(), first);
    EXPECT_EQ (getKey ("openai"), "k-second-keyring-02");
    EXPECT_EQ (getKey ("gemini"), "");
    ASSERT_TRUE (setKey ("deepseek", "k-third-0123456"));
    EXPECT_EQ (asideFiles().size(), 1u); // a file that reads is not moved again
    EXPECT_EQ (getKey ("openai"), "k-second-keyring-02");
}

TEST_F (KeyStoreTest, AnUnavailableKeyringNeverPromptsAndChangesNothing)
{
    ASSERT_TRUE (setKey ("gemini", "k-kept-0123456789"));
    const auto kept = keyFile().loadFileAsString();

    const auto expectUnavailable = [&kept] (const juce::String& bus, const char* how) {
        SCOPED_TRACE (how);
        const auto started = juce::Time::getMillisecondCounter();
        EXPECT_EQ (getKey ("gemini"), "");
        // Starts as the success value, so the check below fails if getKey leaves it alone.
        auto read = KeyRead::read;
        getKey ("gemini", &read);
        EXPECT_EQ (read, KeyRead::keyringUnavailable);
        // storeKey reports the reason, where setKey reduces the same outcome to false.
        EXPECT_EQ (storeKey ("openai", "k-new-0123456789"), KeySave::keyringUnavailable);
        EXPECT_FALSE (setKey ("openai", "k-new-0123456789"));
        EXPECT_FALSE (deleteKey ("gemini"));
        // a prompt would wait for the user
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 10000u);
        EXPECT_EQ (keyFile().loadFileAsString(), kept);
        EXPECT_TRUE (asideFiles().empty());
        if (bus.isNotEmpty())
        {
            // Gives a prompt process time to appear before looking for it. The closed bus passes
            // an empty address, as there is nothing to inspect.
            juce::Thread::sleep (500);
            EXPECT_FALSE (mireltest::promptRunsOn (bus));
        }
    };

    ASSERT_TRUE (keyring.lockDefaultCollection());
    expectUnavailable (keyring.busAddress(), "locked");

    {
        mireltest::PrivateKeyring noDefault;
        juce::String error;
        ASSERT_TRUE (noDefault.start (error, false)) << error;
        expectUnavailable (noDefault.busAddress(), "no default collection");
    }
    {
        const mireltest::ClosedBus closed;
        expectUnavailable ({}, "no service");
    }
}

// The master key is kept as Base64 text; one kept as 32 raw bytes by an earlier version still opens
// the keys sealed under it, and later saves keep using it.
TEST_F (KeyStoreTest, TheMasterKeyIsTextAndAnOldBinaryOneStillReads)
{
    // Must match the name the key store uses, because the test reads and replaces the same secret.
    const mirel::platform::SecretName master { "org.mirel.Studio.AssistantKeys", "master", "Mirel Studio assistant keys" };
    ASSERT_TRUE (setKey ("gemini", "k-text-0123456789"));
    juce::MemoryBlock stored;
    ASSERT_EQ (mirel::platform::lookUpSecret (master, stored), mirel::platform::SecretLookup::found);
    const auto text = stored.toString();
    // 32 bytes in Base64 take 11 groups of 4 characters, which makes 44.
    EXPECT_EQ (text.length(), 44);
    EXPECT_EQ (fromBase64 (text).getSize(), 32u);
    auto how = KeyRead::noFile;
    EXPECT_EQ (getKey ("gemini", &how), "k-text-0123456789");
    EXPECT_EQ (how, KeyRead::read);

    mireltest::PrivateKeyring older;
    juce::String error;
    ASSERT_TRUE (older.start (error)) << error;
    // The bytes at both ends are not Base64 text, so this can only be taken as a raw key. A hex
    // escape runs on through further hex digits, so the letter after \x02 must not be one of a to
    // f.
    const auto binary = bytesOf ("\x01\x02raw master key bytes of 32..\xfe\xff");
    ASSERT_EQ (binary.getSize(), 32u);
    ASSERT_TRUE (mirel::platform::storeSecret (master, binary));
    ASSERT_TRUE (keyFile().replaceWithText (encodeKeyFileText (sealBytes (bytesOf (R"({"openai": "k-old-0123456789"})"), binary))));
    EXPECT_EQ (getKey ("openai"), "k-old-0123456789");
    ASSERT_TRUE (setKey ("gemini", "k-new-0123456789"));
    EXPECT_EQ (getKey ("openai"), "k-old-0123456789");
    EXPECT_EQ (getKey ("gemini"), "k-new-0123456789");
    const auto sealed = fromBase64 (keyFile().loadFileAsString().substring (6));
    // Opening with the raw key proves that the save did not swap in a new master key.
    EXPECT_TRUE (openSealedBytes (sealed, binary).getSize() > 0);
    EXPECT_TRUE (asideFiles().empty());
}

TEST_F (KeyStoreTest, EightThreadsSetEightKeys)
{
    std::vector<std::thread> threads;
    // Counted atomically and checked after the joins, so the worker threads make no test
    // assertions.
    std::atomic<int> saved { 0 };
    // All the keys live in one file and the keyring starts out empty. Saves that overlapped while
    // reading, changing and writing the set would lose entries, and the read back below would miss
    // them.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back ([i, &saved] {
            if (setKey ("custom-0000000" + juce::String (i), "k-thread-" + juce::String (i) + "-0123456789"))
                ++saved;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ (saved.load(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (getKey ("custom-0000000" + juce::String (i)), "k-thread-" + juce::String (i) + "-0123456789");
}
