#pragma once
// Builds results files for tests: pick one of the five layouts, set the registration number,
// put device memory at its device addresses, set decoded fields by name through the record,
// then take the bytes or write a file.
//
//   auto file = ResultsFileBuilder::forModel(model::DS1923)
//                   .registration("670000000123AB41")
//                   .device(0x0226, {0x20})
//                   .log({0x10, 0x20, 0x30})
//                   .writeIn(tmp, "x.sav");
//   builder.big().missionCount = 3;   // any field of the record, by its name
//
// Device addresses map into the record the way a download stores them:
//   family 0x21 images (state, state-old): 0x0000-0x01FF user memory (ramPages),
//     0x0220-0x027F alarm stamps, 0x0800-0x087F histogram, 0x1000-0x17FF log. The register
//     page 0x0200-0x021F is not kept in these images (only its decoded fields are).
//   family 0x41 image (state-big): 0x0000-0x027F (ramPages: user memory, both register
//     pages, calibration), 0x1000-0x2FFF log.
//   collector records: every address the collector keeps (the same ranges, register page
//     included), placed in Results.
// An address the layout does not keep throws std::out_of_range.

#include "support/temp_dir.h"
#include "thermochron/memory_image.h"
#include "thermochron/results_file.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw::test {

// Registration bytes (family code first) with byte 7 set to the 1-Wire CRC-8 of bytes 0..6.
std::array<uint8_t, 8> withValidCrc(std::array<uint8_t, 8> bytes);
// Family code + six serial bytes (least significant first, as on the wire) + valid CRC.
std::array<uint8_t, 8> registrationBytes(uint8_t family, std::array<uint8_t, 6> serial);
// The 16-digit text (CRC first, family last) of registrationBytes().
std::string registrationTextOf(std::span<const uint8_t, 8> familyFirst);

class ResultsFileBuilder {
public:
    explicit ResultsFileBuilder(ResultsLayout layout);

    // A builder whose registration number (and, for family 0x41, configuration byte 0x0226)
    // identifies the given model code. The layout defaults to the family's own image.
    static ResultsFileBuilder forModel(int modelCode);
    static ResultsFileBuilder forModel(int modelCode, ResultsLayout layout);

    ResultsLayout layout() const { return layout_; }
    int family() const { return layoutFamily(layout_); }
    std::size_t size() const { return layoutSize(layout_); }

    // The records, to set any field by name. Each throws std::logic_error when the layout
    // is not that record's (state() serves both state and state-old).
    Ds1921State& state();
    Ds1922State& big();
    HarvexMission& harvex();
    HarvexMissionBig& harvexBig();
    const Ds1921State& state() const;
    const Ds1922State& big() const;
    const HarvexMission& harvex() const;
    const HarvexMissionBig& harvexBig() const;

    // Registration number. A text is taken as it stands (16 hex digits, CRC first); bytes are
    // family first, and get a valid CRC unless keepCrc is set.
    ResultsFileBuilder& registration(std::string_view text);
    ResultsFileBuilder& registration(std::array<uint8_t, 8> familyFirst, bool keepCrc = false);
    ResultsFileBuilder& serial(std::array<uint8_t, 6> serialBytes); // family kept, CRC made valid
    std::array<uint8_t, 8> registrationBytes() const;
    std::string registrationText() const;

    // Makes the registration (family 0x21) or the configuration byte (family 0x41) say
    // this model code. Codes of the other family throw std::invalid_argument.
    ResultsFileBuilder& model(int modelCode);

    // Device memory.
    ResultsFileBuilder& device(uint16_t address, std::span<const uint8_t> bytes);
    ResultsFileBuilder& device(uint16_t address, std::initializer_list<uint8_t> bytes);
    uint8_t deviceByte(uint16_t address) const;
    std::vector<uint8_t> deviceBytes(uint16_t address, std::size_t count) const;
    // The log from its first byte (device 0x1000 on).
    ResultsFileBuilder& log(std::span<const uint8_t> bytes);
    ResultsFileBuilder& log(std::initializer_list<uint8_t> bytes);
    // Family 0x21: histogram bin counts (bin 0 first).
    ResultsFileBuilder& histogram(std::span<const uint16_t> bins);
    // A page of user memory (0-15), 32 bytes or fewer from its start.
    ResultsFileBuilder& userPage(int page, std::span<const uint8_t> bytes);
    ResultsFileBuilder& userPage(int page, std::string_view text);

    // The file content: exactly size() bytes in the chosen layout.
    std::vector<uint8_t> bytes() const;
    // Writes the file (creating or replacing it) and returns its path.
    std::filesystem::path writeTo(const std::filesystem::path& file) const;
    std::filesystem::path writeIn(const TempDir& dir, std::string_view name) const;

    // The images as loading this file gives them (through ResultsFile::loadBytes, with the
    // register decoding the program runs after moving a collector record). Throws when the
    // file is refused; `checked` false loads it even with values no logger gives.
    ThermochronImages load(bool checked = true) const;

private:
    // Where a device byte lives in the record: a byte, or one half of a histogram bin.
    struct Slot {
        uint8_t* byte = nullptr;
        uint16_t* bin = nullptr;
        bool high = false;
    };
    Slot slot(uint16_t address);

    ResultsLayout layout_;
    Ds1921State state_;
    Ds1922State big_;
    HarvexMission harvex_;
    HarvexMissionBig harvexBig_;
};

} // namespace fw::test
