// Text read from a logger's memory: any bytes. What is shown is UTF-8 without control
// characters, showing it again changes nothing, and a description stored in a slot reads back
// as it was stored, cut on a character boundary.
//
// Input: byte 0 the slot's size (1..64), the rest the text.

#include "core/display_text.h"
#include "thermochron/description_slots.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int slotSize = 1 + data[0] % 64;
    const std::span<const uint8_t> bytes(data + 1, size - 1);

    const std::string shown = fw::displayText(bytes);
    if (fw::displayText(shown) != shown) __builtin_trap();
    for (const char c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) __builtin_trap();
    const std::string start = fw::displayTextStart(bytes);
    if (fw::displayText(start) != start) __builtin_trap();
    const std::string_view prefix = fw::utf8Prefix(shown, std::size_t(slotSize));
    if (fw::displayText(prefix) != prefix) __builtin_trap();

    fw::DescriptionSlots slots;
    if (!slots.stringToSlots("S:" + std::to_string(slotSize) + ":1:Name")) __builtin_trap();
    std::vector<uint8_t> memory(std::size_t(slotSize), 0);
    int position = 0;
    const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    slots.storeSlot(1, position, text, memory);
    position = 0;
    if (slots.processSlot(1, position, memory) != prefix) __builtin_trap();
    return 0;
}
