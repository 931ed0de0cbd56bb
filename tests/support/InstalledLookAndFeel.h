#pragma once

#include "ModernLookAndFeel.h"
#include "I18n.h"

#include <gtest/gtest.h>

namespace mireltest
{
// A test with the program's look-and-feel installed, so that text is measured in the embedded
// faces, in the obsidian palette and in English. Translations a test installs are removed after it.
class InstalledLookAndFeel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lf.applyPalette (theme::presetById (themeIdForKey ("obsidian")).palette);
        installDefaultLookAndFeel (&lf);
        i18n::applyTranslation (true);
    }

    void TearDown() override
    {
        i18n::applyTranslation (true);
        removeInstalledLookAndFeel (&lf);
    }

    ModernLookAndFeel lf;
};
} // namespace mireltest
