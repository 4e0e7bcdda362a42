/*
 * Loads or makes this workstation's Ed25519 key in a key folder, signs and verifies detached
 * signatures, and reads and writes the one-line public key files through which other workstations
 * are trusted. The private key is kept as hex in workstation.key. A missing key is made and linked
 * into place so that programs making it at once end with the same key, and workstation.pub is
 * written beside it only when absent. Trusted keys are copies of public key files in trusted/,
 * named by their key and listed by trustedKeys.
 */
#include "workstation_key.h"

#include "bytes_text.h"
#include "core/atomic_file.h"
#include "sodium_start.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fw::evidence {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view KeyTag = "frostwick-ed25519";

// Drops trailing newlines, carriage returns and blanks, so a key file ending in CR LF still
// decodes.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Writes a new private key to `file` unless one is there: the key goes to a file of its own
// (readable by its user only), which is then linked to the name, so that two programs making
// the first key at once keep one of them, never half of one. False with errno EEXIST when
// the file was there first.
bool storeNewKey(const fs::path& file, const std::string& hex, std::string* why) {
    // The process id keeps the temporary name apart between processes running at once.
    fs::path fresh = file;
    fresh += ".new.";
    fresh += std::to_string(::getpid());
    // O_EXCL fails when the temporary name already exists, and mode 0600 leaves the key to its
    // user alone.
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    const std::string text = hex + "\n";
    const bool written =
        ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // link, unlike rename, fails with EEXIST instead of replacing a key already at the name.
    const bool linked = written && ::link(fresh.c_str(), file.c_str()) == 0;
    // unlink may change errno, and the caller reads it to tell a lost race from other failures.
    const int saved = errno;
    ::unlink(fresh.c_str());
    errno = saved;
    if (!linked) *why = written ? std::strerror(saved) : "the key could not be written";
    return linked;
}

} // namespace

fs::path keyFolder(const fs::path& dataFolder) {
    return dataFolder / "keys";
}

std::optional<WorkstationKey> WorkstationKey::loadOrCreate(const fs::path& folder,
                                                           std::string* error) {
    startSodium();
    const fs::path secretFile = folder / "workstation.key";
    WorkstationKey key;
    std::array<uint8_t, 32> publicKey{};
    if (const auto text = readSmallFile(secretFile)) {
        struct stat st {};
        // Any group or other permission bit refuses the key rather than using it.
        if (::stat(secretFile.c_str(), &st) == 0 && (st.st_mode & 077)) {
            if (error) *error = secretFile.string() + " may be read by others: chmod 600 it";
            return std::nullopt;
        }
        if (!fromHex(trimmed(*text), key.secret_)) {
            if (error) *error = secretFile.string() + " is not a workstation key";
            return std::nullopt;
        }
        // The public half is derived from the stored secret, so the public key never depends on
        // workstation.pub.
        crypto_sign_ed25519_sk_to_pk(publicKey.data(), key.secret_.data());
    } else {
        std::error_code ec;
        fs::create_directories(folder, ec);
        // Owner-only access for the folder; failures here are ignored and show up when storing
        // fails.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
        crypto_sign_keypair(publicKey.data(), key.secret_.data());
        std::string why;
        if (!storeNewKey(secretFile, toHex(key.secret_), &why)) {
            // Calls itself again, which now takes the read branch and loads the key on disk.
            if (errno == EEXIST) return loadOrCreate(folder, error); // another made it first
            if (error) *error = secretFile.string() + ": " + why;
            return std::nullopt;
        }
    }
    key.publicHex_ = toHex(publicKey);
    const fs::path publicFile = folder / "workstation.pub";
    // An existing workstation.pub is left as it is; a new one names this host.
    if (!fs::exists(publicFile)) {
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        writeFileAtomically(publicFile, publicKeyLine(key.publicHex_, host));
    }
    return key;
}

std::string WorkstationKey::sign(std::string_view message) const {
    std::array<uint8_t, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr,
                         reinterpret_cast<const uint8_t*>(message.data()), message.size(),
                         secret_.data());
    return toHex(signature);
}

// Hex that does not decode into 32 key bytes or a 64-byte signature gives false before anything is
// verified.
bool verifySignature(std::string_view publicKeyHex, std::string_view message,
                     std::string_view signatureHex) {
    startSodium();
    std::array<uint8_t, 32> publicKey{};
    std::array<uint8_t, crypto_sign_BYTES> signature{};
    if (!fromHex(publicKeyHex, publicKey) || !fromHex(signatureHex, signature)) return false;
    return crypto_sign_verify_detached(signature.data(),
                                       reinterpret_cast<const uint8_t*>(message.data()),
                                       message.size(), publicKey.data()) == 0;
}

std::string publicKeyLine(std::string_view publicKeyHex, std::string_view host) {
    std::string line(KeyTag);
    line += ' ';
    line += publicKeyHex;
    line += ' ';
    // Bytes up to the blank, and DEL, become '_', so the host stays one word: "lab pc" gives
    // "lab_pc".
    for (char c : host)
        line += (static_cast<unsigned char>(c) < 0x21 || c == 0x7F) ? '_' : c;
    line += '\n';
    return line;
}

std::optional<std::string> parsePublicKeyLine(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::string tag, hex;
    // Only the first two blank-separated words count; the host and anything after it are ignored.
    if (!(in >> tag >> hex) || tag != KeyTag) return std::nullopt;
    std::array<uint8_t, 32> bytes{};
    // The hex must decode into 32 bytes, and the hex text itself is what is returned.
    if (!fromHex(hex, bytes)) return std::nullopt;
    return hex;
}

bool trustPublicKey(const fs::path& folder, const fs::path& file, std::string* error) {
    const auto text = readSmallFile(file);
    // A file over 4096 bytes is refused as unreadable before its form is checked.
    if (!text || text->size() > 4096) {
        if (error) *error = file.string() + ": cannot be read as a public key file";
        return false;
    }
    const auto hex = parsePublicKeyLine(*text);
    if (!hex) {
        if (error) *error = file.string() + ": not a public key file";
        return false;
    }
    std::error_code ec;
    fs::create_directories(folder / "trusted", ec);
    // Named by the key itself: trusting the same key twice keeps one file.
    return writeFileAtomically(folder / "trusted" / (hex->substr(0, 16) + ".pub"), *text, error);
}

// A missing trusted/ folder gives an empty list; unreadable or malformed .pub files are skipped.
std::vector<std::string> trustedKeys(const fs::path& folder) {
    std::vector<std::string> keys;
    std::error_code ec;
    const auto add = [&](const fs::path& file) {
        if (const auto text = readSmallFile(file))
            if (const auto hex = parsePublicKeyLine(*text)) keys.push_back(*hex);
    };
    for (const auto& entry : fs::directory_iterator(folder / "trusted", ec))
        if (entry.path().extension() == ".pub") add(entry.path());
    return keys;
}

} // namespace fw::evidence
