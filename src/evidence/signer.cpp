/*
 * Manages personal signing keys, one JSON file per signer in the key folder's "signers" directory,
 * and signs and checks a file's hash with them. addSigner makes a crypto_sign key pair and stores
 * the secret key in a secretbox whose key Argon2id derives from the passphrase. signFile derives
 * that key again, opens the box, signs personSignedText and wipes the secrets. Revocation stamps a
 * time into the signer file, and signatureValid compares each signature's time with it.
 */
#include "signer.h"

#include "bytes_text.h"
#include "core/atomic_file.h"
#include "sodium_start.h"
#include "workstation.h"
#include "workstation_key.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace fw::evidence {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Names become file names: no path separators, no leading dot or blank, at most 64 characters.
// "a/b" and ".x" are refused.
bool plainName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name.front() == ' ' || name.front() == '.')
        return false;
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == ' ')) return false;
    return true;
}

fs::path signerFile(const fs::path& keyFolder, const std::string& name) {
    return keyFolder / "signers" / (name + ".signer");
}

// "TEXT NAME MORE": built by appending (GCC 12 warns falsely on "literal" + string).
std::string sentence(std::string_view text, const std::string& name, std::string_view more = {}) {
    std::string out(text);
    out += name;
    out += more;
    return out;
}

// Bad names are refused before the disk is touched. Only public_key and sealed_key are required
// here; signFile checks the salt and nonce itself.
std::optional<json> readSigner(const fs::path& keyFolder, const std::string& name) {
    if (!plainName(name)) return std::nullopt;
    const auto text = readSmallFile(signerFile(keyFolder, name));
    if (!text) return std::nullopt;
    json j = json::parse(*text, nullptr, false);
    if (!j.is_object() || !j.contains("public_key") || !j.contains("sealed_key"))
        return std::nullopt;
    return j;
}

// The secretbox key of a passphrase and salt.
bool passphraseKey(const std::string& passphrase, const std::vector<uint8_t>& salt,
                   std::array<uint8_t, crypto_secretbox_KEYBYTES>& key) {
    // A salt of the wrong length is refused before crypto_pwhash runs. A nonzero return from it,
    // for example when memory is short, means failure.
    return salt.size() == crypto_pwhash_SALTBYTES &&
           crypto_pwhash(key.data(), key.size(), passphrase.data(), passphrase.size(), salt.data(),
                         crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                         crypto_pwhash_ALG_ARGON2ID13) == 0;
}

} // namespace

bool isSignatureMeaning(std::string_view meaning) {
    return meaning == "reviewed" || meaning == "approved" || meaning == "responsible";
}

bool addSigner(const fs::path& keyFolder, const std::string& name, const std::string& passphrase,
               std::string* error) {
    startSodium();
    if (!plainName(name)) {
        if (error) *error = "a signer's name is letters, digits, blanks, '.', '-' and '_'";
        return false;
    }
    // An existing signer is never overwritten, so a name keeps its key and its revocation.
    if (fs::exists(signerFile(keyFolder, name))) {
        if (error) *error = sentence("there is a signer ", name, " already");
        return false;
    }
    // The size is in bytes, so a multi-byte passphrase passes with fewer than eight characters.
    if (passphrase.size() < 8) {
        if (error) *error = "the passphrase must have at least 8 characters";
        return false;
    }
    std::array<uint8_t, crypto_sign_PUBLICKEYBYTES> publicKey{};
    std::array<uint8_t, crypto_sign_SECRETKEYBYTES> secret{};
    crypto_sign_keypair(publicKey.data(), secret.data());
    std::vector<uint8_t> salt(crypto_pwhash_SALTBYTES);
    randombytes_buf(salt.data(), salt.size());
    std::array<uint8_t, crypto_secretbox_NONCEBYTES> nonce{};
    randombytes_buf(nonce.data(), nonce.size());
    std::array<uint8_t, crypto_secretbox_KEYBYTES> key{};
    if (!passphraseKey(passphrase, salt, key)) {
        if (error) *error = "not enough memory to protect the key";
        return false;
    }
    std::vector<uint8_t> sealed(secret.size() + crypto_secretbox_MACBYTES);
    crypto_secretbox_easy(sealed.data(), secret.data(), secret.size(), nonce.data(), key.data());
    // The plain secret key and the derived key are wiped once sealed; only the encrypted key is
    // written.
    sodium_memzero(secret.data(), secret.size());
    sodium_memzero(key.data(), key.size());
    const json j = {{"name", name},
                    {"public_key", toHex(publicKey)},
                    {"salt", toHex(salt)},
                    {"nonce", toHex(nonce)},
                    {"sealed_key", toHex(sealed)},
                    {"created_at", workstationTimeNow().utc},
                    {"revoked_at", ""}};
    std::error_code ec;
    fs::create_directories(keyFolder / "signers", ec);
    return writeFileAtomically(signerFile(keyFolder, name), j.dump(2) + "\n", error,
                               FileAccess::OwnerOnly);
}

std::optional<Signer> findSigner(const fs::path& keyFolder, const std::string& name) {
    const auto j = readSigner(keyFolder, name);
    if (!j) return std::nullopt;
    return Signer{name, j->value("public_key", ""), j->value("revoked_at", "")};
}

// Files that are not .signer or do not read as signers are skipped. A missing folder gives an
// empty list.
std::vector<Signer> allSigners(const fs::path& keyFolder) {
    std::vector<Signer> all;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(keyFolder / "signers", ec)) {
        if (entry.path().extension() != ".signer") continue;
        if (auto signer = findSigner(keyFolder, entry.path().stem().string()))
            all.push_back(std::move(*signer));
    }
    std::sort(all.begin(), all.end(),
              [](const Signer& a, const Signer& b) { return a.name < b.name; });
    return all;
}

bool revokeSigner(const fs::path& keyFolder, const std::string& name, std::string* error) {
    auto j = readSigner(keyFolder, name);
    if (!j) {
        if (error) *error = sentence("there is no signer ", name);
        return false;
    }
    // Revoking twice keeps the first time, so signatures made before it stay valid.
    if (j->value("revoked_at", "").empty()) (*j)["revoked_at"] = workstationTimeNow().utc;
    return writeFileAtomically(signerFile(keyFolder, name), j->dump(2) + "\n", error,
                               FileAccess::OwnerOnly);
}

std::optional<FileSignature> signFile(const fs::path& keyFolder, const std::string& name,
                                      const std::string& passphrase, const std::string& sha256,
                                      const std::string& meaning, const std::string& reason,
                                      std::string* error) {
    startSodium();
    const auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!isSignatureMeaning(meaning))
        return fail("the meaning is reviewed, approved or responsible");
    const auto j = readSigner(keyFolder, name);
    if (!j) return fail(sentence("there is no signer ", name));
    if (!j->value("revoked_at", "").empty()) return fail(sentence("signer ", name, " was revoked"));
    const auto salt = fromHex(j->value("salt", ""));
    const auto nonce = fromHex(j->value("nonce", ""));
    const auto sealed = fromHex(j->value("sealed_key", ""));
    std::array<uint8_t, crypto_secretbox_KEYBYTES> key{};
    // A malformed field or a failed derivation is reported as damage. Only a box that fails to
    // open means a wrong passphrase.
    if (!salt || !nonce || !sealed || nonce->size() != crypto_secretbox_NONCEBYTES ||
        sealed->size() != crypto_sign_SECRETKEYBYTES + crypto_secretbox_MACBYTES ||
        !passphraseKey(passphrase, *salt, key))
        return fail("the signer's key file is damaged");
    std::array<uint8_t, crypto_sign_SECRETKEYBYTES> secret{};
    const bool opened = crypto_secretbox_open_easy(secret.data(), sealed->data(), sealed->size(),
                                                   nonce->data(), key.data()) == 0;
    sodium_memzero(key.data(), key.size());
    if (!opened) return fail(sentence("wrong passphrase for signer ", name));
    FileSignature s;
    s.signer = name;
    s.meaning = meaning;
    s.signedAt = workstationTimeNow().utc;
    s.reason = reason;
    // The public key goes into the signature and its signed text, so it can be checked without the
    // signer file.
    s.publicKey = j->value("public_key", "");
    const std::string text = personSignedText(sha256, s);
    std::array<uint8_t, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const uint8_t*>(text.data()),
                         text.size(), secret.data());
    sodium_memzero(secret.data(), secret.size());
    s.signature = toHex(signature);
    return s;
}

bool signatureValid(const fs::path& keyFolder, const std::string& sha256,
                    const FileSignature& signature) {
    // The signature must first match the hash given, so a file altered since signing fails. With
    // no signer file or a different key under that name it then stands. Same-width UTC strings
    // compare in time order, so a signature at "T10:00:00Z" after a revocation at "T09:59:59Z" on
    // the same day fails.
    if (!verifySignature(signature.publicKey, personSignedText(sha256, signature),
                         signature.signature))
        return false;
    // A signer revoked here: what they signed up to then stands (times are to the second),
    // nothing after.
    const auto signer = findSigner(keyFolder, signature.signer);
    return !signer || signer->publicKey != signature.publicKey || signer->revokedAt.empty() ||
           signature.signedAt <= signer->revokedAt;
}

} // namespace fw::evidence
