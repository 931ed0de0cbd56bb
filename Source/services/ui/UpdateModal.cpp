/*
 * Runs the update dialog: it turns release notes into lines, sizes and places its own desktop
 * window, and sends clicks to the update manager. show() places the window and starts a timer,
 * which compares a packed state key with the last one seen and lays the dialog out again when it
 * changes. Results of checks, downloads and the installer come back through weak references and
 * end in a relayout, a repaint and a toast. resized() computes the rectangles that paint() and the
 * mouse handlers share, so drawing and hit testing agree. Notes are measured and painted with the
 * same text layout, which keeps the scroll limits correct.
 */
#include "services/ui/UpdateModal.h"

#include "platform/Process.h"
#include "platform/WindowUtilities.h"
#include "I18n.h"
#include "ui/ModalHeader.h"
#include "ui/StudioToast.h"

#include <cmath>

namespace
{
juce::String quoted (const juce::String& name) { return "\"" + name + "\""; }

// Matches a line that is only a divider, such as "---", "***" or "- - -". Two characters are not
// enough, so "--" stays as text.
bool isRuleLine (const juce::String& line)
{
    return line.length() >= 3 && line.containsOnly ("-=*_ ");
}

// Values below 1 mean "not given" and become 24; larger ones stop at a week. So 0 gives 24, 12
// stays 12 and 200 gives 168.
int clampedSkipHours (int hours) { return hours < 1 ? 24 : juce::jmin (hours, 168); }
} // namespace

// Returns the dark variant of the current theme, looked up again only when the theme index
// changes. The reference points to one static palette that is overwritten on a theme change, so
// callers fetch it anew for each drawing instead of keeping it. The cache has no lock.
const ThemePalette& updateDialogPalette()
{
    static int cachedFor = -1;
    static ThemePalette palette;
    const int current = theme::ensureLoaded().current.load();
    if (current != cachedFor)
    {
        palette = theme::presetById (theme::darkVariantOf (current)).palette;
        cachedFor = current;
    }
    return palette;
}

// Reduces inline Markdown to plain text: a link keeps its label, an image disappears. In "See
// [notes](x) now" open is 4, middle 10 and close 13, which leaves "See notes now". Single
// asterisks and underscores are left alone, since only the doubled markers and backticks are
// stripped.
juce::String UpdateModal::cleanNoteMarkdown (const juce::String& input)
{
    auto text = input;
    // A pass rewrites one link and starts again from the front, because the indices no longer fit
    // the shortened text. The cap bounds the work on odd input; links beyond the 32nd keep their
    // markup.
    for (int i = 0; i < 32; ++i)
    {
        const int open = text.indexOfChar ('[');
        if (open < 0)
            break;
        const int middle = text.indexOf (open, "](");
        if (middle < 0)
            break;
        const int close = text.indexOfChar (middle + 2, ')');
        if (close < 0)
            break;
        // For an image the cut starts one character earlier, so the "!" goes along with the
        // alternative text and the address.
        if (open > 0 && text[open - 1] == '!')
            text = text.substring (0, open - 1) + text.substring (close + 1);
        else
            text = text.substring (0, open) + text.substring (open + 1, middle) + text.substring (close + 1);
    }
    return text.replace ("**", "").replace ("__", "").replace ("`", "").trim();
}

// Splits the text into headings, bullets and paragraphs, one per source line and in source order.
// Blank lines, dividers and lines carrying an update flag are dropped, so the result can be empty
// and callers must allow for that.
std::vector<UpdateModal::NoteLine> UpdateModal::parseReleaseNotes (const juce::String& input)
{
    // Line breaks may arrive as written-out escapes (a backslash and a letter) as well as real
    // control characters. Both kinds become "\n" before the split, and a written-out tab becomes a
    // space.
    auto text = input.replace ("\\r\\n", "\n").replace ("\\n", "\n").replace ("\\r", "\n").replace ("\\t", " ");
    text = text.replace ("\r\n", "\n").replace ("\r", "\n");

    std::vector<NoteLine> out;
    for (auto line : juce::StringArray::fromTokens (text, "\n", ""))
    {
        line = line.trim();
        // The divider test has to come before the bullet test: "* * *" starts with "* " and would
        // otherwise become a bullet. A line with a flag is dropped whole, including other text on
        // it. Past this point the line is not empty, so line[0] exists.
        if (line.isEmpty() || line.contains ("[FORCE_UPDATE]") || line.contains ("mandatory: true") || isRuleLine (line))
            continue;

        NoteLine note;
        if (line[0] == '#')
        {
            note.kind = NoteLine::Heading;
            note.text = line.trimCharactersAtStart ("#").trim();
        }
        else if (line.startsWith ("- ") || line.startsWith ("* ") || line.startsWith ("+ ")
                 || line.startsWith (juce::String::fromUTF8 ("\xe2\x80\xa2")))
        {
            // Dash, asterisk and plus need a following space, which keeps "**Bold**" out of this
            // branch; the marker given as UTF-8 bytes does not. substring counts characters, not
            // bytes, so cutting one removes either kind.
            note.kind = NoteLine::Bullet;
            note.text = line.substring (1).trim();
        }
        else
        {
            const int dot = line.indexOfChar ('.'), paren = line.indexOfChar (')');
            // Takes whichever of "." and ")" comes first, or -1 when neither occurs, which fails
            // the test below.
            const int mark = dot < 0 ? paren : paren < 0 ? dot : juce::jmin (dot, paren);
            // A numbered item has one to three digits, the mark and a space. "12. Fix" has mark 2
            // and becomes the bullet "Fix"; "1.2 is out" has a "2" after the mark and "2024.
            // Notes" has mark 4, so both stay paragraphs.
            if (mark >= 1 && mark <= 3 && line.substring (0, mark).containsOnly ("0123456789") && line[mark + 1] == ' ')
            {
                note.kind = NoteLine::Bullet;
                note.text = line.substring (mark + 1).trim();
            }
            else if (line.length() >= 5
                     && ((line.startsWith ("**") && line.endsWith ("**")) || (line.startsWith ("__") && line.endsWith ("__"))))
            {
                // A line that is bold from end to end acts as a heading. The minimum length of 5
                // guarantees a character between the two pairs of markers, which cleanNoteMarkdown
                // removes afterwards.
                note.kind = NoteLine::Heading;
                note.text = line;
            }
            else
            {
                note.kind = NoteLine::Paragraph;
                note.text = line;
            }
        }
        // Cleaning can leave nothing, for example when the line held just an image, so emptiness
        // is tested again before the line is kept.
        note.text = cleanNoteMarkdown (note.text);
        if (note.text.isNotEmpty())
            out.push_back (note);
    }
    return out;
}

// Counts 1048576 bytes as one MB and shows one decimal: 1572864 gives "1.5 MB". Zero and negative
// sizes count as unknown.
juce::String UpdateModal::formatBytesText (juce::int64 bytes)
{
    if (bytes <= 0)
        return TRANS ("size unknown");
    return juce::String ((double) bytes / 1048576.0, 1) + " MB";
}

// Starts hidden and off the desktop; updateBounds() creates the window on the first show. Keyboard
// focus is needed for Escape to reach keyPressed().
UpdateModal::UpdateModal (UpdateManager& m) : manager (m)
{
    setVisible (false);
    setWantsKeyboardFocus (true);
}

UpdateModal::~UpdateModal()
{
    stopTimer();
    if (isOnDesktop())
        removeFromDesktop();
}

// The mandatory flag counts only together with an available update, so a flag without an update
// does not lock the dialog open.
bool UpdateModal::isRequired() const { return manager.hasUpdate.load() && manager.mandatory.load(); }

// Packs the state and both flags into one number for a cheap comparison. The flags fill the two
// low bits below state * 4, so different combinations cannot collide: state 3 with a mandatory
// update gives 12 + 2 + 1 = 15.
int UpdateModal::stateKey() const
{
    return manager.state.load() * 4 + 2 * (manager.hasUpdate.load() ? 1 : 0) + (manager.mandatory.load() ? 1 : 0);
}

// Rebuilds noteLines only when the source text or the language changed. The early return also
// preserves the scroll position, which matters because relayout() calls this on each progress
// report of a download.
void UpdateModal::refreshNotes()
{
    const auto info = manager.getReleaseInfo();
    // A translated phrase is part of the key, so switching the language changes the key and the
    // lines are translated again from the source text.
    auto key = info.notesText + "\n\x1f" + info.noteLines.joinIntoString ("\n\x1f")
               + TRANS ("Check for updates"); // the language
    if (notesKeySet && key == notesKey)
        return;
    notesKey = key;
    notesKeySet = true;
    noteLines = parseReleaseNotes (info.notesText);
    // Plain text without a heading or bullet reads better as a list, so its paragraphs all become
    // bullets. A single heading or bullet is enough to keep the parsed kinds.
    if (! noteLines.empty()
        && std::all_of (noteLines.begin(), noteLines.end(), [] (const NoteLine& l) { return l.kind == NoteLine::Paragraph; }))
        for (auto& l : noteLines)
            l.kind = NoteLine::Bullet;
    // The separate list of entries is used only when the text produced no lines.
    if (noteLines.empty())
        for (const auto& entry : info.noteLines)
            noteLines.push_back ({ NoteLine::Bullet, cleanNoteMarkdown (entry) });
    // The running version's own notes are English texts with translations; a service's stay as sent.
    for (auto& l : noteLines)
        l.text = TRANS (l.text);
    scroll = 0;
}

// Both notesHeight() and paint() use this layout, so measured and drawn heights match. The minimum
// of 40 keeps text laid out in a very narrow dialog, and paint() applies the same minimum to its
// drawing width.
juce::TextLayout UpdateModal::layoutNoteLine (const NoteLine& line, int width) const
{
    const auto& p = updateDialogPalette();
    juce::AttributedString s;
    s.setJustification (juce::Justification::left);
    s.setWordWrap (juce::AttributedString::byWord);
    s.setLineSpacing (2.0f);
    const bool heading = line.kind == NoteLine::Heading;
    s.append (line.text, juce::Font (12.5f, heading ? juce::Font::bold : juce::Font::plain),
              heading ? p.textPrimary : p.textPrimary.interpolatedWith (p.textSecondary, 0.15f));
    juce::TextLayout layout;
    layout.createLayout (s, (float) juce::jmax (40, width));
    return layout;
}

// Adds up rounded-up line heights and the gaps between them: 11 before a heading, 5 before other
// lines, none before the first. A heading and two bullets of 16 each give 16 + 5 + 16 + 5 + 16 =
// 58. The loop in paint() must use the same gaps, indent and rounding, or the end of the notes
// could not be scrolled into view.
int UpdateModal::notesHeight (int width) const
{
    int total = 0;
    for (size_t i = 0; i < noteLines.size(); ++i)
    {
        const auto& line = noteLines[i];
        if (i > 0)
            total += line.kind == NoteLine::Heading ? 11 : 5;
        total += (int) std::ceil (layoutNoteLine (line, line.kind == NoteLine::Bullet ? width - 14 : width).getHeight());
    }
    return total;
}

// Tries the override, then the display under the owner's centre, then the primary display. An
// empty override counts as none, and the fixed size covers a system that reports no display.
juce::Rectangle<int> UpdateModal::displayArea() const
{
    if (displayAreaOverride)
        if (auto area = displayAreaOverride(); ! area.isEmpty())
            return area;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display* display = nullptr;
    if (auto* o = owner.get(); o != nullptr && o->isShowing())
        display = displays.getDisplayForPoint (o->getScreenBounds().getCentre());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    return display != nullptr ? mirel::platform::userAreaOf (*display) : juce::Rectangle<int> (0, 0, 1280, 800);
}

int UpdateModal::preferredHeight (juce::Rectangle<int> area) const
{
    // 172 is the height outside the notes area: 106 above and 66 below, as in resized(). The
    // progress panel needs a fixed 104. Otherwise the block is the text plus 58 for its caption
    // and footer, between 110 and 300: notes of 100 give 158 and a dialog of 330, while notes of
    // 400 stop at 300 and scroll.
    const int state = manager.state.load();
    int block = 104;
    if (state != UpdateManager::Downloading && state != UpdateManager::Downloaded)
    {
        // 440 is the text width of a dialog at its full 500: 36 go to the margins of the notes
        // area and 24 to its padding.
        const int n = notesHeight (440);
        block = n < 52 ? 110 : juce::jmin (n + 58, 300);
    }
    return juce::jmin (area.getHeight() - 20, 172 + block);
}

// The timer starts last, when the window has its bounds and lastStateKey is current, so the first
// tick does not lay it out a second time.
void UpdateModal::show()
{
    updateBounds();
    refresh();
    startTimer (50);
}

void UpdateModal::updateBounds()
{
    // The notes must be current first, because preferredHeight() measures them.
    refreshNotes();
    const auto area = displayArea();
    const int h = preferredHeight (area);
    const int w = juce::jmin (area.getWidth() - 20, 500);

    juce::Rectangle<int> bounds (0, 0, w, h);
    // A dialog already on screen stays where the user dragged it. Otherwise it opens centred on
    // its owner, or on the display when the owner is gone or hidden.
    if (isOnDesktop() && isVisible())
        bounds.setPosition (getPosition());
    else if (auto* o = owner.get(); o != nullptr && o->isShowing())
        bounds.setCentre (o->getScreenBounds().getCentre());
    else
        bounds.setCentre (area.getCentre());
    bounds = bounds.constrainedWithin (area);

    // dismiss() only hides the window, so a later show finds it still on the desktop and skips
    // this. The opaque flag is set before the window is created, since JUCE derives the window's
    // transparency from it, and shapeCorners() reads it later.
    if (! isOnDesktop())
    {
        const bool composited = mirel::platform::hasCompositingManager();
        setOpaque (! composited);
        addToDesktop (composited ? juce::ComponentPeer::windowIsSemiTransparent : 0);
    }
    setBounds (bounds);
    lastStateKey = stateKey();
    setVisible (true);
    // Sets the starting point for the comparison in applyKeptAbove(). With an isForeground
    // callback it starts as false, so an answer of true is applied at once; without one it already
    // equals the wanted value and the window level is left alone.
    keptAbove = ! isForeground();
    applyKeptAbove();
    toFront (true);
    grabKeyboardFocus();
    shapeCorners();
}

// Called on each timer tick while visible, so it touches the window only when the answer differs
// from the last one applied.
void UpdateModal::applyKeptAbove()
{
    const bool wanted = isForeground ? isForeground() : true;
    if (wanted == keptAbove)
        return;
    keptAbove = wanted;
    setAlwaysOnTop (wanted);
    mirel::platform::setKeptAbove (getWindowHandle(), wanted);
}

void UpdateModal::shapeCorners()
{
    // A compositor draws the transparent corners itself; without one the window is cut to shape.
    if (! isOnDesktop() || ! isOpaque())
        return;
    // The platform call gets physical pixels, so logical sizes are multiplied by both scale
    // factors. At a total scale of 1.5 a width of 500 becomes 750 and the radius 12 becomes 18.
    // The cut shape does not follow the window, so it is made again after a size change.
    const double scale = getDesktopScaleFactor()
                         * (getPeer() != nullptr ? getPeer()->getPlatformScaleFactor() : 1.0);
    mirel::platform::cutRoundedCorners (getWindowHandle(), juce::roundToInt (getWidth() * scale),
                                        juce::roundToInt (getHeight() * scale), juce::roundToInt (12 * scale));
}

// Fits the dialog to the current notes and state while keeping its top left corner, unless the new
// size would leave the display area.
void UpdateModal::relayout()
{
    refreshNotes();
    if (! (isOnDesktop() && isVisible()))
    {
        resized();
        return;
    }
    const auto area = displayArea();
    const int h = juce::jmin (preferredHeight (area), area.getHeight());
    const int w = juce::jmin (area.getWidth() - 20, 500);
    // setBounds() with an unchanged size would not call resized(), yet the buttons also depend on
    // the update flags, so it is called directly.
    if (h == getHeight() && w == getWidth())
    {
        resized();
        return;
    }
    setBounds (juce::Rectangle<int> (getX(), getY(), w, h).constrainedWithin (area));
    shapeCorners();
}

void UpdateModal::refresh()
{
    repaint();
    if (auto* o = owner.get())
        o->repaint();
}

// The shared way out for the close button, Escape, Close and Later. A required update keeps the
// dialog open and shows a reminder instead. onClosed runs last, when the timer has stopped and the
// window is hidden, so the callback finds the dialog already closed.
void UpdateModal::dismiss()
{
    if (isRequired())
    {
        StudioToast::show (StudioToast::headsUp, TRANS ("Update required"),
                           TRANS ("Press %button% to get the latest version.").replace ("%button%", quoted (TRANS ("Update now"))),
                           3200, this);
        repaint();
        return;
    }
    stopTimer();
    setVisible (false);
    if (onClosed)
        onClosed();
}

void UpdateModal::checkAgain()
{
    refresh();
    // The answer can arrive after the dialog is destroyed; the weak reference then yields null and
    // the result is dropped.
    juce::WeakReference<UpdateModal> weak (this);
    manager.checkAsync (true, [weak] (bool has, bool mandatory, const UpdateManager::ReleaseInfo& info) {
        if (auto* d = weak.get())
            d->onCheckFinished (has, mandatory, info);
    });
}

void UpdateModal::onCheckFinished (bool has, bool mandatory, const UpdateManager::ReleaseInfo& info)
{
    // Layout comes before the toast, because the result can change the notes, the height and the
    // set of buttons.
    relayout();
    refresh();
    // An available update is announced first. Without one, only the manager's state separates a
    // failed check from being up to date, as "has" is false in both cases. The required text
    // leaves out Later, since that button does not exist then.
    if (has)
        StudioToast::show (mandatory ? StudioToast::headsUp : StudioToast::notice,
                           TRANS ("New version available: v") + info.latestVersion,
                           mandatory ? TRANS ("This update is required.")
                                     : TRANS ("Press %update% or %later%.")
                                           .replace ("%update%", quoted (TRANS ("Update now")))
                                           .replace ("%later%", quoted (TRANS ("Later (24h)"))),
                           3200, this);
    else if (manager.state.load() == UpdateManager::CheckFailed)
        StudioToast::show (StudioToast::headsUp, TRANS ("Could not check for updates"),
                           TRANS ("Can't reach the server - please try again later"), 3200, this);
    else
        StudioToast::show (StudioToast::done, TRANS ("You're up to date"), "Mirel Studio v" + info.currentVersion, 2500, this);
    if (onChanged)
        onChanged();
}

// The primary button's action while an update is available, chosen by state: ignored during a
// download, starts the installer once downloaded, and starts the download in other states.
void UpdateModal::startInstall()
{
    const int state = manager.state.load();
    if (state == UpdateManager::Downloading)
        return;
    juce::WeakReference<UpdateModal> weak (this);
    if (state == UpdateManager::Downloaded)
    {
        // A return of false is reported here at once with the manager's status text; a result
        // delivered later goes through onInstallerResult().
        if (! manager.startInstaller ([weak] (bool ok, const juce::String& message) {
                if (auto* d = weak.get())
                    d->onInstallerResult (ok, message);
            }))
        {
            relayout();
            refresh();
            StudioToast::show (StudioToast::failure, TRANS ("Couldn't start the installer"), manager.getStatusMessage(),
                               6000, this);
        }
        return;
    }
    // The progress value itself is not used: paint() reads the manager's own counter, so the
    // callback only has to trigger a new layout and repaint.
    manager.startDownload (
        [weak] (float) {
            if (auto* d = weak.get())
            {
                d->relayout();
                d->refresh();
            }
        },
        [weak] (bool ok, const juce::String& message) {
            if (auto* d = weak.get())
                d->onDownloadResult (ok, message);
        });
}

void UpdateModal::onInstallerResult (bool ok, const juce::String& message)
{
    relayout();
    refresh();
    if (ok)
        StudioToast::show (StudioToast::done, {}, message, 4000, this);
    else
        StudioToast::show (StudioToast::failure, TRANS ("Couldn't start the installer"), message, 6000, this);
    if (onChanged)
        onChanged();
}

void UpdateModal::onDownloadResult (bool ok, const juce::String& message)
{
    relayout();
    refresh();
    // A failure has two causes, told apart by the state. If it is Downloaded, the file has arrived
    // and it was the installer that did not start; otherwise the download failed.
    if (ok)
        StudioToast::show (StudioToast::done, TRANS ("Download complete"), message, 4000, this);
    else if (manager.state.load() != UpdateManager::Downloaded)
        StudioToast::show (StudioToast::failure, TRANS ("Couldn't download automatically"), message, 4000, this);
    else
        StudioToast::show (StudioToast::failure, TRANS ("Couldn't start the installer"), message, 6000, this);
    if (onChanged)
        onChanged();
}

void UpdateModal::snooze24h()
{
    if (manager.mandatory.load())
        return;
    // Taken before postponing, so the version and hours in the toast do not depend on what
    // postponeUpdate() changes. The hours come from the release info, limited by
    // clampedSkipHours().
    const auto info = manager.getReleaseInfo();
    const int hours = clampedSkipHours (info.skipHours);
    manager.postponeUpdate();
    StudioToast::show (StudioToast::notice, TRANS ("Hidden for %n% hours").replace ("%n%", juce::String (hours)),
                       TRANS ("We'll remind you about v%version% in %n% hours.")
                           .replace ("%version%", info.latestVersion)
                           .replace ("%n%", juce::String (hours)),
                       2800, this);
    if (onChanged)
        onChanged();
    // Last, because it hides the dialog and runs onClosed. It does close here, as the mandatory
    // case returned above.
    dismiss();
}

void UpdateModal::openReleasePage()
{
    auto page = manager.getReleaseInfo().releasePageUrl; // the manager keeps only the repository's pages
    if (page.isEmpty())
        page = manager.getEndpoints().releasesPageUrl();
    mirel::platform::openWithDefaultApp (page);
}

// Picks up state changes that did not come through one of the dialog's own callbacks. Checking and
// Downloading repaint on each tick so that progress and speed move even while the key stays the
// same.
void UpdateModal::timerCallback()
{
    if (! isVisible())
        return;
    applyKeptAbove();
    if (const int key = stateKey(); key != lastStateKey)
    {
        lastStateKey = key;
        relayout();
        refresh();
    }
    const int state = manager.state.load();
    if (state == UpdateManager::Checking || state == UpdateManager::Downloading)
        refresh();
}

void UpdateModal::resized()
{
    const int w = getWidth(), h = getHeight();
    const bool required = isRequired();
    // An empty rectangle contains no point, so a button that is not offered can be neither hovered
    // nor clicked.
    closeButton = required ? juce::Rectangle<int>() : juce::Rectangle<int> (w - 36, 6, 28, 26);
    notesArea = { 18, 106, w - 36, juce::jmax (60, h - 172) };
    const int y = h - 52;
    // Three arrangements of the button row, each with margins of 18 and gaps of 8. At width 500
    // without an update the buttons span 18 to 244, 252 to 388 and 396 to 482. A required update
    // has no second button, and the primary one takes its space.
    if (! manager.hasUpdate.load())
    {
        primaryButton = { 18, y, w - 274, 36 };
        thirdButton = { w - 248, y, 136, 36 };
        secondButton = { w - 104, y, 86, 36 };
    }
    else if (! required)
    {
        primaryButton = { 18, y, w - 292, 36 };
        thirdButton = { w - 266, y, 128, 36 };
        secondButton = { w - 130, y, 112, 36 };
    }
    else
    {
        primaryButton = { 18, y, w - 180, 36 };
        thirdButton = { w - 154, y, 136, 36 };
        secondButton = {};
    }
    // The notes or the area may have shrunk, so the scroll offset is limited again. The limit is
    // text height plus 58 minus area height: 400 in an area of 300 gives 158. mouseWheelMove() and
    // paint() use the same formula, so the three must change together.
    scroll = juce::jlimit (0, juce::jmax (0, notesHeight (notesArea.getWidth() - 24) + 58 - notesArea.getHeight()), scroll);
}

void UpdateModal::mouseMove (const juce::MouseEvent& e)
{
    hover = e.getPosition();
    const bool onButton = closeButton.contains (e.getPosition()) || primaryButton.contains (e.getPosition())
                          || secondButton.contains (e.getPosition()) || thirdButton.contains (e.getPosition());
    setMouseCursor (onButton ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void UpdateModal::mouseExit (const juce::MouseEvent&)
{
    hover.reset();
    repaint();
}

void UpdateModal::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    hover = p;
    // The top 38 pixels act as a title bar for dragging, except for the close button that lies
    // inside them.
    if (p.y < 38 && ! closeButton.contains (p))
    {
        dragging = true;
        dragger.startDraggingComponent (this, e);
        return;
    }
    // Cleared so that a later mouseDrag() does not move the window with a dragger that was not
    // started for this press.
    dragging = false;
    // Toasts are painted above the buttons, so they get the click first and a handled one does not
    // reach the button underneath.
    if (StudioToast::handleClick (p, this))
    {
        repaint();
        return;
    }
    // The same two buttons do different work depending on hasUpdate: install and postpone with an
    // update, check again and close without one. paint() picks their labels by the same flag.
    if (closeButton.contains (p))
        dismiss();
    else if (primaryButton.contains (p))
        manager.hasUpdate.load() ? startInstall() : checkAgain();
    else if (secondButton.contains (p))
        manager.hasUpdate.load() ? snooze24h() : dismiss();
    else if (thirdButton.contains (p))
        openReleasePage();
}

void UpdateModal::mouseDrag (const juce::MouseEvent& e)
{
    // No constrainer is passed, so the drag is not held inside the display; relayout() brings the
    // window back in when its size changes.
    if (dragging)
        dragger.dragComponent (this, e, nullptr);
}

void UpdateModal::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! notesArea.contains (e.getPosition()))
        return;
    const int limit = juce::jmax (0, notesHeight (notesArea.getWidth() - 24) + 58 - notesArea.getHeight());
    // A positive delta moves towards the start of the notes: 0.25 lowers the offset by 40 pixels.
    // Nothing is repainted when the offset is already at its limit.
    const int next = juce::jlimit (0, limit, scroll - juce::roundToInt (wheel.deltaY * 160.0f));
    if (next != scroll)
    {
        scroll = next;
        repaint (notesArea);
    }
}

bool UpdateModal::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Only Escape without Shift, Ctrl or Alt is consumed; other keys are passed on by returning
    // false.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;
    dismiss(); // while required, it only says why the dialog stays
    return true;
}

void UpdateModal::drawDialogButton (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& text, bool filled,
                                    juce::Colour colour) const
{
    if (r.isEmpty())
        return;
    const auto& p = updateDialogPalette();
    const bool hovered = hover.has_value() && r.contains (*hover);
    const auto rf = r.toFloat();
    if (filled)
    {
        // The gradient's end colour follows from the start colour: the danger colour runs to red,
        // any other to cyan. Hovering brightens both ends alike.
        auto second = colour == p.danger ? p.accentRed : p.accentCyan;
        auto first = colour;
        if (hovered)
        {
            first = first.brighter (0.15f);
            second = second.brighter (0.15f);
        }
        g.setGradientFill (juce::ColourGradient (first, rf.getTopLeft(), second, rf.getBottomRight(), false));
        g.fillRoundedRectangle (rf, 8.0f);
        g.setColour (p.onAccent);
        g.setFont (juce::Font (13.0f, juce::Font::bold));
    }
    else
    {
        g.setColour (hovered ? p.controlHover : p.popupBg);
        g.fillRoundedRectangle (rf, 8.0f);
        g.setColour (hovered ? colour.withAlpha ((juce::uint8) 178) : p.comboBorder);
        g.drawRoundedRectangle (rf.reduced (0.5f), 8.0f, 1.0f);
        g.setColour (hovered ? colour.brighter (0.2f) : p.textPrimary);
        g.setFont (juce::Font (12.5f, juce::Font::bold));
    }
    g.drawFittedText (text, r.reduced (6, 0), juce::Justification::centred, 1, 0.8f);
}

void UpdateModal::paint (juce::Graphics& g)
{
    const auto& p = updateDialogPalette();
    const auto info = manager.getReleaseInfo();
    // State and flags are read once, so the header, summary, notes and buttons of one frame agree
    // even if the manager changes them meanwhile.
    const int state = manager.state.load();
    const bool has = manager.hasUpdate.load(), required = has && manager.mandatory.load();
    const auto accent = required ? p.accentRed : has ? p.accentBlue : state == UpdateManager::CheckFailed ? p.textSecondary : p.emerald;
    const int W = getWidth(), H = getHeight();
    const auto card = getLocalBounds().toFloat();

    g.setGradientFill (juce::ColourGradient (p.sectionBg, 0.0f, 0.0f, p.windowBgBottom, 0.0f, (float) H, false));
    g.fillRoundedRectangle (card, 12.0f);

    const ModalHeaderColours colours { p.sectionBg,    p.sectionBorder, p.textPrimary, p.textSecondary, p.comboBg,
                                       p.comboBorder, p.textSecondary,  p.accentBlue,  p.accentRed };
    drawModalHeader (g, getLocalBounds(), colours, required ? 56 : has ? 1 : 53, accent,
                     required ? TRANS ("Update required") : has ? TRANS ("New version available") : TRANS ("Check for updates"),
                     "Mirel Studio", hover.has_value() && closeButton.contains (*hover), 0, 0, ! required);

    // Summary box.
    const juce::Rectangle<int> summary (18, 52, W - 36, 44);
    g.setColour (p.sectionBg);
    g.fillRoundedRectangle (summary.toFloat(), 8.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 82));
    g.drawRoundedRectangle (summary.toFloat().reduced (0.5f), 8.0f, 1.0f);
    // A running check comes first, so a repeated check shows as such even when an update is
    // already known.
    if (state == UpdateManager::Checking)
    {
        g.setColour (p.accentBlue);
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.drawText (TRANS ("Checking for the latest version..."), 30, 52, W - 60, 44, juce::Justification::centredLeft, true);
    }
    else if (has)
    {
        g.setColour (p.textPrimary);
        g.setFont (juce::Font (13.5f, juce::Font::bold));
        g.drawText ("v" + info.currentVersion + "  ->  v" + info.latestVersion, 30, 52, 190, 44,
                    juce::Justification::centredLeft, true);
        g.setFont (juce::Font (11.5f, juce::Font::bold));
        g.setColour (required ? p.errorText : p.textSecondary);
        g.drawText ((required ? TRANS ("Update required  |  ") : info.publishedDate + "  |  ") + formatBytesText (info.sizeBytes),
                    W - 248, 52, 218, 44, juce::Justification::centredRight, true);
    }
    else if (state == UpdateManager::CheckFailed)
    {
        g.setColour (p.textSecondary);
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.drawText (TRANS ("Could not check for updates") + "  |  v" + info.currentVersion, 30, 52, W - 60, 44,
                    juce::Justification::centredLeft, true);
    }
    else
    {
        g.setColour (p.emerald.brighter (0.2f));
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.drawText (TRANS ("You have the latest version: v") + info.currentVersion, 30, 52, W - 60, 44,
                    juce::Justification::centredLeft, true);
    }

    // Notes area.
    const int X = notesArea.getX(), Y = notesArea.getY(), NW = notesArea.getWidth(), NH = notesArea.getHeight();
    g.setColour (p.sectionBg);
    g.fillRoundedRectangle (notesArea.toFloat(), 8.0f);
    g.setColour (p.sectionBorder);
    g.drawRoundedRectangle (notesArea.toFloat().reduced (0.5f), 8.0f, 1.0f);
    // These are the two states for which preferredHeight() reserves the fixed block; the progress
    // panel replaces the notes.
    if (state == UpdateManager::Downloading || state == UpdateManager::Downloaded)
    {
        const float progress = manager.downloadProgress.load();
        const int percent = juce::roundToInt (progress * 100.0f);
        g.setColour (p.textPrimary);
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.drawText (state == UpdateManager::Downloaded
                        ? TRANS ("Downloaded v") + info.latestVersion + TRANS (". Ready to install.")
                        : TRANS ("Downloading the update... ") + juce::String (percent) + "%",
                    X + 14, Y + 18, NW - 110, 20, juce::Justification::centredLeft, true);
        const double speed = manager.downloadSpeedMiBps.load();
        // Below this limit the one-decimal text would read "0.0 MB/s".
        if (state == UpdateManager::Downloading && speed > 0.05)
        {
            g.setColour (p.accentBlue);
            g.setFont (juce::Font (12.0f, juce::Font::bold));
            g.drawFittedText (juce::String (speed, 1) + " MB/s", X + NW - 96, Y + 18, 82, 20,
                              juce::Justification::centredRight, 1);
        }
        const juce::Rectangle<float> track ((float) X + 14.0f, (float) Y + 48.0f, (float) NW - 28.0f, 10.0f);
        g.setColour (p.knobTrack);
        g.fillRoundedRectangle (track, 5.0f);
        // The fill is at least as wide as the track is high, so at 0 percent it is a round dot
        // rather than a squeezed rounded rectangle. The progress is limited to 0..1 first, so the
        // bar cannot run past the track.
        const float fillW = juce::jmax (10.0f, juce::jlimit (0.0f, 1.0f, progress) * track.getWidth());
        const auto fill = track.withWidth (fillW);
        g.setGradientFill (juce::ColourGradient (p.accentCyan, fill.getX(), 0.0f, p.accentBlue, fill.getRight(), 0.0f, false));
        g.fillRoundedRectangle (fill, 5.0f);
        g.setColour (p.textSecondary);
        g.setFont (juce::Font (11.5f));
        g.drawText (TRANS ("Your data and presets are kept automatically."), X + 14, Y + 68, NW - 28, 20,
                    juce::Justification::centredLeft, true);
    }
    else
    {
        g.setColour (p.textSecondary);
        g.setFont (juce::Font (11.5f, juce::Font::bold));
        g.drawFittedText (has ? TRANS ("What's new (v") + info.latestVersion + "):" : TRANS ("Version details:"),
                          X + 12, Y + 8, NW - 24, 18, juce::Justification::centredLeft, 1);

        // Leaves 30 pixels above for the caption and 28 below for the footer, the 58 used in the
        // height and scroll formulas.
        const juce::Rectangle<int> list (X + 12, Y + 30, NW - 24, NH - 58);
        {
            juce::Graphics::ScopedSaveState save (g);
            g.reduceClipRegion (list);
            // Scrolling just moves the starting point up; the clip region set above hides what
            // falls outside the list.
            float y = (float) (Y + 30 - scroll);
            for (size_t i = 0; i < noteLines.size(); ++i)
            {
                const auto& line = noteLines[i];
                if (i > 0)
                    y += line.kind == NoteLine::Heading ? 11.0f : 5.0f;
                const int indent = line.kind == NoteLine::Bullet ? 14 : 0;
                if (indent > 0)
                {
                    g.setColour (accent.withAlpha ((juce::uint8) 217));
                    g.fillEllipse ((float) X + 15.0f, y + 6.5f, 5.0f, 5.0f);
                }
                const auto layout = layoutNoteLine (line, list.getWidth() - indent);
                layout.draw (g, { (float) (list.getX() + indent), y, (float) juce::jmax (40, list.getWidth() - indent),
                                  layout.getHeight() });
                y += std::ceil (layout.getHeight());
            }
        }
        const int total = notesHeight (list.getWidth());
        // Text that fits gets no fades. Otherwise the bottom fade shows while more text follows
        // and the top one once something has been scrolled away.
        if (total > list.getHeight())
        {
            const int maxScroll = juce::jmax (0, notesHeight (NW - 24) + 58 - NH);
            const auto fade = [&] (juce::Rectangle<int> r, bool towardsBottom) {
                // The clear end is the background colour with zero alpha, not transparent black,
                // so the fade does not darken the text in between.
                const auto clear = p.sectionBg.withAlpha (0.0f), solid = p.sectionBg;
                g.setGradientFill (juce::ColourGradient (towardsBottom ? clear : solid, 0.0f, (float) r.getY(),
                                                         towardsBottom ? solid : clear, 0.0f, (float) r.getBottom(), false));
                g.fillRect (r);
            };
            if (scroll < maxScroll)
                fade (list.withTop (list.getBottom() - 14), true);
            if (scroll > 0)
                fade (list.withHeight (14), false);
        }
        g.setColour (p.textMuted);
        g.setFont (juce::Font (11.0f));
        g.drawText (TRANS ("All your settings and presets are kept when you update."), X + 12, Y + NH - 22, NW - 24, 16,
                    juce::Justification::centredLeft, true);
    }

    g.setColour (accent.withAlpha (required ? 0.7f : 0.45f));
    g.drawRoundedRectangle (card.reduced (0.5f), 12.0f, 1.2f);

    if (has)
    {
        const auto primary = state == UpdateManager::Downloading
                                 ? TRANS ("Downloading (") + juce::String (juce::roundToInt (manager.downloadProgress.load() * 100.0f)) + "%)..."
                             : state == UpdateManager::Downloaded ? TRANS ("Install now")
                                                                  : TRANS ("Update now");
        drawDialogButton (g, primaryButton, primary, true, required ? p.danger : p.accentBlue);
        drawDialogButton (g, thirdButton, TRANS ("View on GitHub"), false, p.accentBlue);
        // For a required update resized() leaves this rectangle empty, and drawDialogButton() then
        // draws nothing.
        drawDialogButton (g, secondButton, TRANS ("Later (24h)"), false, p.accentAmber);
    }
    else
    {
        drawDialogButton (g, primaryButton, state == UpdateManager::Checking ? TRANS ("Checking...") : TRANS ("Check again"),
                          true, p.accentBlue);
        drawDialogButton (g, thirdButton, TRANS ("View on GitHub"), false, p.accentBlue);
        drawDialogButton (g, secondButton, TRANS ("Close"), false, p.textSecondary);
    }
}

// Runs after paint() and the children, so toasts lie on top of the whole dialog.
void UpdateModal::paintOverChildren (juce::Graphics& g)
{
    StudioToast::paint (g, getLocalBounds(), this);
}
