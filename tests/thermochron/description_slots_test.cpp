#include "thermochron/description_slots.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace fw {
namespace {

std::string joined(std::initializer_list<std::string> slots) {
    std::string s;
    bool first = true;
    for (const auto& slot : slots) {
        if (!first) s += DescriptionSlots::Separator;
        s += slot;
        first = false;
    }
    return s;
}

TEST(DescriptionSlots, DefaultAndDefault2Sizes) {
    DescriptionSlots m;
    EXPECT_EQ(m.NumberSlots(), 15);
    EXPECT_EQ(m.slot(1).SlotType, slot_type::Text);
    EXPECT_EQ(m.slot(1).Size, 48);
    EXPECT_EQ(m.slot(1).Description, "Description");
    EXPECT_TRUE(m.slot(1).Print);
    EXPECT_FALSE(m.slot(2).inUse());
    EXPECT_EQ(m.GetNumberBytes(), 48);
    EXPECT_EQ(m.GetNumberPages(), 2);

    m.loadDefault2();
    EXPECT_EQ(m.GetNumberBytes(), 163);
    EXPECT_EQ(m.GetNumberPages(), 6);
    EXPECT_EQ(m.slot(1).Field, "Company_Name");
    EXPECT_TRUE(m.slot(1).CustTbl);
    EXPECT_TRUE(m.slot(2).CustTbl); // "-1" is true
    EXPECT_FALSE(m.slot(8).CustTbl);
    EXPECT_EQ(m.slot(8).Description, "Fridge Type");
    EXPECT_EQ(m.slot(9).Field, "ID");
    EXPECT_FALSE(m.slot(10).inUse());
    EXPECT_EQ(m.slotAddress(9), 153);
}

TEST(DescriptionSlots, StringFormRoundTrip) {
    DescriptionSlots m;
    m.loadDefault2();
    const std::string text = m.SlotsToString();
    // Flags are written as 1/0, so the customer-table "-1" comes back as "1".
    EXPECT_EQ(text.rfind("S:32:1:Company:Company_Name:1\x1CS:30:1:Address1:Address1:1\x1C", 0), 0u);
    EXPECT_EQ(std::count(text.begin(), text.end(), DescriptionSlots::Separator), 14);
    DescriptionSlots back;
    ASSERT_TRUE(back.StringToSlots(text));
    for (int n = 1; n <= 15; ++n) {
        EXPECT_EQ(back.slot(n).SlotType, m.slot(n).SlotType) << n;
        EXPECT_EQ(back.slot(n).Size, m.slot(n).Size) << n;
        EXPECT_EQ(back.slot(n).Description, m.slot(n).Description) << n;
        EXPECT_EQ(back.slot(n).Field, m.slot(n).Field) << n;
        EXPECT_EQ(back.slot(n).CustTbl, m.slot(n).CustTbl) << n;
        EXPECT_EQ(back.slot(n).Print, m.slot(n).Print) << n;
    }
    EXPECT_EQ(back.SlotsToString(), text);
}

TEST(DescriptionSlots, ParsingRules) {
    DescriptionSlots m;
    m.loadDefault2();
    // Three slots: slots 4-15 are only marked not in use, their other fields stay.
    ASSERT_TRUE(m.StringToSlots(joined({"S:10:1:A", "I:0:0:Count", "X:7:1:Odd:F:True"})));
    EXPECT_EQ(m.slot(2).SlotType, slot_type::Integer);
    EXPECT_EQ(m.slot(3).SlotType, slot_type::Text); // an unknown letter keeps the kind
    EXPECT_EQ(m.slot(3).Size, 7);
    EXPECT_TRUE(m.slot(3).CustTbl);
    EXPECT_FALSE(m.slot(4).inUse());
    EXPECT_EQ(m.slot(4).Description, "Suburb");
    EXPECT_EQ(m.GetNumberBytes(), 10 + 4 + 7);

    // Size that is not a number is 0; print is a number above 0; a colon splits the title.
    ASSERT_TRUE(m.StringToSlot("S:abc:x:Site: North:Col:0", 1));
    EXPECT_EQ(m.slot(1).Size, 0);
    EXPECT_FALSE(m.slot(1).Print);
    EXPECT_EQ(m.slot(1).Description, "Site");
    EXPECT_EQ(m.slot(1).Field, " North");
    EXPECT_FALSE(m.slot(1).CustTbl);
    ASSERT_TRUE(m.StringToSlot("S:12", 1)); // missing parts are empty
    EXPECT_EQ(m.slot(1).Size, 12);
    EXPECT_EQ(m.slot(1).Description, "");

    // An empty slot text clears the slot.
    ASSERT_TRUE(m.StringToSlot("", 2));
    EXPECT_FALSE(m.slot(2).inUse());
    EXPECT_EQ(m.slot(2).Description, "");

    // An empty structure (a cancelled import box) only marks every slot not in use.
    m.loadDefault2();
    ASSERT_TRUE(m.StringToSlots(""));
    for (int n = 1; n <= 15; ++n)
        EXPECT_FALSE(m.slot(n).inUse());
    EXPECT_EQ(m.slot(1).Description, "Company");
    EXPECT_EQ(m.GetNumberBytes(), 0);
}

TEST(DescriptionSlots, BadStructureStringsAreRefusedWithoutChange) {
    std::string forty;
    for (int i = 0; i < 40; ++i)
        forty += std::string(i ? "\x1C" : "") + "S:4:1:F" + std::to_string(i);
    const std::string cases[] = {
        forty,
        joined({"S:48:1:A", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}), // 16
        "S:99999999999999999999:1:Huge",
        "S:517:1:TooLarge",
    };
    for (const auto& text : cases) {
        DescriptionSlots m;
        const std::string before = m.SlotsToString();
        std::string error;
        EXPECT_FALSE(m.StringToSlots(text, &error)) << text;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(m.SlotsToString(), before);
    }
    // 40 colon-separated fields in one slot are fine: the extra parts are ignored.
    DescriptionSlots m;
    std::string manyParts = "S:8:1:T:F:1";
    for (int i = 0; i < 40; ++i)
        manyParts += ":x";
    EXPECT_TRUE(m.StringToSlots(manyParts));
    EXPECT_EQ(m.GetNumberBytes(), 8);
}

TEST(DescriptionSlots, StoreAndProcessSlots) {
    DescriptionSlots m;
    ASSERT_TRUE(
        m.StringToSlots(joined({"S:6:1:Name", "I:0:1:Number", "D:0:1:When", "", "S:3:1:Tail"})));
    std::array<uint8_t, 64> buffer{};
    int pos = 0;
    EXPECT_TRUE(m.StoreSlot(1, pos,
                            "Ab\xC3\xA9"
                            "d",
                            buffer)); // "Abéd"
    EXPECT_TRUE(m.StoreSlot(2, pos, "ignored", buffer));
    EXPECT_TRUE(m.StoreSlot(3, pos, "", buffer));
    EXPECT_TRUE(m.StoreSlot(4, pos, "unused", buffer));
    EXPECT_TRUE(m.StoreSlot(5, pos, "xyz!", buffer)); // cut to 3
    EXPECT_EQ(pos, 6 + 4 + 4 + 3);
    const std::vector<uint8_t> expect = {'A', 'b', 0xE9, 'd', 0x01, 0x01, 0,   0,  0,
                                         0,   0,   0,    0,   0,    'x',  'y', 'z'};
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 17), expect);

    buffer[6] = 0x80; // integer bytes, top bit cleared
    buffer[9] = 0x2A;
    pos = 0;
    // 0xE9 is outside 27..129 and vanishes, as do the 0x01 padding bytes.
    EXPECT_EQ(m.ProcessSlot(1, pos, buffer), "Abd");
    EXPECT_EQ(m.slot(1).CurrentValue, "Abd");
    EXPECT_EQ(m.ProcessSlot(2, pos, buffer), "42");
    EXPECT_EQ(m.ProcessSlot(3, pos, buffer), "Date");
    EXPECT_EQ(m.ProcessSlot(4, pos, buffer), "");
    EXPECT_EQ(m.ProcessSlot(5, pos, buffer), "xyz");
    EXPECT_EQ(pos, 17);
}

TEST(DescriptionSlots, NeverTouchesBytesOutsideTheBuffer) {
    DescriptionSlots m;
    ASSERT_TRUE(m.StringToSlots(joined({"S:200:1:A", "S:200:1:B", "S:100:1:C"})));
    EXPECT_EQ(m.GetNumberBytes(), 500);
    EXPECT_EQ(m.GetNumberPages(), 14); // user memory pages 0-13 only
    std::array<uint8_t, 449> memory{};
    memory[448] = 0x1A; // the offset block beyond the descriptions
    std::span<uint8_t> descriptions(memory.data(), DescriptionSlots::UserMemoryLimit);
    int pos = 0;
    EXPECT_TRUE(m.StoreSlot(1, pos, "a", descriptions));
    EXPECT_TRUE(m.StoreSlot(2, pos, "b", descriptions));
    EXPECT_FALSE(m.StoreSlot(3, pos, std::string(100, 'c'), descriptions));
    EXPECT_EQ(pos, 500);
    EXPECT_EQ(memory[447], 'c');
    EXPECT_EQ(memory[448], 0x1A);
    pos = 400;
    EXPECT_EQ(m.ProcessSlot(3, pos, descriptions), std::string(48, 'c'));
}

} // namespace
} // namespace fw
