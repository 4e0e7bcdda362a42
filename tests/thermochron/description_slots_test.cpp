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
    EXPECT_EQ(m.numberSlots(), 15);
    EXPECT_EQ(m.slot(1).slotType, slot_type::Text);
    EXPECT_EQ(m.slot(1).size, 48);
    EXPECT_EQ(m.slot(1).description, "Description");
    EXPECT_TRUE(m.slot(1).print);
    EXPECT_FALSE(m.slot(2).inUse());
    EXPECT_EQ(m.getNumberBytes(), 48);
    EXPECT_EQ(m.getNumberPages(), 2);

    m.loadDefault2();
    EXPECT_EQ(m.getNumberBytes(), 163);
    EXPECT_EQ(m.getNumberPages(), 6);
    EXPECT_EQ(m.slot(1).field, "Company_Name");
    EXPECT_TRUE(m.slot(1).custTbl);
    EXPECT_TRUE(m.slot(2).custTbl); // "-1" is true
    EXPECT_FALSE(m.slot(8).custTbl);
    EXPECT_EQ(m.slot(8).description, "Fridge Type");
    EXPECT_EQ(m.slot(9).field, "ID");
    EXPECT_FALSE(m.slot(10).inUse());
    EXPECT_EQ(m.slotAddress(9), 153);
}

TEST(DescriptionSlots, StringFormRoundTrip) {
    DescriptionSlots m;
    m.loadDefault2();
    const std::string text = m.slotsToString();
    // Flags are written as 1/0, so the customer-table "-1" comes back as "1".
    EXPECT_EQ(text.rfind("S:32:1:Company:Company_Name:1\x1CS:30:1:Address1:Address1:1\x1C", 0), 0u);
    EXPECT_EQ(std::count(text.begin(), text.end(), DescriptionSlots::Separator), 14);
    DescriptionSlots back;
    ASSERT_TRUE(back.stringToSlots(text));
    for (int n = 1; n <= 15; ++n) {
        EXPECT_EQ(back.slot(n).slotType, m.slot(n).slotType) << n;
        EXPECT_EQ(back.slot(n).size, m.slot(n).size) << n;
        EXPECT_EQ(back.slot(n).description, m.slot(n).description) << n;
        EXPECT_EQ(back.slot(n).field, m.slot(n).field) << n;
        EXPECT_EQ(back.slot(n).custTbl, m.slot(n).custTbl) << n;
        EXPECT_EQ(back.slot(n).print, m.slot(n).print) << n;
    }
    EXPECT_EQ(back.slotsToString(), text);
}

TEST(DescriptionSlots, ParsingRules) {
    DescriptionSlots m;
    m.loadDefault2();
    // Three slots: slots 4-15 are only marked not in use, their other fields stay.
    ASSERT_TRUE(m.stringToSlots(joined({"S:10:1:A", "I:0:0:Count", "X:7:1:Odd:F:True"})));
    EXPECT_EQ(m.slot(2).slotType, slot_type::Integer);
    EXPECT_EQ(m.slot(3).slotType, slot_type::Text); // an unknown letter keeps the kind
    EXPECT_EQ(m.slot(3).size, 7);
    EXPECT_TRUE(m.slot(3).custTbl);
    EXPECT_FALSE(m.slot(4).inUse());
    EXPECT_EQ(m.slot(4).description, "Suburb");
    EXPECT_EQ(m.getNumberBytes(), 10 + 4 + 7);

    // Size that is not a number is 0; print is a number above 0; a colon splits the title.
    ASSERT_TRUE(m.stringToSlot("S:abc:x:Site: North:Col:0", 1));
    EXPECT_EQ(m.slot(1).size, 0);
    EXPECT_FALSE(m.slot(1).print);
    EXPECT_EQ(m.slot(1).description, "Site");
    EXPECT_EQ(m.slot(1).field, " North");
    EXPECT_FALSE(m.slot(1).custTbl);
    ASSERT_TRUE(m.stringToSlot("S:12", 1)); // missing parts are empty
    EXPECT_EQ(m.slot(1).size, 12);
    EXPECT_EQ(m.slot(1).description, "");

    // An empty slot text clears the slot.
    ASSERT_TRUE(m.stringToSlot("", 2));
    EXPECT_FALSE(m.slot(2).inUse());
    EXPECT_EQ(m.slot(2).description, "");

    // An empty structure (a cancelled import box) only marks every slot not in use.
    m.loadDefault2();
    ASSERT_TRUE(m.stringToSlots(""));
    for (int n = 1; n <= 15; ++n)
        EXPECT_FALSE(m.slot(n).inUse());
    EXPECT_EQ(m.slot(1).description, "Company");
    EXPECT_EQ(m.getNumberBytes(), 0);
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
        const std::string before = m.slotsToString();
        std::string error;
        EXPECT_FALSE(m.stringToSlots(text, &error)) << text;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(m.slotsToString(), before);
    }
    // 40 colon-separated fields in one slot are fine: the extra parts are ignored.
    DescriptionSlots m;
    std::string manyParts = "S:8:1:T:F:1";
    for (int i = 0; i < 40; ++i)
        manyParts += ":x";
    EXPECT_TRUE(m.stringToSlots(manyParts));
    EXPECT_EQ(m.getNumberBytes(), 8);
}

TEST(DescriptionSlots, StoreAndProcessSlots) {
    DescriptionSlots m;
    ASSERT_TRUE(
        m.stringToSlots(joined({"S:6:1:Name", "I:0:1:Number", "D:0:1:When", "", "S:3:1:Tail"})));
    std::array<uint8_t, 64> buffer{};
    int pos = 0;
    EXPECT_TRUE(m.storeSlot(1, pos, "Abéd", buffer));
    EXPECT_TRUE(m.storeSlot(2, pos, "ignored", buffer));
    EXPECT_TRUE(m.storeSlot(3, pos, "", buffer));
    EXPECT_TRUE(m.storeSlot(4, pos, "unused", buffer));
    EXPECT_TRUE(m.storeSlot(5, pos, "xyz!", buffer)); // cut to 3
    EXPECT_EQ(pos, 6 + 4 + 4 + 3);
    const std::vector<uint8_t> expect = {'A', 'b', 0xC3, 0xA9, 'd', 0x01, 0,   0,  0,
                                         0,   0,   0,    0,    0,   'x',  'y', 'z'};
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 17), expect);

    buffer[6] = 0x80; // integer bytes, top bit cleared
    buffer[9] = 0x2A;
    pos = 0;
    // The text comes back as UTF-8; the 0x01 padding bytes vanish.
    EXPECT_EQ(m.processSlot(1, pos, buffer), "Abéd");
    EXPECT_EQ(m.slot(1).currentValue, "Abéd");
    EXPECT_EQ(m.processSlot(2, pos, buffer), "42");
    EXPECT_EQ(m.processSlot(3, pos, buffer), "Date");
    EXPECT_EQ(m.processSlot(4, pos, buffer), "");
    EXPECT_EQ(m.processSlot(5, pos, buffer), "xyz");
    EXPECT_EQ(pos, 17);
}

// Texts go in as UTF-8 cut on a character boundary and come back as they went in, without
// control characters; the single-byte texts of old read as Latin-1.
TEST(DescriptionSlots, TextSlotsKeepEveryCharacter) {
    DescriptionSlots m;
    ASSERT_TRUE(m.stringToSlots("S:12:1:Name"));
    struct Case {
        std::string stored;   // given to storeSlot; empty: `memory` is written as it is
        std::string memory;   // the slot's bytes
        std::string readBack; // processSlot's text
    };
    const Case cases[] = {
        {"Café Ærø", "Café Ærø\x01", "Café Ærø"},
        {"12345678901é", "12345678901\x01", "12345678901"}, // "é" would be cut in two: it goes
        {"ab€€€", "ab€€€\x01", "ab€€€"},
        {"Kühlraum\r\nX",
         "Kühlraum"
         "X\x01\x01",
         "KühlraumX"},
        {"\x1B[2Jx", "[2Jx\x01\x01\x01\x01\x01\x01\x01\x01", "[2Jx"},
        {"", "Caf\xE9 5\xB0\x01\x01\x01\x01\x01", "Café 5°"}, // written by older programs
        {"", "\x1B]0;x\x07\r\n\x9B\xFF\xFF\xFF", "]0;x"},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 12> slot{};
        int pos = 0;
        if (!c.stored.empty()) {
            EXPECT_TRUE(m.storeSlot(1, pos, c.stored, slot));
            EXPECT_EQ(std::string(slot.begin(), slot.end()), c.memory) << c.stored;
        } else {
            std::copy(c.memory.begin(), c.memory.end(), slot.begin());
        }
        pos = 0;
        EXPECT_EQ(m.processSlot(1, pos, slot), c.readBack) << c.memory;
    }
}

TEST(DescriptionSlots, NeverTouchesBytesOutsideTheBuffer) {
    DescriptionSlots m;
    ASSERT_TRUE(m.stringToSlots(joined({"S:200:1:A", "S:200:1:B", "S:100:1:C"})));
    EXPECT_EQ(m.getNumberBytes(), 500);
    EXPECT_EQ(m.getNumberPages(), 14); // user memory pages 0-13 only
    std::array<uint8_t, 449> memory{};
    memory[448] = 0x1A; // the offset block beyond the descriptions
    std::span<uint8_t> descriptions(memory.data(), DescriptionSlots::UserMemoryLimit);
    int pos = 0;
    EXPECT_TRUE(m.storeSlot(1, pos, "a", descriptions));
    EXPECT_TRUE(m.storeSlot(2, pos, "b", descriptions));
    EXPECT_FALSE(m.storeSlot(3, pos, std::string(100, 'c'), descriptions));
    EXPECT_EQ(pos, 500);
    EXPECT_EQ(memory[447], 'c');
    EXPECT_EQ(memory[448], 0x1A);
    pos = 400;
    EXPECT_EQ(m.processSlot(3, pos, descriptions), std::string(48, 'c'));
}

} // namespace
} // namespace fw
