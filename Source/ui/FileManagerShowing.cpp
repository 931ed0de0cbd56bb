/*
 * Asks for the file manager on a separate thread and brings a failure back to the message thread
 * as a toast.
 */
#include "ui/FileManagerShowing.h"

#include "I18n.h"
#include "platform/FileManager.h"
#include "ui/StudioToast.h"

void showInFileManagerOrSay (const juce::File& item, bool selected, juce::Component* anchor)
{
    const auto folder = selected ? item.getParentDirectory() : item;
    const bool anchored = anchor != nullptr;
    // The SafePointer turns null if anchor is deleted while the thread waits; anchored tells that
    // case from a call that gave no anchor.
    auto say = [folder, anchored, target = juce::Component::SafePointer<juce::Component> (anchor)] {
        if (anchored && target == nullptr)
            return;
        StudioToast::show (StudioToast::failure, TRANS ("Can't open the folder"),
                           TRANS ("No file manager was found to show it. It is here: %path%")
                               .replace ("%path%", folder.getFullPathName()),
                           8000, target.getComponent());
    };
    const bool started = juce::Thread::launch ([item, selected, say]() mutable {
        if (selected ? mirel::platform::revealInFileManager (item) : mirel::platform::openFolder (item))
            return;
        juce::MessageManager::callAsync (std::move (say));
    });
    // Without a thread nothing was asked, so the failure is reported at once.
    if (! started)
        say();
}
