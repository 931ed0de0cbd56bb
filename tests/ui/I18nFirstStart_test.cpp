// The first start writes "language" into the file and into the program's own settings copy,
// which is written back whole later and must not drop the key again.
#include "AppSettings.h"
#include "I18n.h"
#include <gtest/gtest.h>

TEST (I18nFirstStart, TheProgramsCopyKeepsTheLanguageItWrites)
{
    auto own = openSettingsFile();
    own->setValue ("textSize", 0);
    ASSERT_TRUE (own->save());
    globalSettings.store (own.get());

    i18n::ensureLoaded();

    EXPECT_EQ (openSettingsFile()->getValue ("language"), "vi");
    EXPECT_EQ (own->getValue ("language"), "vi");
    // The program saves its copy whole: the key survives.
    ASSERT_TRUE (own->save());
    EXPECT_EQ (openSettingsFile()->getValue ("language"), "vi");
    globalSettings.store (nullptr);
}
