/*
 * Runs providerErrorText over a table of error kinds, once with English text and once with
 * Vietnamese, and compares what the user would read. The chosen language is shared state that both
 * providerErrorText and TRANS depend on, so it is set before the texts are built and put back to
 * English at the end. After the table come the cases where the server's address or a blank
 * provider name changes the wording.
 */
#include "assistant/ProviderErrorText.h"
#include "assistant/HttpTransport.h"
#include "I18n.h"

#include <gtest/gtest.h>

using namespace assistant;

namespace
{
// The message defaults to empty because most kinds are worded from the kind alone. For unreachable
// and missingSetting it also picks the sentence, as the table's rows show.
ProviderError errorOf (ProviderErrorKind kind, const juce::String& message = {})
{
    ProviderError e;
    e.kind = kind;
    e.message = message;
    return e;
}
} // namespace

TEST (ProviderErrorText, EveryKindInBothLanguages)
{
    using K = ProviderErrorKind;
    // English is compared in full, Vietnamese just by how it starts, so the end of a Vietnamese
    // sentence can be reworded without touching the table.
    struct Row
    {
        ProviderError error;
        const char* english;
        const char* vietnameseStart; // "" : empty in both
    };
    // The rows hold errors and plain literals, nothing already translated, so one table serves
    // both passes. The message "bad" must not show up in the keyRefused text, and a missingSetting
    // name without its own sentence, such as "other", gets the general one.
    const Row rows[] = {
        { errorOf (K::unreachable), "Can't reach Gemini. Check the internet connection.", "Không kết nối được với Gemini." },
        { errorOf (K::unreachable, keyNeedsHttpsMessage), "Use https:// to send a key to another computer", "Hãy dùng https://" },
        { errorOf (K::timeout), "Gemini took too long to answer. Try again.", "Gemini trả lời" },
        { errorOf (K::keyRefused, "bad"), "The API key was refused. Check it in Settings > AI Assistant.", "Khóa API bị từ chối" },
        { errorOf (K::forbidden), "This key cannot use the chosen model. Pick another model or check your account.", "Khóa này" },
        { errorOf (K::notFound), "The model or the address was not found. Check the model name and the Base URL in Settings > AI Assistant.", "Không tìm thấy" },
        { errorOf (K::rateLimited), "Gemini has had too many requests from this key for now. Wait a minute and try again.", "Gemini đã nhận quá nhiều" },
        { errorOf (K::noCredit), "The key has no credit left. Add credit or check your account.", "Khóa đã hết tín dụng" },
        { errorOf (K::serverError), "Gemini is having trouble right now. Try again in a moment.", "Gemini đang" },
        { errorOf (K::badRequest), "Gemini did not accept the request. Try another model.", "Gemini không chấp nhận" },
        { errorOf (K::toolsUnsupported), "Gemini did not accept the request. Try another model.", "Gemini không chấp nhận" },
        { errorOf (K::unreadable), "Gemini sent an answer Mirel could not read. Try another model.", "Gemini gửi" },
        { errorOf (K::missingSetting, "apiKey"), "Add your API key in Settings > AI Assistant.", "Hãy thêm khóa API" },
        { errorOf (K::missingSetting, "model"), "Choose a model in Settings > AI Assistant.", "Hãy chọn mô hình" },
        { errorOf (K::missingSetting, "baseUrl"), "The Base URL is not valid. It must start with https:// (or http:// on this computer or the local network).", "Base URL không hợp lệ" },
        { errorOf (K::missingSetting, "other"), "Set up the Mirel Assistant in Settings first.", "Hãy thiết lập" },
        { errorOf (K::brokenOff), "Gemini stopped answering half way. Try again.", "Gemini ngừng trả lời giữa chừng" },
        { errorOf (K::none), "", "" },
        { errorOf (K::cancelled), "", "" },
    };
    for (const bool english : { true, false })
    {
        // Must come before any text is built in this pass, since the expected settings path below
        // is translated too.
        i18n::applyTranslation (english);
        for (const auto& row : rows)
        {
            // No address is passed here, and the plain unreachable row then expects the internet
            // wording.
            const auto text = providerErrorText (row.error, "Gemini");
            // a place in the settings is named as its tab is
            if (text.contains (" > "))
                EXPECT_TRUE (text.contains (TRANS ("Settings") + " > " + TRANS ("AI Assistant"))) << text;
            if (english)
                EXPECT_EQ (text, juce::String (row.english));
            else
                EXPECT_TRUE (text.startsWith (juce::String::fromUTF8 (row.vietnameseStart))) << text;
        }
        // "the internet" only for a server that is not on this computer or the local network
        for (const auto* url : { "http://127.0.0.1:1234/v1", "http://localhost/v1", "https://[::1]:8443/v1", "http://192.168.1.20:11434/v1" })
        {
            // Loopback by number, by name and as a bracketed IPv6 address, then a private network
            // address, with ports and without: the host has to be picked out of the URL before it
            // is judged.
            const auto local = providerErrorText (errorOf (K::unreachable), "LM", url);
            EXPECT_EQ (local, english ? juce::String ("Can't reach LM. Check that its server is running on this computer or the local network.")
                                      : juce::String::fromUTF8 ("Không kết nối được với LM. Hãy kiểm tra máy chủ của nó đang chạy trên máy này hoặc trong mạng nội bộ."))
                << url;
        }
        EXPECT_TRUE (providerErrorText (errorOf (K::unreachable), "Gemini", "https://generativelanguage.googleapis.com/v1beta/openai")
                         .startsWith (english ? "Can't reach Gemini. Check the internet" : juce::String::fromUTF8 ("Không kết nối được với Gemini. Hãy kiểm tra kết nối internet")));
        // A name of nothing but spaces counts as no name, so a general term for the provider takes
        // its place.
        EXPECT_EQ (providerErrorText (errorOf (K::timeout), "  "),
                   english ? "The AI provider took too long to answer. Try again."
                           : juce::String::fromUTF8 ("Nhà cung cấp AI trả lời quá lâu. Hãy thử lại."));
    }
    // Later tests in the same process would otherwise run in Vietnamese. The checks above are
    // EXPECTs, which let the test go on after a mismatch, so this line is still reached; a failing
    // ASSERT would return before it.
    i18n::applyTranslation (true);
}
