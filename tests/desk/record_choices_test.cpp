// What a series copied to the Multigraph window is named after.
#include "desk/record_choices.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordChoices, ASeriesIsNamedByTheDescriptionElseTheRegistrationNumber) {
    struct Case {
        const char* description;
        const char* registration;
        const char* name;
    };
    const Case cases[] = {
        {"Truck 7", "4A00000012345621", "Truck 7"},
        {"  Truck 7\t", "4A00000012345621", "Truck 7"},
        {"   ", " 4A00000012345621 ", "4A00000012345621"}, // blanks are no description
        {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fw::desk::seriesName(c.description, c.registration), QString(c.name))
            << "description '" << c.description << "'";
}

} // namespace
