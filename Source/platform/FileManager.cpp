/*
 * Starts desktop helper programs through runProgramAndWait to show files to the user: a folder
 * goes to xdg-open, a single item to the file manager's D-Bus interface, with xdg-open on its
 * parent as the fallback.
 */
#include "platform/FileManager.h"
#include "platform/Process.h"

namespace mirel::platform
{
bool openFolder (const juce::File& folder, int waitMs)
{
    if (folder == juce::File())
        return false;
    const auto run = runProgramAndWait ("xdg-open", { folder.getFullPathName() }, waitMs);
    return run.started && (! run.exited || run.exitStatus == 0);
}

bool revealInFileManager (const juce::File& item, int waitMs)
{
    if (item == juce::File())
        return false;
    const auto uri = juce::URL (item).toString (false);
    // gdbus parses the list as GVariant text in single quotes, so an apostrophe in the URI becomes
    // %27 and cannot end the string early.
    const auto run = runProgramAndWait ("gdbus",
                                        { "call", "--session", "--dest", "org.freedesktop.FileManager1",
                                          "--object-path", "/org/freedesktop/FileManager1", "--method",
                                          "org.freedesktop.FileManager1.ShowItems", "['" + uri.replace ("'", "%27") + "']",
                                          "" },
                                        3000);
    if (run.started && run.exited && run.exitStatus == 0)
        return true;
    return openFolder (item.getParentDirectory(), waitMs);
}
} // namespace mirel::platform
