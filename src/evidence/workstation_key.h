#pragma once
// The workstation's own Ed25519 key, which seals the results files downloaded here, and the
// public keys of other workstations whose seals this one trusts.
//
// In the key folder (the user's data folder's keys/): workstation.key (the private half,
// readable by its user only), workstation.pub, and trusted/*.pub. A public key file is one
// line: "frostwick-ed25519 <64 hexadecimal digits> <host>".

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw::evidence {

class WorkstationKey {
public:
    // The key kept in `folder`, made on first use. Nullopt (with `error` set) when it can be
    // neither read nor made, or when the private half is readable by others.
    static std::optional<WorkstationKey> loadOrCreate(const std::filesystem::path& folder,
                                                      std::string* error);

    const std::string& publicKeyHex() const { return publicHex_; }
    // The detached signature of `message`, as 128 hexadecimal digits.
    std::string sign(std::string_view message) const;

private:
    std::array<uint8_t, 64> secret_{};
    std::string publicHex_;
};

// True when `signatureHex` is a good signature of `message` by `publicKeyHex`.
bool verifySignature(std::string_view publicKeyHex, std::string_view message,
                     std::string_view signatureHex);

// The public key file's line for `publicKeyHex`.
std::string publicKeyLine(std::string_view publicKeyHex, std::string_view host);
// The key of a public key file's text; nullopt when it is not one.
std::optional<std::string> parsePublicKeyLine(std::string_view text);

// Copies a public key file into the trusted keys after checking its form; false (with `error`
// set) when it is not a public key file or cannot be stored.
bool trustPublicKey(const std::filesystem::path& folder, const std::filesystem::path& file,
                    std::string* error);
// The other workstations' keys trusted here (trusted/); this one's own comes from its key.
std::vector<std::string> trustedKeys(const std::filesystem::path& folder);

// The user's key folder: `dataFolder`/keys.
std::filesystem::path keyFolder(const std::filesystem::path& dataFolder);

} // namespace fw::evidence
