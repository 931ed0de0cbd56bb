/*
 * Tells the user in one line how the scene library stands and offers the action that fits.
 * refresh() reads the library, picks the text and the button labels, and then fits height and
 * positions to them; the clicks and the timer end in it too. The order within it matters, because
 * the measured height depends on the text and labels just set. heightForWidth(), placeParts() and
 * paint() share the same margins and have to be changed together.
 */
#include "ui/live/ScenesLibraryBar.h"

#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "camera/CameraLibrary.h"
#include "ui/Icons.h"
#include "ui/KitText.h"
#include "ui/live/LiveContext.h"

namespace mrlive
{
namespace
{
using State = mrcam::CameraLibrary::CatalogState;

const juce::Font& barFont()
{
    static const juce::Font font (11.5f);
    return font;
}

bool hasCatalog (const mrcam::CameraLibrary& library)
{
    // A negative version stands for having no catalogue.
    return library.catalogVersion() >= 0;
}
} // namespace

ScenesView::LibraryBar::LibraryBar (LiveContext& c)
    : primaryButton (c.lookAndFeel, 61, {}, 1),
      checkButton (c.lookAndFeel, 51, TRANS ("Check for updates"), 0),
      context (&c)
{
    checkButton.setTooltip (TRANS ("Get the newest scene library from the Mirel server"));
    // Added hidden; refresh() decides when it shows.
    addChildComponent (primaryButton);
    addAndMakeVisible (checkButton);
    primaryButton.onClick = [this] { primaryClicked(); };
    checkButton.onClick = [this] {
        context->requestLibraryRefresh();
        refresh();
    };
    startTimer (250);
    // Comes last because it needs both buttons. The width is still 0 here, so the parent is not
    // asked for a new layout.
    refresh();
}

ScenesView::LibraryBar::~LibraryBar() = default;

bool ScenesView::LibraryBar::landscape() const
{
    return context->scenes[(size_t) context->activeIndex].landscape != 0;
}

juce::String ScenesView::LibraryBar::megabytesText (juce::int64 bytes)
{
    // 52,953,088 bytes give "50.5 MB", and 0 bytes still give "1 MB". "%g" drops trailing zeros
    // and keeps six significant digits.
    const double mb = juce::jmax (1.0, (double) bytes / 1048576.0);
    char text[32];
    std::snprintf (text, sizeof (text), "%g", mb);
    return juce::String (text) + " MB";
}

void ScenesView::LibraryBar::refresh()
{
    auto& library = *context->library;
    const bool land = landscape();
    const bool catalogue = hasCatalog (library);
    const bool checking = library.catalogState() == State::checking;
    const bool complete = library.isBasicSetComplete (land);

    isError = false;
    // Hidden first, because the test after the branches reads the visibility to learn whether the
    // Stop button has been set up.
    primaryButton.setVisible (false);

    // The first match wins, so a running download hides a catalogue check, and a check hides
    // earlier errors. A failed check is reported only when there is no catalogue; with one, the
    // state of the basic pack is shown instead.
    if (library.isBasicSetDownloading())
    {
        const float group = library.downloadProgressForKey ("#basic");
        // A negative progress shows as 0, and 0.456 as 46. The text is filled by replace() and not
        // by printf, so its lone % needs no escape.
        const int percent = group < 0.0f ? 0 : juce::roundToInt (juce::jlimit (0.0f, 1.0f, group) * 100.0f);
        statusText = TRANS ("Downloading the basic scene pack %d %").replace ("%d", juce::String (percent));
        primaryButton.setButtonText (TRANS ("Stop"));
        primaryButton.setIcon (7);
        primaryButton.setVisible (true);
    }
    else if (checking)
        statusText = TRANS ("Checking the scene library...");
    else if (library.catalogState() == State::failed && ! catalogue)
    {
        statusText = library.lastFetchError();
        isError = true;
    }
    else if (library.basicSetDownloadError().isNotEmpty() && ! complete)
    {
        statusText = TRANS ("Basic pack not finished: %s").replace ("%s", library.basicSetDownloadError());
        isError = true;
    }
    else if (! catalogue)
        statusText = TRANS ("The scene library has not been downloaded yet");
    else if (complete)
    {
        statusText = TRANS ("%d items, works offline").replace ("%d", juce::String ((int) library.items().size()));
        // The modification time of this file serves as the date of the last check. A time of 0
        // means it could not be read, and the date is left out.
        const auto checked = library.folder().getChildFile ("catalog.checked");
        if (checked.existsAsFile())
            if (const auto time = checked.getLastModificationTime(); time.toMilliseconds() >= 1)
                statusText << " - " << TRANS ("checked %s").replace ("%s", time.formatted ("%d/%m/%Y"));
    }
    else
    {
        // Adds up what the basic items still lack for the active scene's orientation, so the
        // figure can change with the scene.
        juce::int64 missing = 0;
        for (const auto* item : library.basicItems())
            for (const auto& request : library.pendingDownloadsFor (*item, land))
                missing += request.variant.bytes;
        statusText = TRANS ("Basic pack not downloaded yet (%s) - scenes download when picked").replace ("%s", megabytesText (missing));
    }

    // Also reached after an unfinished download, so the error text appears together with a button
    // to start again.
    if (! primaryButton.isVisible() && catalogue && ! complete && ! checking)
    {
        primaryButton.setButtonText (TRANS ("Download basic pack"));
        primaryButton.setIcon (61);
        primaryButton.setVisible (true);
    }

    checkButton.setEnabled (! checking);
    // Beside a visible primary button the label is dropped, which leaves more room for the status
    // text.
    checkButton.setButtonText (primaryButton.isVisible() ? juce::String()
                               : catalogue              ? TRANS ("Check for updates")
                                                        : TRANS ("Try again"));

    // Text and buttons may now need another height, which the enclosing column has to grant.
    // Before the first layout the width is 0 and there is nothing to compare.
    if (getWidth() > 0 && heightForWidth (getWidth()) != getHeight())
        if (auto* column = findParentComponentOfClass<kit::Column>())
            column->resized();

    // Needed even if the bounds stay the same: the button widths may have changed, and resized()
    // does not run for that.
    placeParts();
    repaint();
}

int ScenesView::LibraryBar::heightForWidth (int width) const
{
    int textWidth = width;
    if (primaryButton.isVisible())
        textWidth -= primaryButton.getIdealWidth() + 6;
    // 28 is the 20 px that paint() leaves for the icon plus the 8 px gap from placeParts(). Width
    // 400 with a 130 px check button alone gives 242 in both places, so the measured wrapping
    // matches the painted one.
    textWidth -= checkButton.getIdealWidth() + 28;
    textWidth = juce::jmax (textWidth, 40);
    return juce::jmax (34, kit::textHeight (statusText, barFont(), textWidth) + 10);
}

void ScenesView::LibraryBar::placeParts()
{
    const int boxHeight = juce::jmax (getHeight() - 6, 0);
    const int bh = juce::jmin (boxHeight, 28);
    // Centres the buttons in the box that starts 3 px down: a height of 34 gives y = 3, a height
    // of 50 gives 11.
    const int by = (boxHeight - bh) / 2 + 3;

    // d is the right edge of the space still free; the parts are taken from it from right to left.
    int d = juce::jmax (getWidth(), 0);
    const int checkIdeal = checkButton.getIdealWidth();
    int c = juce::jmin (d, checkIdeal);
    d -= c;
    // If the space is too small, the button keeps its ideal width and is centred on what is left:
    // 100 px for a 130 px button gives x = -15.
    checkButton.setBounds (d + (c - checkIdeal) / 2, by, checkIdeal, bh);

    if (primaryButton.isVisible())
    {
        d -= juce::jmin (d, 6);
        const int primaryIdeal = primaryButton.getIdealWidth();
        c = juce::jmin (d, primaryIdeal);
        d -= c;
        primaryButton.setBounds (d + (c - primaryIdeal) / 2, by, primaryIdeal, bh);
    }
    textArea = { 0, 3, juce::jmax (d - 8, 0), boxHeight };
}

void ScenesView::LibraryBar::resized()
{
    placeParts();
}

void ScenesView::LibraryBar::paint (juce::Graphics& g)
{
    const auto& p = context->lookAndFeel.palette;
    StudioIcons::drawIcon (g, isError ? 56 : 57, { 0.0f, (float) (getHeight() / 2 - 7), 14.0f, 14.0f },
                           isError ? p.warnText : p.textMuted, 1.8f);
    const auto area = textArea.toFloat();
    kit::drawText (g, statusText, barFont(), isError ? p.warnText : p.textSecondary,
                   { area.getX() + 20.0f, area.getY(), juce::jmax (area.getWidth() - 20.0f, 0.0f), area.getHeight() },
                   juce::Justification::centredLeft);
}

void ScenesView::LibraryBar::primaryClicked()
{
    auto& library = *context->library;
    // Decided by the library's state at the click, not by the label, which can be up to a timer
    // step old.
    if (library.isBasicSetDownloading())
    {
        // Cleared before the cancel, so that the flag is already off when listeners hear of the
        // change.
        context->basicPackRunning = false;
        // Announces the change itself when it removed a download.
        library.cancelDownload ("#basic");
        context->state.basicDeclined = true;
        context->saveLiveState();
    }
    else
        context->downloadBasicScenePack();
    refresh();
}

void ScenesView::LibraryBar::timerCallback()
{
    // Polls just while a shown value can move. The step that ends a download or check no longer
    // meets this test, so it has to reach refresh() another way, as through ScenesView's change
    // listener.
    if (isShowing() && (context->library->isBasicSetDownloading() || context->library->catalogState() == State::checking))
        refresh();
}
} // namespace mrlive
