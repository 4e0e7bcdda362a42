#pragma once
// Description slots: the memory structure that divides the first pages of a logger's user
// memory into up to 15 named description fields (company, address, fridge type, an ID...).
//
// The structure is kept in the settings as one string: the 15 slots joined by the character
// 0x1C, each slot "letter:size:print:description:field:customer-table" (an empty text for a
// slot not in use). Structure strings come from settings files and the "Load from string"
// box, so they are untrusted: stringToSlots refuses a bad string and leaves the slots as
// they were.
//
// Slots lie one after another from address 0 of user memory in slot order. Bytes 448 and
// beyond (user memory page 14 onwards) hold the offset block / calibration table and are
// never part of a description: callers pass buffers of at most UserMemoryLimit bytes, and
// storeSlot/processSlot never touch a byte outside the buffer they are given.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace fw {

// Slot kinds (`slotType`).
namespace slot_type {
inline constexpr int NotUsed = -1;
inline constexpr int Text = 0;    // letter S
inline constexpr int Date = 1;    // letter D
inline constexpr int Integer = 2; // letter I
inline constexpr int List = 3;    // letter L
} // namespace slot_type

struct DescriptionSlot {
    int32_t slotType = slot_type::NotUsed;
    int32_t size = 0;         // text length in bytes (text slots)
    std::string description;  // title shown beside the edit box and in the details
    bool print = false;       // the slot is printed
    std::string field;        // database column name; "ID" marks the customer key
    bool custTbl = false;     // the column belongs to the customer table
    std::string currentValue; // the value last decoded from a logger

    bool inUse() const { return slotType >= slot_type::Text && slotType <= slot_type::List; }
    // Bytes the slot takes in user memory: Size for text, 4 for the other kinds, 0 unused.
    int byteCount() const;
};

class DescriptionSlots {
public:
    static constexpr int SlotCount = 15;
    static constexpr char Separator = '\x1C';
    // User memory available to descriptions: pages 0-13. Page 14 holds the offset block.
    static constexpr int UserMemoryLimit = 448;
    // The largest structure the memory usage window stores (its "Save" check).
    static constexpr int MaxStructureBytes = 516;

    // The default of the settings entry settings::display::MemoryStructure: one 48-byte text
    // slot.
    static constexpr std::string_view DefaultStructure = "S:48:1:Description";
    // The "Default 2" structure: nine text slots, 163 bytes.
    static const std::string& default2Structure();

    // A new object holds the default structure.
    DescriptionSlots();

    int numberSlots() const { return SlotCount; }
    // Slots are numbered 1 to 15; slot(n) with n outside 1..15 is an error (std::out_of_range).
    DescriptionSlot& slot(int n);
    const DescriptionSlot& slot(int n) const;

    // Total bytes of the slots in use (each slot's size is at most MaxStructureBytes, so this
    // never overflows).
    int getNumberBytes() const;
    // (bytes + 31) div 32, at most 14: the user memory pages 0-13 the structure covers.
    int getNumberPages() const;
    // Address of the first byte of a slot (sum of the sizes of the slots before it).
    int slotAddress(int n) const;

    // Appends one slot's value to `ba` at `position` and advances `position` by the slot's
    // byte count. Text slots: the text as UTF-8 without control characters (displayText), cut
    // to at most Size bytes on a character boundary, then 0x01 up to Size. Other kinds: 4 zero
    // bytes. Bytes that would fall outside `ba` are not written (Position still advances).
    // Returns false when some byte did not fit.
    bool storeSlot(int number, int& position, std::string_view storeThis,
                   std::span<uint8_t> ba) const;

    // Decodes one slot from `ba` at `position` and advances `position`. Text slots give their
    // bytes as displayText makes them (UTF-8, or the single-byte texts of old; the 0x01
    // padding, zeros and control bytes vanish), and the text also becomes the slot's
    // currentValue; date slots give "Date"; integer and list slots the
    // 4 bytes as a big-endian number with the top bit cleared. A slot not in use gives an
    // empty text and takes no bytes. Bytes beyond the end of `ba` count as absent.
    std::string processSlot(int number, int& position, std::span<const uint8_t> ba);

    // Decodes every slot from user memory (bytes 0..447 at most) into currentValue.
    void processAll(std::span<const uint8_t> userMemory);

    // String forms. slotToString of a slot not in use is an empty text.
    std::string slotToString(int number) const;
    std::string slotsToString() const;

    // Parses one slot. An empty text marks the slot not in use and clears it. Returns false
    // (slot unchanged, `error` set) when the size is not a number of at most
    // MaxStructureBytes.
    bool stringToSlot(std::string_view theString, int number, std::string* error = nullptr);
    // Parses a whole structure: slots 1, 2, ... in order, every slot after the last given one
    // only marked not in use (its other fields stay). An empty string gives no slot at all.
    // Returns false with all slots unchanged and `error` set (a translated message) for more
    // than 15 slots or a bad size.
    bool stringToSlots(std::string_view theString, std::string* error = nullptr);

    void loadDefault2() { stringToSlots(default2Structure()); }

private:
    std::array<DescriptionSlot, SlotCount> slots_;
};

} // namespace fw
