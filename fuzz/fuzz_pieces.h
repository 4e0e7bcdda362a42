#pragma once
// The fuzz targets' inputs split into texts: pieces separated by 0x00, exactly `count` of them
// (missing ones empty; from the last one on, 0x00 is a byte of the text).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fw::fuzz {

inline std::vector<std::string> pieces(const uint8_t* data, std::size_t size, std::size_t count) {
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && out.size() < count)
            out.emplace_back();
        else
            out.back() += static_cast<char>(data[i]);
    }
    out.resize(count);
    return out;
}

} // namespace fw::fuzz
