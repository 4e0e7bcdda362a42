#pragma once
// The link to a 1-Wire bus: the few primitive operations every port driver (the
// simulated network, the DS2480B serial adapter, the DS2490 USB adapter) provides.
// The 1-Wire layer (TMEX-like calls) is written only against this interface.
//
// Every operation reports failure through its result; none throws on a bus fault.

#include <array>
#include <cstdint>
#include <span>

namespace fw::onewire {

enum class Speed { Standard, Overdrive };

enum class ResetResult {
    Presence,   // at least one device answered
    NoPresence, // the bus is empty
    Short,      // bus shorted
    Failed,     // the adapter did not answer
};

// Result of one search step (two read slots and one write slot).
struct TripletResult {
    bool ok = false;        // false: the adapter failed
    bool idBit = false;     // first read slot
    bool cmpBit = false;    // second read slot (complement)
    bool direction = false; // the bit written (chosen branch)
};

// What one whole Search ROM pass came to.
enum class PassResult : int8_t {
    Found,         // a device answered every step
    NoDevice,      // no presence, nobody answered the search, or a shorted bus
    AdapterFailed, // the adapter did not answer
};

// Result of one whole Search ROM pass.
struct SearchPass {
    PassResult result = PassResult::AdapterFailed;
    std::array<uint8_t, 8> rom{};       // the device found (Found)
    std::array<uint8_t, 8> zeroTaken{}; // the conflict positions where 0 was taken (Found)
};

class Link {
public:
    virtual ~Link() = default;

    virtual ResetResult reset() = 0;

    // One time slot: writes `bit` (a 1 is a read slot) and returns the bit sampled, or -1.
    virtual int touchBit(bool bit) = 0;

    // Eight time slots, least significant bit first; returns the byte read back, or -1.
    virtual int touchByte(uint8_t byte);

    // Exchanges data in place (each byte sent is replaced by the byte read back).
    // Returns the number of bytes exchanged (less than data.size() on a failure).
    virtual int block(std::span<uint8_t> data);

    // Search step: reads the id bit and its complement, then writes the direction
    // (the id bit when they differ, `preferred` when both are 0).
    virtual TripletResult triplet(bool preferred);

    // A whole Search ROM pass: a reset at the link's speed, the command 0xF0 and 64 search
    // steps, taking the bit of `path` wherever devices differ. Adapters with a search command
    // of their own do it in one go; by default it is 64 triplets.
    virtual SearchPass searchPass(std::span<const uint8_t, 8> path);
    // True when searchPass is one command of the adapter's rather than the 64 triplets.
    virtual bool searchesByItself() const { return false; }

    // True when the adapter stopped answering (a request timed out, or it is gone): asking it
    // again only waits again. A link that cannot tell says false.
    virtual bool stoppedAnswering() const { return false; }

    virtual bool setSpeed(Speed speed) = 0;
    virtual Speed speed() const = 0;

    // Write-1 time slots at standard speed the adapter put on the bus by itself since it was
    // opened, beyond the operations asked of it here (a set-up that checks the bus with a
    // single bit).
    virtual long slotsOfItsOwn() const { return 0; }

protected:
    // The rest of a triplet once its two read slots gave `id` and `cmp` (-1: failed): the
    // direction chosen, and written unless no device took part.
    TripletResult completeTriplet(int id, int cmp, bool preferred);
};

} // namespace fw::onewire
