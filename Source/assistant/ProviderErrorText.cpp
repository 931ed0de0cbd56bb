/*
 * Turns a classified provider failure into one translated sentence for the user. The kind of error
 * picks the sentence, and for two kinds the exact wording of the error's message chooses between
 * several. The base address counts only when the server is unreachable: it decides whether the
 * user is told to check a server nearby or the internet connection. The provider's name is put in
 * at the end, after translation, so the translation keys stay fixed.
 */
#include "assistant/ProviderErrorText.h"
#include "assistant/BaseUrl.h"
#include "assistant/HttpTransport.h"
#include "I18n.h"

namespace assistant
{
namespace
{
bool isOnLocalHost (const juce::String& baseUrl)
{
    auto authority = baseUrl.fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf ("/", false, false);
    // User info must go before the search for a colon, since "user:pass@host" has one of its own.
    // Without an "@" the text stays whole.
    authority = authority.fromLastOccurrenceOf ("@", false, false);
    // An IPv6 host is full of colons, so it is read up to its closing bracket; for other hosts the
    // first colon starts the port.
    const auto host = authority.startsWithChar ('[') ? authority.substring (1).upToFirstOccurrenceOf ("]", false, false)
                                                      : authority.upToFirstOccurrenceOf (":", false, false);
    return host.isNotEmpty() && isLocalHost (host);
}
} // namespace

juce::String providerErrorText (const ProviderError& error, const juce::String& providerName, const juce::String& baseUrl)
{
    juce::String text;
    switch (error.kind)
    {
        case ProviderErrorKind::unreachable:
            // This must be asked first: the request failed over how the key would be sent, so
            // advice about the server or the connection would mislead.
            if (error.message == keyNeedsHttpsMessage)
                text = TRANS ("Use https:// to send a key to another computer");
            else if (isOnLocalHost (baseUrl))
                text = TRANS ("Can't reach %provider%. Check that its server is running on this computer or the local network.");
            else
                text = TRANS ("Can't reach %provider%. Check the internet connection.");
            break;
        case ProviderErrorKind::brokenOff: text = TRANS ("%provider% stopped answering half way. Try again."); break;
        case ProviderErrorKind::timeout: text = TRANS ("%provider% took too long to answer. Try again."); break;
        case ProviderErrorKind::keyRefused:
            text = TRANS ("The API key was refused. Check it in Settings > AI Assistant.");
            break;
        case ProviderErrorKind::forbidden:
            text = TRANS ("This key cannot use the chosen model. Pick another model or check your account.");
            break;
        case ProviderErrorKind::notFound:
            text = TRANS ("The model or the address was not found. Check the model name and the Base URL in Settings > AI Assistant.");
            break;
        case ProviderErrorKind::rateLimited:
            text = TRANS ("%provider% has had too many requests from this key for now. Wait a minute and try again.");
            break;
        case ProviderErrorKind::noCredit:
            text = TRANS ("The key has no credit left. Add credit or check your account.");
            break;
        case ProviderErrorKind::serverError:
            text = TRANS ("%provider% is having trouble right now. Try again in a moment.");
            break;
        case ProviderErrorKind::badRequest:
        case ProviderErrorKind::toolsUnsupported:
            text = TRANS ("%provider% did not accept the request. Try another model.");
            break;
        case ProviderErrorKind::unreadable:
            text = TRANS ("%provider% sent an answer Mirel could not read. Try another model.");
            break;
        // For this kind the message is not prose but the name of the setting, compared exactly;
        // any other word gets the general sentence at the end.
        case ProviderErrorKind::missingSetting:
            if (error.message == "apiKey")
                text = TRANS ("Add your API key in Settings > AI Assistant.");
            else if (error.message == "model")
                text = TRANS ("Choose a model in Settings > AI Assistant.");
            else if (error.message == "baseUrl")
                text = TRANS ("The Base URL is not valid. It must start with https:// (or http:// on this computer or the local network).");
            else
                text = TRANS ("Set up the Mirel Assistant in Settings first.");
            break;
        // An empty result tells the caller there is nothing to show, and returning here also skips
        // the name replacement below.
        case ProviderErrorKind::none:
        case ProviderErrorKind::cancelled:
        default: return {};
    }
    // A name of nothing but spaces counts as empty.
    const auto name = providerName.trim().isNotEmpty() ? providerName.trim() : TRANS ("The AI provider");
    return text.replace ("%provider%", name);
}
} // namespace assistant
