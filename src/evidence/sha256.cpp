/*
 * Computes SHA-256 with libsodium and returns it as hex through toHex. The input can be a byte
 * span, text, or a file streamed in 64 KiB blocks. Each entry point starts the library before
 * hashing.
 */
#include "sha256.h"

#include "bytes_text.h"
#include "sodium_start.h"

#include <sodium.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace fw::evidence {

std::string sha256Hex(std::span<const uint8_t> bytes) {
    startSodium();
    std::array<uint8_t, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
    return toHex(digest);
}

std::string sha256Hex(std::string_view text) {
    return sha256Hex(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::optional<std::string> sha256OfFile(const std::filesystem::path& file, std::string* error) {
    startSodium();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = std::strerror(errno);
        return std::nullopt;
    }
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::array<char, 1 << 16> buffer{};
    // The last read may stop short and set failbit, but gcount still counts what it got, so those
    // bytes are hashed before the loop ends.
    while (in) {
        in.read(buffer.data(), buffer.size());
        crypto_hash_sha256_update(&state, reinterpret_cast<const uint8_t*>(buffer.data()),
                                  static_cast<unsigned long long>(in.gcount()));
    }
    // Only badbit means a read error; eof and failbit after the short final block are the normal
    // end of the file.
    if (in.bad()) {
        if (error) *error = "the file could not be read to its end";
        return std::nullopt;
    }
    std::array<uint8_t, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256_final(&state, digest.data());
    return toHex(digest);
}

} // namespace fw::evidence
