#pragma once

#include "ModernLookAndFeel.h"

namespace mireltest
{
// The program's look-and-feel in a theme, installed as the default for as long as it lives.
struct ScopedLookAndFeel
{
    explicit ScopedLookAndFeel (const char* themeKey = "obsidian")
    {
        lf.applyPalette (theme::presetById (themeIdForKey (themeKey)).palette);
        installDefaultLookAndFeel (&lf);
    }

    ~ScopedLookAndFeel() { removeInstalledLookAndFeel (&lf); }

    ModernLookAndFeel lf;
};
} // namespace mireltest
