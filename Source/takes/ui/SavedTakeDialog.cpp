/*
 * Lays out, paints and handles a panel in which a take folder can be renamed and then passed on to
 * a next step. resized() computes the rectangles; paint() draws from them and partAt() hit-tests
 * against them, so drawing and clicking cannot drift apart. Edits stay in the text editor until
 * renameTake() moves the folder on disk, updates takeFolder and reports the change through
 * onRenamed. mouseUp() turns a click into a callback, saving an edited name first when an action
 * row was chosen. Status text takes part in the layout, so setting or clearing it runs resized()
 * again.
 */
#include "takes/ui/SavedTakeDialog.h"

#include "ModernLookAndFeel.h"
#include "I18n.h"
#include "ui/Icons.h"
#include "ui/KitText.h"

#include <cmath>

namespace
{
constexpr int iconVideo = 99, iconPlay = 64, iconOpenFolder = 2, iconCheck = 46, iconTrash = 68;

const juce::Font buttonFont() { return juce::Font (13.5f, juce::Font::bold); }
const juce::Font statusFont() { return juce::Font (12.5f); }
// The first row's title is bold, and bold text can wrap sooner, so measuring and drawing must pass
// the same flag.
const juce::Font titleFont (bool first) { return juce::Font (13.0f, first ? juce::Font::bold : juce::Font::plain); }
const juce::Font subtitleFont() { return juce::Font (12.5f); }

// Rounds up so that whole-pixel layout never cuts the text: a width of 71.2 gives 72.
int labelWidth (const juce::String& text)
{
    return (int) std::ceil (buttonFont().getStringWidthFloat (text));
}

// A 1 px outline is centred on its path, so moving the path in by half a pixel makes the line
// cover whole pixels inside the box. For { 0, 76, 460, 50 } the path starts at 0.5, 76.5 and
// measures 459 by 49.
juce::Rectangle<float> insetHalf (juce::Rectangle<int> r)
{
    return r.toFloat().reduced (0.5f);
}

// Raises brightness by 12 percent, capped at 1: 0.5 becomes 0.56, and 0.95 becomes 1 rather than
// 1.064.
juce::Colour brighter (juce::Colour c)
{
    return c.withBrightness (juce::jmin (1.0f, c.getBrightness() * 1.12f));
}

// The folder's name as it must be typed: trimmed, without characters file names cannot hold.
juce::String cleanedName (const juce::String& typed)
{
    // The second trim catches spaces laid bare when illegal characters go: "Demo ?" first becomes
    // "Demo " and then "Demo".
    return juce::File::createLegalFileName (typed.trim()).trim();
}
} // namespace

SavedTakeDialog::SavedTakeDialog (ModernLookAndFeel* lf, const juce::File& folder, bool videoFirst)
    : lookAndFeel (lf), takeFolder (folder)
{
    // The empty bounds are filled in by resized(). Row texts are translated once, here, while the
    // button labels are looked up again at each layout and paint.
    const Action video { makeVideo, iconVideo, TRANS ("Make a video from this take"),
                         TRANS ("A background, the spectrum, your title: an MP4 for TikTok, Reels, YouTube"), {} };
    const Action see { seeTake, iconPlay, TRANS ("See the take"), TRANS ("Listen back, tidy it up, export an MP3"), {} };
    const Action open { openFolder, iconOpenFolder, TRANS ("Open the folder"), {}, {} };
    actions = videoFirst ? std::vector<Action> { video, see, open } : std::vector<Action> { see, video, open };

    nameEditor.setText (takeFolder.getFileName(), false);
    nameEditor.setFont (juce::Font (15.0f));
    nameEditor.setInputRestrictions (80);
    nameEditor.setJustification (juce::Justification::centredLeft);
    nameEditor.setIndents (10, 0);
    nameEditor.setSelectAllWhenFocused (true);
    // Return and Escape also travel on to the parent components, so a host can react to them;
    // Return still runs onReturnKey first.
    nameEditor.setEscapeAndReturnKeysConsumed (false);
    nameEditor.setDescription (TRANS ("Take name"));
    nameEditor.onReturnKey = [this] { renameTake(); };
    // The editor reports changes through a posted message, so one typed before a rename attempt
    // can arrive after it: only a text other than the one the status was set for clears it.
    nameEditor.onTextChange = [this]
    {
        if (statusText.isNotEmpty() && nameEditor.getText() != nameAtStatus)
            statusText.clear();
        // Losing the status line moves the rows up, and the look of "Save name" depends on whether
        // the text differs from the folder's name, so both layout and painting are refreshed.
        resized();
        repaint();
    };
    addAndMakeVisible (nameEditor);

    setWantsKeyboardFocus (false);
    // Comes last because it triggers resized(), which needs the actions and the editor's text
    // setup in place. The height of 1 is only a start value that resized() replaces at once.
    setSize (460, 1);
}

SavedTakeDialog::~SavedTakeDialog() = default;

// Compares the text before illegal characters are removed, so "Demo?" counts as edited for a
// folder named "Demo". Blank text counts as edited too, which lets renameTake() refuse it with a
// message.
bool SavedTakeDialog::nameEdited() const
{
    return nameEditor.getText().trim() != takeFolder.getFileName();
}

// Remembers the editor's text along with the message, so that a late change notice for that same
// text leaves the message standing. The explicit repaint is needed when the new message leaves the
// dialog's size unchanged.
void SavedTakeDialog::setStatus (const juce::String& text, bool isError)
{
    statusText = text;
    statusIsError = isError;
    nameAtStatus = nameEditor.getText();
    resized();
    repaint();
}

bool SavedTakeDialog::renameTake()
{
    const auto name = cleanedName (nameEditor.getText());

    // "." and ".." would name the folder itself or its parent.
    if (name.containsOnly (". "))
    {
        setStatus (TRANS ("Type a name for the take"), true);
        return false;
    }

    // Nothing to move, but the editor may hold a variant such as "Demo?"; putting the cleaned name
    // back makes nameEdited() false again. This counts as success, so a pending action goes ahead.
    if (name == takeFolder.getFileName())
    {
        nameEditor.setText (name, false);
        repaint();
        return true;
    }

    const auto oldFolder = takeFolder;
    const auto newFolder = takeFolder.getSiblingFile (name);
    // Must come before the move, since moveFileTo() replaces an existing target file.
    if (newFolder.exists())
    {
        setStatus (TRANS ("A recording named %name% already exists").replace ("%name%", name.quoted()), true);
        return false;
    }

    // The parent check runs first, so a name that resolves to another directory is refused before
    // the disk is touched.
    if (newFolder.getParentDirectory() != oldFolder.getParentDirectory() || ! oldFolder.moveFileTo (newFolder))
    {
        setStatus (TRANS ("Can't rename %name%").replace ("%name%", oldFolder.getFileName().quoted()), true);
        return false;
    }

    // The folder, the editor and the status are all updated before the callback, so a listener
    // that queries the dialog sees the new name. The editor's text is set before setStatus(),
    // which records it as the text the message belongs to.
    takeFolder = newFolder;
    nameEditor.setText (name, false);
    setStatus (TRANS ("Name saved"), false);
    // Calling a copy keeps the function object alive even if the listener replaces onRenamed while
    // it runs.
    if (auto callback = onRenamed)
        callback (oldFolder, newFolder);
    return true;
}

// Row indexes start at 0 and the fixed parts at 100, so one int can carry either. Gaps between
// rows, the label and the status line give noPart.
int SavedTakeDialog::partAt (juce::Point<int> p) const
{
    if (saveBounds.contains (p))
        return savePart;
    if (deleteBounds.contains (p))
        return deletePart;
    if (closeButtonBounds.contains (p))
        return closePart;
    for (size_t i = 0; i < actions.size(); ++i)
        if (actions[i].bounds.contains (p))
            return (int) i;
    return noPart;
}

void SavedTakeDialog::resized()
{
    const int w = getWidth();
    labelBounds = { 0, 0, w, 16 };

    // The 60 px hold the icon, its gap and the side margins. With a label 72 px wide in a 460 px
    // dialog, the button is 132 px wide at x 328 and the editor gets 318 px, leaving 10 px between
    // them.
    const int s = juce::jmin (w, labelWidth (TRANS ("Save name")) + 60);
    saveBounds = { w - s, 22, s, 38 };
    nameEditor.setBounds (0, 22, juce::jmax (0, w - s - 10), 38);

    int y = 76;
    statusBounds = {};
    if (statusText.isNotEmpty())
    {
        // A wrapped message pushes everything below it down: 16 px of text puts the first row at
        // 98 instead of 76.
        const int v = juce::jmax (16, mrlive::kit::textHeight (statusText, statusFont(), w));
        statusBounds = { 0, 66, w, v };
        y = v + 82;
    }

    // paintActionRow() subtracts the same 74 px; if the two differed, titles would wrap
    // differently from the height reserved for them.
    const int textWidth = w - 74;
    for (size_t i = 0; i < actions.size(); ++i)
    {
        auto& a = actions[i];
        const int t = juce::jmax (16, mrlive::kit::textHeight (a.title, titleFont (i == 0), textWidth));
        int h;
        if (a.subtitle.isNotEmpty())
            h = juce::jmax (50, t + juce::jmax (16, mrlive::kit::textHeight (a.subtitle, subtitleFont(), textWidth)) + 16);
        else
            h = juce::jmax (40, t + 18);
        a.bounds = { 0, y, w, h };
        y += h + 6;
    }

    // Without a status and with single-line texts of 16 px, the rows are 50, 50 and 40 px high and
    // start at 76, 132 and 188. That leaves y at 234, the separator at 244, the buttons at 258 and
    // a total height of 298.
    separatorY = y + 10;
    deleteBounds = { 0, y + 24, juce::jmin (w, labelWidth (TRANS ("Delete this take")) + 60), 38 };
    const int closeWidth = juce::jmin (w, juce::jmax (96, labelWidth (TRANS ("Close")) + 36));
    closeButtonBounds = { w - closeWidth, y + 24, closeWidth, 38 };

    // setSize() calls resized() again. The width is unchanged, so the second pass reaches the same
    // height and the recursion stops there.
    if (getHeight() != y + 64)
        setSize (w, y + 64);
}

void SavedTakeDialog::paintIconButton (juce::Graphics& g, juce::Rectangle<int> bounds, int icon, const juce::String& label,
                                       juce::Colour colour) const
{
    // The 24 px are a 16 px icon and an 8 px gap. In a button sized as label plus 60, this centres
    // the content with 18 px on each side.
    const int contentWidth = labelWidth (label) + 24;
    const float x = (float) bounds.getX() + (float) (bounds.getWidth() - contentWidth) * 0.5f;
    StudioIcons::drawIcon (g, icon, { x, (float) bounds.getCentreY() - 8.0f, 16.0f, 16.0f }, colour, 2.0f);
    g.setColour (colour);
    g.setFont (buttonFont());
    g.drawText (label, juce::Rectangle<float> (x + 24.0f, (float) bounds.getY(), (float) contentWidth, (float) bounds.getHeight()),
                juce::Justification::centredLeft, false);
}

void SavedTakeDialog::paintActionRow (juce::Graphics& g, const Action& a, bool first, bool hovered) const
{
    const auto& palette = lookAndFeel->palette;
    const auto box = insetHalf (a.bounds);
    const bool accent = first || hovered;

    // The leading row keeps its accent tint without the mouse; hovering only strengthens it, from
    // 0.16 to 0.24 in the dark palette and from 0.07 to 0.13 in the light one.
    if (first)
        g.setColour (palette.accentBlue.withAlpha (palette.isDark ? (hovered ? 0.24f : 0.16f) : (hovered ? 0.13f : 0.07f)));
    else
        g.setColour (hovered ? palette.controlHover : palette.cardBgTop);
    g.fillRoundedRectangle (box, 9.0f);

    if (first)
        g.setColour (palette.accentBlue.withAlpha (hovered ? 0.85f : 0.6f));
    else
        g.setColour (hovered ? palette.accentBlue.withAlpha (0.35f) : palette.cardBorder);
    g.drawRoundedRectangle (box, 9.0f, 1.0f);

    const float rowX = (float) a.bounds.getX(), rowY = (float) a.bounds.getY(), rowH = (float) a.bounds.getHeight();
    auto icon = StudioIcons::getIcon (a.icon);
    icon.applyTransform (juce::AffineTransform::scale (17.0f / 24.0f).translated (rowX + 14.5f, rowY + (rowH - 17.0f) * 0.5f));
    const juce::PathStrokeType rounded (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (accent ? palette.accentBlue : palette.textSecondary);
    g.strokePath (icon, rounded);

    const float textX = rowX + 42.0f, textWidth = (float) a.bounds.getWidth() - 74.0f;
    if (a.subtitle.isEmpty())
    {
        mrlive::kit::drawText (g, a.title, titleFont (first), palette.textPrimary, { textX, rowY, textWidth, rowH },
                               juce::Justification::centredLeft);
    }
    else
    {
        const int w = (int) textWidth;
        const float t = (float) juce::jmax (16, mrlive::kit::textHeight (a.title, titleFont (first), w));
        const float u = (float) juce::jmax (16, mrlive::kit::textHeight (a.subtitle, subtitleFont(), w));
        // Centres title, 1 px gap and subtitle as one block: in a 50 px row with two 16 px texts
        // it starts 8.5 px below the top.
        const float top = rowY + (rowH - (t + 1.0f + u)) * 0.5f;
        mrlive::kit::drawText (g, a.title, titleFont (first), palette.textPrimary, { textX, top, textWidth, t },
                               juce::Justification::topLeft);
        mrlive::kit::drawText (g, a.subtitle, subtitleFont(), palette.textSecondary, { textX, top + t + 1.0f, textWidth, u },
                               juce::Justification::topLeft);
    }

    const float cx = (float) a.bounds.getRight() - 20.5f, cy = (float) a.bounds.getCentreY();
    juce::Path chevron;
    chevron.startNewSubPath (cx - 2.5f, cy - 5.0f);
    chevron.lineTo (cx + 2.5f, cy);
    chevron.lineTo (cx - 2.5f, cy + 5.0f);
    g.setColour (accent ? palette.accentBlue : palette.textMuted);
    g.strokePath (chevron, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void SavedTakeDialog::paint (juce::Graphics& g)
{
    const auto& palette = lookAndFeel->palette;

    g.setColour (palette.textMuted);
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText (toUpperCaseVi (TRANS ("Take name")), labelBounds, juce::Justification::centredLeft, true);

    // The button is filled only while there is a name to save; otherwise it looks muted and
    // ignores hover, matching mouseUp(), which does nothing for it then.
    if (nameEdited())
    {
        g.setColour (hover == savePart ? brighter (palette.accentBlue) : palette.accentBlue);
        g.fillRoundedRectangle (saveBounds.toFloat(), 9.0f);
        paintIconButton (g, saveBounds, iconCheck, TRANS ("Save name"), palette.onAccent);
    }
    else
    {
        g.setColour (palette.comboBg);
        g.fillRoundedRectangle (saveBounds.toFloat(), 9.0f);
        g.setColour (palette.comboBorder);
        g.drawRoundedRectangle (insetHalf (saveBounds), 9.0f, 1.0f);
        paintIconButton (g, saveBounds, iconCheck, TRANS ("Save name"), palette.textMuted);
    }

    if (statusText.isNotEmpty())
        mrlive::kit::drawText (g, statusText, statusFont(), statusIsError ? palette.accentRed : palette.accentGreen,
                               statusBounds.toFloat(), juce::Justification::topLeft);

    for (size_t i = 0; i < actions.size(); ++i)
        paintActionRow (g, actions[i], i == 0, hover == (int) i);

    g.setColour (palette.cardBorder);
    g.fillRect (0, separatorY, getWidth(), 1);

    const bool deleteHovered = hover == deletePart;
    g.setColour (deleteHovered ? palette.accentRed : palette.accentRed.withAlpha (palette.isDark ? 0.16f : 0.10f));
    g.fillRoundedRectangle (deleteBounds.toFloat(), 9.0f);
    g.setColour (palette.accentRed.withAlpha (deleteHovered ? 1.0f : 0.55f));
    g.drawRoundedRectangle (insetHalf (deleteBounds), 9.0f, 1.0f);
    paintIconButton (g, deleteBounds, iconTrash, TRANS ("Delete this take"),
                     deleteHovered ? palette.onAccent : palette.accentRed);

    g.setColour (hover == closePart ? palette.controlHover : palette.comboBg);
    g.fillRoundedRectangle (closeButtonBounds.toFloat(), 9.0f);
    g.setColour (palette.comboBorder);
    g.drawRoundedRectangle (insetHalf (closeButtonBounds), 9.0f, 1.0f);
    g.setColour (palette.textPrimary);
    g.setFont (buttonFont());
    g.drawText (TRANS ("Close"), closeButtonBounds, juce::Justification::centred, false);
}

void SavedTakeDialog::mouseMove (const juce::MouseEvent& e)
{
    const int now = partAt (e.getPosition());
    // Repaints only when the mouse crosses into another part, not on each movement.
    if (now == hover)
        return;
    hover = now;
    const bool pointing = hover != noPart && ! (hover == savePart && ! nameEdited());
    setMouseCursor (pointing ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void SavedTakeDialog::mouseExit (const juce::MouseEvent&)
{
    if (hover == noPart)
        return;
    hover = noPart;
    repaint();
}

void SavedTakeDialog::mouseUp (const juce::MouseEvent& e)
{
    // A press that turned into a drag is not a click, even if it ends over a button.
    if (e.source.hasMovedSignificantlySincePressed())
        return;

    // The callbacks may close the host and so delete this dialog: they run from copies.
    const int part = partAt (e.getPosition());
    // Delete reports this folder as it is on disk; a name typed but not saved is ignored.
    const auto folder = takeFolder;
    if (part == savePart)
    {
        if (nameEdited())
            renameTake();
    }
    else if (part == deletePart)
    {
        if (auto callback = onDelete)
            callback (folder);
    }
    else if (part == closePart)
    {
        if (auto callback = onClose)
            callback();
    }
    else if (part >= 0)
    {
        const int id = actions[(size_t) part].id;
        // An edited name is saved before the action starts. With "Demo" typed over "Take 1",
        // onRenamed runs first and onAction then gets the "Demo" folder. If renaming fails, the
        // action is dropped and the status line shows the reason.
        if (nameEdited() && ! renameTake())
            return;
        if (auto callback = onAction)
            callback (id, juce::File (takeFolder));
    }
}

void SavedTakeDialog::parentHierarchyChanged()
{
    // Focus can only be taken once the editor is on screen, which may not be so yet while the
    // hierarchy is changing, so the request waits for the message loop. The SafePointer turns null
    // if the dialog is deleted in the meantime, and isShowing() covers removal from a window.
    // Selecting all lets typing replace the name straight away.
    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<juce::TextEditor> (&nameEditor)]
    {
        if (editor != nullptr && editor->isShowing())
        {
            editor->grabKeyboardFocus();
            editor->selectAll();
        }
    });
}
