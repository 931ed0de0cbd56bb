// Gallery pages of Audio Rec: the record menu, the tracks guide, the saved-take dialog in both
// orders, the delete question, the floating record button and the recordings list in its modal.

#include "EditorPage.h"
#include "Gallery.h"
#include "support/MenuWindows.h"
#include "support/WavFiles.h"

#include "PluginProcessor.h"
#include "ui/main/PluginEditor.h"

namespace
{
// The main window with a disk of 52 GB free.
class RecPage : public gallery::EditorPage
{
public:
    explicit RecPage (bool program) : gallery::EditorPage (program)
    {
        // The answer is fixed, so the picture does not change with the real disk. The cast applies
        // to 52 before the multiplication; the product, 55834574848, would overflow a 32-bit int.
        editor->takeFlow().freeBytes = [] (const juce::File&) { return (juce::int64) 52 * 1024 * 1024 * 1024; };
    }
};

// A take folder with two small files in the gallery's own home, which no other gallery process shares.
juce::File fixtureTake()
{
    // The path is the same on each call, so the pages that use the take share one folder.
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getChildFile ("mirel-gallery-takes/Take 2026-03-14 20-30-00");
    // Makes the parent folder as well, and succeeds when the folder is already there.
    folder.createDirectory();
    for (auto [name, size] : { std::pair<const char*, int> { "Mix.wav", 1730000 }, { "Vocal (processed).wav", 2300000 } })
    {
        // The data is all zeros with no WAV header: the files have a name and a size but cannot be
        // played. Replacing the content keeps the size the same on repeated calls.
        juce::MemoryBlock data ((size_t) size, true);
        folder.getChildFile (name).replaceWithData (data.getData(), data.getSize());
    }
    return folder;
}

// Runs open once the page is shown, then captures the editor's modal, or null if open left it
// hidden. raw is read before the move and stays valid while result owns the page.
gallery::Page withModal (bool program, std::function<void (RecPage&)> open)
{
    auto page = std::make_unique<RecPage> (program);
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [raw, open] { open (*raw); };
    result.capture = [raw]() -> juce::Component* {
        auto& modal = raw->editor->getModal();
        return modal.isVisible() ? &modal : nullptr;
    };
    return result;
}

gallery::Page withMenu (bool program, int mask)
{
    auto page = std::make_unique<RecPage> (program);
    auto* raw = page.get();
    // Set while the page is being built, so the choice is in place when afterShown opens the menu.
    // The mask is a set of bits: 3 sets the lowest two, 7 the lowest three.
    raw->processor->setRecordStems (mask);
    gallery::Page result (std::move (page));
    result.afterShown = [raw] { raw->editor->showRecordMenu(); };
    // The menu is a window of its own, so it is looked up at capture time rather than reached
    // through the page.
    result.capture = [] { return mireltest::openMenuWindow(); };
    return result;
}

} // namespace

MIREL_GALLERY_PAGE ("rec/record-menu", 920, 476) { return withMenu (false, 3); }
MIREL_GALLERY_PAGE ("rec/record-menu-program", 920, 607) { return withMenu (true, 7); }

MIREL_GALLERY_PAGE ("rec/tracks-guide-3", 920, 620)
{
    return withModal (false, [] (RecPage& p) { p.editor->showTracksGuide (3); });
}
MIREL_GALLERY_PAGE ("rec/tracks-guide-11", 920, 680)
{
    return withModal (false, [] (RecPage& p) { p.editor->showTracksGuide (11); });
}
MIREL_GALLERY_PAGE ("rec/tracks-guide-15", 920, 740)
{
    return withModal (false, [] (RecPage& p) { p.editor->showTracksGuide (15); });
}
MIREL_GALLERY_PAGE ("rec/saved-take", 920, 520)
{
    // fixtureTake() runs inside the callback, so the files are written after the page is shown and
    // just before the dialog opens.
    return withModal (false, [] (RecPage& p) { p.editor->showSavedTake (fixtureTake(), 183.0, false); });
}
MIREL_GALLERY_PAGE ("rec/saved-take-karaoke", 920, 520)
{
    // Differs from the page above only in the last argument, which selects the dialog's other
    // order.
    return withModal (false, [] (RecPage& p) { p.editor->showSavedTake (fixtureTake(), 183.0, true); });
}
MIREL_GALLERY_PAGE ("rec/delete-confirm", 920, 518)
{
    return withModal (false, [] (RecPage& p) { p.editor->confirmDeleteTake (fixtureTake(), 183.0, false); });
}

namespace
{
gallery::Page recordingsModal()
{
    return withModal (false, [] (RecPage& p) {
        // The list has to be opened first, so that updateLayout works on a modal that already
        // holds it.
        p.editor->openRecordings ({}, false);
        p.editor->getModal().updateLayout (true);
    });
}
} // namespace

MIREL_GALLERY_PAGE ("rec/recordings-browser", 920, 664) { return recordingsModal(); }
