// Gallery pages of the assistant's settings page: wide and narrow, the provider form, each status.

#include "Gallery.h"

#include "assistant/AssistantSettings.h"
#include "assistant/ProviderCatalog.h"
#include "assistant/KeyStore.h"
#include "assistant/ui/AssistantSettingsPage.h"
#include "support/PrivateKeyring.h"

#include <cstdio>

namespace
{
using assistant::ui::AssistantSettingsPage;
using Status = AssistantSettingsPage::StatusKind;

// The page on the settings panel's background, at the frame's width less the panel's margins.
class PageFrame : public juce::Component
{
public:
    // The look and feel is passed on to the page and kept as a reference, so it has to outlive
    // this frame.
    explicit PageFrame (ModernLookAndFeel& l) : lf (l), page (l) { addAndMakeVisible (page); }
    void paint (juce::Graphics& g) override { g.fillAll (lf.palette.sectionBg); }
    // Only the width follows the frame: 900 wide gives the page 868, and 380 gives 348. The height
    // handed back is the one the page already has.
    void resized() override { page.setBounds (16, 12, getWidth() - 32, page.getHeight()); }

    ModernLookAndFeel& lf;
    AssistantSettingsPage page;
};

// Settings with one custom server beside the built-in providers, that server chosen when asked.
void storeSettings (bool customChosen)
{
    // Starts from a default Settings instead of loading the stored one, so a choice made for an
    // earlier page does not carry over.
    assistant::Settings s;
    s.customProviders = { assistant::makeCustomProvider ("Studio PC", "http://192.168.1.20:1234/v1", "qwen2.5-7b-instruct") };
    // The id is overwritten with a fixed one because the next line selects the server by that same
    // string; the two must stay equal.
    s.customProviders.front().id = "custom-studio-pc";
    s.provider = customChosen ? "custom-studio-pc" : "gemini";
    assistant::saveSettings (s);
}

// The order matters: settings are saved first, so a page that reads them while it is built finds
// this fixture, and fill then acts on a finished page.
gallery::Page framed (const gallery::Context& ctx, bool customChosen, std::function<void (AssistantSettingsPage&)> fill)
{
    storeSettings (customChosen);
    auto frame = std::make_unique<PageFrame> (ctx.lookAndFeel);
    // Pages with nothing to add pass {}, which makes an empty std::function; calling that would
    // throw.
    if (fill)
        fill (frame->page);
    return frame;
}

// Keys live in a keyring: one of the gallery's own, started with the first page that saves one.
bool privateKeyringRuns()
{
    // Both statics are set up on the first call and kept until the program exits, so later pages
    // share one keyring. A failed start is remembered too and not tried again.
    static mireltest::PrivateKeyring keyring;
    static const bool running = [] {
        juce::String error;
        // start() is skipped when the keyring is not installed; error is then still empty, and the
        // message below ends after its colon.
        if (mireltest::PrivateKeyring::isInstalled() && keyring.start (error))
            return true;
        std::fprintf (stderr, "no keyring for the saved-key page: %s\n", error.toRawUTF8());
        return false;
    }();
    return running;
}

// kind and text are captured by value, so the callback does not depend on this function's
// parameters.
gallery::Page withStatus (const gallery::Context& ctx, Status kind, const juce::String& text)
{
    return framed (ctx, false, [kind, text] (AssistantSettingsPage& p) { p.setStatus (kind, text); });
}
} // namespace

MIREL_GALLERY_PAGE ("assistant-settings/wide", 900, 440)
{
    return framed (ctx, false, {});
}

MIREL_GALLERY_PAGE ("assistant-settings/narrow", 380, 680)
{
    return framed (ctx, true, {});
}

MIREL_GALLERY_PAGE ("assistant-settings/form-adding-error", 900, 500)
{
    return framed (ctx, false, [] (AssistantSettingsPage& p) {
        p.openAddForm();
        p.saveCustomProvider(); // empty address
    });
}

MIREL_GALLERY_PAGE ("assistant-settings/form-adding-error-narrow", 380, 740)
{
    return framed (ctx, false, [] (AssistantSettingsPage& p) {
        p.openAddForm();
        // findChildWithID looks at direct children only and gives null when none matches; the cast
        // passes null on, and the field is then left as it was.
        if (auto* address = dynamic_cast<juce::TextEditor*> (p.findChildWithID ("formAddress")))
            address->setText ("http://203.0.113.7/v1");
        if (auto* model = dynamic_cast<juce::TextEditor*> (p.findChildWithID ("formModel")))
            model->setText ("llama-3.1-8b-instruct");
        // Saves with both fields filled in, unlike the wide page, which saves an untouched form.
        p.saveCustomProvider();
    });
}

MIREL_GALLERY_PAGE ("assistant-settings/form-editing", 900, 470)
{
    return framed (ctx, true, [] (AssistantSettingsPage& p) { p.openEditForm(); });
}

MIREL_GALLERY_PAGE ("assistant-settings/status-busy", 900, 440)
{
    return withStatus (ctx, Status::busy, TRANS ("Testing..."));
}

MIREL_GALLERY_PAGE ("assistant-settings/status-ok", 900, 440)
{
    return withStatus (ctx, Status::ok, TRANS ("Connected. The model can call tools."));
}

MIREL_GALLERY_PAGE ("assistant-settings/status-warning", 900, 440)
{
    return withStatus (ctx, Status::warning,
                       TRANS ("Connected, but this model does not call tools: Mirel will use its fallback mode. A model with tool calling works better."));
}

MIREL_GALLERY_PAGE ("assistant-settings/status-error", 380, 720)
{
    return withStatus (ctx, Status::error,
                       TRANS ("Could not save the key. Check that Mirel can write to its settings folder."));
}

MIREL_GALLERY_PAGE ("assistant-settings/saved-key", 900, 440)
{
    storeSettings (false);
    // The key is saved before framed() builds the page. Without a keyring the page is still made,
    // just with no key saved here.
    if (privateKeyringRuns())
        assistant::setKey ("gemini", "AIzaSyD4-example-key-0123456789");
    return framed (ctx, false, {});
}

// A saved key while no keyring answers: the key line and the failed save name the keyring.
MIREL_GALLERY_PAGE ("assistant-settings/keyring-locked", 380, 720)
{
    storeSettings (false);
    // Has to come before the bus is closed below, while the keyring can still take the key.
    if (privateKeyringRuns())
        assistant::setKey ("gemini", "AIzaSyD4-example-key-0123456789");
    // Lives to the end of this function, so the page is both built and given its status while the
    // bus is closed.
    const mireltest::ClosedBus noKeyring;
    return framed (ctx, false, [] (AssistantSettingsPage& p) {
        p.setStatus (Status::error, TRANS ("The system keyring is locked or not running: unlock it and try again"));
    });
}
