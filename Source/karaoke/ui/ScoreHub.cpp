#include "ui/main/EditorSeams.h"

#include "AppSettings.h"
#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "I18n.h"
#include "karaoke/LiveScorer.h"
#include "ui/StudioToast.h"

namespace karaokescore
{
ScoreHub::ScoreHub (LarimonAudioProcessor& p, ModernLookAndFeel& lf, juce::Component& e)
    : processor (p), lookAndFeel (lf), editor (e)
{
}

bool ScoreHub::isScoringOn() const
{
    const juce::ScopedLock sl (processor.routing.routingLock);
    return processor.scoreSettings.enabled || isScoreDemoMode();
}

void ScoreHub::setScoringEnabled (bool on, juce::Component* toastHost)
{
    ScoreSettings changed;
    {
        const juce::ScopedLock sl (processor.routing.routingLock);
        if (processor.scoreSettings.enabled == on)
            return;
        processor.scoreSettings.enabled = on;
        ++processor.scoreSettingsChangeCount;
        changed = processor.scoreSettings;
    }
    if (processor.madeByStandalone())
        if (auto settings = openSettingsFile())
        {
            writeScoreSettings (*settings, changed);
            settings->saveIfNeeded();
        }

    if (on)
        StudioToast::show (1, TRANS ("Scoring on"),
                           toastHost != nullptr && toastHost != &editor
                               ? TRANS ("Remarks show over the video while you sing, your score when the song ends.")
                               : TRANS ("The score window shows up when the music starts. Singing in the Sing Karaoke "
                                        "window, the score shows over the video."),
                           5500, toastHost);
    else
        StudioToast::show (0, TRANS ("Scoring off"), TRANS ("No score until you turn it on again."), 3000, toastHost);
}

void ScoreHub::buildSettingsSection (juce::Rectangle<int> screenArea, juce::Component* host)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addItem (1, TRANS ("Score my singing"), true, isScoringOn());
    juce::Component::SafePointer<juce::Component> safeHost (host);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (screenArea),
                        [this, safeHost, weak = std::weak_ptr<bool> (alive)] (int chosen) {
                            if (chosen == 1 && ! weak.expired())
                                setScoringEnabled (! isScoringOn(), safeHost.getComponent());
                        });
}
} // namespace karaokescore

mrlive::CameraPill mrlive::CameraPill::offPill()
{
    return { 0, TRANS ("Mirel Camera: off"), TRANS ("Camera pill: off") };
}
