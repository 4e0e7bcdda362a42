/*
 * Checks that a key missing from the loaded language falls back to the built-in text marked with a
 * leading tilde, and that the built-in message keys are unique.
 */
#include "core/translate.h"

#include <gtest/gtest.h>
#include <set>

namespace {

TEST(Translate, BuiltInTextMarkedWhenLanguageLacksKey) {
    fw::clearLanguage();
    EXPECT_EQ(fw::translate("Failed to read record.", "RSFailedReadRecord"),
              "Failed to read record.");
    fw::setLanguage({{"RSFailedReadRecord", "Échec de lecture."}});
    EXPECT_EQ(fw::translate("Failed to read record.", "RSFailedReadRecord"), "Échec de lecture.");
    // With no language loaded, the fallback above carried no tilde; a loaded language that lacks
    // the key adds one.
    EXPECT_EQ(fw::translate("The selected file is the wrong size.", "RSWrongSize"),
              "~The selected file is the wrong size.");
    fw::clearLanguage();
}

TEST(Translate, MessageKeysAreUnique) {
    std::set<std::string_view> seen;
    for (const auto& m : fw::messageTable())
        EXPECT_TRUE(seen.insert(m.key).second) << m.key;
    EXPECT_EQ(fw::defaultMessage("RSWrongSize"), "The selected file is the wrong size.");
}

} // namespace
