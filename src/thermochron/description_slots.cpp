#include "thermochron/description_slots.h"

#include "core/display_text.h"
#include "core/translate.h"

#include <stdexcept>
#include <vector>

namespace fw {

namespace {

constexpr char kindLetter(int kind) {
    switch (kind) {
    case slot_type::Text:
        return 'S';
    case slot_type::Date:
        return 'D';
    case slot_type::Integer:
        return 'I';
    case slot_type::List:
        return 'L';
    default:
        return '\0';
    }
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number a text starts with: its leading digits. nullopt-like: returns -1 when the
// digits exceed `limit` (a bad number); 0 when the text does not start with a digit.
long long leadingNumber(std::string_view text, long long limit) {
    long long value = 0;
    for (char c : text) {
        if (!isDigit(c)) break;
        value = value * 10 + (c - '0');
        if (value > limit) return -1;
    }
    return value;
}

bool leadingNumberNonZero(std::string_view text) {
    for (char c : text) {
        if (!isDigit(c)) return false;
        if (c != '0') return true;
    }
    return false;
}

// A customer-table flag: true for a non-zero number (with an optional sign) or "True".
bool parseFlag(std::string_view text) {
    if (text.size() == 4) {
        static constexpr std::string_view t = "true";
        bool same = true;
        for (std::size_t i = 0; i < 4; ++i)
            same = same && ((text[i] | 0x20) == t[i]);
        if (same) return true;
    }
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
        digits.remove_prefix(1);
    if (digits.empty()) return false;
    bool nonZero = false;
    for (char c : digits) {
        if (!isDigit(c)) return false;
        nonZero = nonZero || c != '0';
    }
    return nonZero;
}

std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

} // namespace

int DescriptionSlot::byteCount() const {
    switch (slotType) {
    case slot_type::Text:
        return size > 0 ? size : 0;
    case slot_type::Date:
    case slot_type::Integer:
    case slot_type::List:
        return 4;
    default:
        return 0;
    }
}

const std::string& DescriptionSlots::default2Structure() {
    static const std::string text = [] {
        const char* slots[] = {"S:32:1:Company:Company_Name:1",
                               "S:30:1:Address1:Address1:-1",
                               "S:22:1:Address2:Address2:-1",
                               "S:15:1:Suburb:Suburb:-1",
                               "S:4:1:Postcode:Postcode:-1",
                               "S:15:1:Phone:Phone:-1",
                               "S:15:1:Fax:Fax:-1",
                               "S:20:1:Fridge Type:User_1:0",
                               "S:10:1:ID:ID:-1"};
        std::string s;
        for (const char* slot : slots) {
            s += slot;
            s += Separator;
        }
        s += std::string(5, Separator); // six empty slots after the ninth
        return s;
    }();
    return text;
}

DescriptionSlots::DescriptionSlots() {
    stringToSlots(DefaultStructure);
}

DescriptionSlot& DescriptionSlots::slot(int n) {
    if (n < 1 || n > SlotCount) throw std::out_of_range("description slot number");
    return slots_[static_cast<std::size_t>(n - 1)];
}

const DescriptionSlot& DescriptionSlots::slot(int n) const {
    if (n < 1 || n > SlotCount) throw std::out_of_range("description slot number");
    return slots_[static_cast<std::size_t>(n - 1)];
}

int DescriptionSlots::getNumberBytes() const {
    int total = 0;
    for (const auto& s : slots_)
        total += s.byteCount();
    return total;
}

int DescriptionSlots::getNumberPages() const {
    const int pages = (getNumberBytes() + 31) / 32;
    return pages > UserMemoryLimit / 32 ? UserMemoryLimit / 32 : pages;
}

int DescriptionSlots::slotAddress(int n) const {
    int address = 0;
    for (int i = 1; i < n && i <= SlotCount; ++i)
        address += slot(i).byteCount();
    return address;
}

bool DescriptionSlots::storeSlot(int number, int& position, std::string_view storeThis,
                                 std::span<uint8_t> ba) const {
    if (number < 1 || number > SlotCount) return false;
    const DescriptionSlot& s = slot(number);
    const int count = s.byteCount();
    if (count == 0) return true;
    bool fitted = true;
    const std::string text = s.slotType == slot_type::Text ? displayText(storeThis) : std::string();
    const std::string_view bytes = utf8Prefix(text, static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        const long long at = static_cast<long long>(position) + k;
        if (at < 0 || at >= static_cast<long long>(ba.size())) {
            fitted = false;
            continue;
        }
        uint8_t value = 0;
        if (s.slotType == slot_type::Text)
            value =
                static_cast<std::size_t>(k) < bytes.size() ? static_cast<uint8_t>(bytes[k]) : 0x01;
        ba[static_cast<std::size_t>(at)] = value;
    }
    position += count;
    return fitted;
}

std::string DescriptionSlots::processSlot(int number, int& position, std::span<const uint8_t> ba) {
    if (number < 1 || number > SlotCount) return {};
    DescriptionSlot& s = slot(number);
    const int count = s.byteCount();
    auto byteAt = [&](int k) -> int {
        const long long at = static_cast<long long>(position) + k;
        if (at < 0 || at >= static_cast<long long>(ba.size())) return -1;
        return ba[static_cast<std::size_t>(at)];
    };
    std::string value;
    switch (s.slotType) {
    case slot_type::Text: {
        std::string bytes;
        for (int k = 0; k < count; ++k)
            if (const int b = byteAt(k); b >= 0) bytes += static_cast<char>(b);
        value = displayText(bytes);
        s.currentValue = value;
        break;
    }
    case slot_type::Date:
        value = "Date";
        break;
    case slot_type::Integer:
    case slot_type::List: {
        uint32_t number = 0;
        for (int k = 0; k < 4; ++k) {
            const int b = byteAt(k);
            number = (number << 8) | static_cast<uint32_t>(b < 0 ? 0 : b);
        }
        value = std::to_string(number & 0x7FFFFFFFu);
        break;
    }
    default:
        return {};
    }
    position += count;
    return value;
}

void DescriptionSlots::processAll(std::span<const uint8_t> userMemory) {
    if (userMemory.size() > static_cast<std::size_t>(UserMemoryLimit))
        userMemory = userMemory.first(UserMemoryLimit);
    int position = 0;
    for (int n = 1; n <= SlotCount; ++n)
        processSlot(n, position, userMemory);
}

std::string DescriptionSlots::slotToString(int number) const {
    if (number < 1 || number > SlotCount) return {};
    const DescriptionSlot& s = slot(number);
    if (!s.inUse()) return {};
    std::string text;
    text += kindLetter(s.slotType);
    text += ':';
    text += std::to_string(s.size);
    text += s.print ? ":1:" : ":0:";
    text += s.description;
    text += ':';
    text += s.field;
    text += s.custTbl ? ":1" : ":0";
    return text;
}

std::string DescriptionSlots::slotsToString() const {
    std::string text;
    for (int n = 1; n <= SlotCount; ++n) {
        if (n > 1) text += Separator;
        text += slotToString(n);
    }
    return text;
}

namespace {

// Parses one slot into `out` (starting from the slot's present value). False on a bad size.
bool parseSlot(std::string_view text, DescriptionSlot& out, std::string* error) {
    if (text.empty()) {
        out = DescriptionSlot{};
        return true;
    }
    DescriptionSlot s = out;
    switch (text.front()) {
    case 'S':
        s.slotType = slot_type::Text;
        break;
    case 'D':
        s.slotType = slot_type::Date;
        break;
    case 'I':
        s.slotType = slot_type::Integer;
        break;
    case 'L':
        s.slotType = slot_type::List;
        break;
    default:
        break; // any other letter keeps the kind
    }
    std::string_view rest = text.size() > 2 ? text.substr(2) : std::string_view{};
    std::vector<std::string_view> parts = split(rest, ':');
    auto part = [&](std::size_t i) { return i < parts.size() ? parts[i] : std::string_view{}; };
    const long long size = leadingNumber(part(0), DescriptionSlots::MaxStructureBytes);
    if (size < 0) {
        if (error)
            *error =
                translate("A description slot is larger than the user memory.", "RSSlotTooLarge");
        return false;
    }
    s.size = static_cast<int32_t>(size);
    s.print = leadingNumberNonZero(part(1));
    s.description = std::string(part(2));
    s.field = std::string(part(3));
    s.custTbl = parseFlag(part(4));
    out = std::move(s);
    return true;
}

} // namespace

bool DescriptionSlots::stringToSlot(std::string_view theString, int number, std::string* error) {
    if (number < 1 || number > SlotCount) return false;
    return parseSlot(theString, slot(number), error);
}

bool DescriptionSlots::stringToSlots(std::string_view theString, std::string* error) {
    std::vector<std::string_view> parts;
    if (!theString.empty()) parts = split(theString, Separator);
    if (parts.size() > static_cast<std::size_t>(SlotCount)) {
        if (error)
            *error = translate("The memory structure has more than 15 description slots.",
                               "RSTooManySlots");
        return false;
    }
    std::array<DescriptionSlot, SlotCount> parsed = slots_;
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (!parseSlot(parts[i], parsed[i], error)) return false;
    for (std::size_t i = parts.size(); i < parsed.size(); ++i)
        parsed[i].slotType = slot_type::NotUsed;
    slots_ = std::move(parsed);
    return true;
}

} // namespace fw
