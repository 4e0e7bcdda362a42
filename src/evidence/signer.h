#pragma once
// Personal signing keys: each signer's own Ed25519 key, its private half sealed with a key
// derived from the signer's passphrase (Argon2id, then libsodium's secretbox), kept in the
// key folder's signers/NAME.signer. A person signs a results file's hash with a meaning
// ("reviewed", "approved", "responsible"), a time and an optional reason; the signature is
// kept with the file's seal.

#include "seal.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw::evidence {

struct Signer {
    std::string name;
    std::string publicKey;
    std::string revokedAt; // UTC; empty while the signer may sign
};

// The meanings a signature may carry.
bool isSignatureMeaning(std::string_view meaning);

// Makes signer `name` with `passphrase`; false (with `error` set) when the name is taken or
// not a plain name (letters, digits, '.', '-', '_', blanks), or the key cannot be stored.
bool addSigner(const std::filesystem::path& keyFolder, const std::string& name,
               const std::string& passphrase, std::string* error);
std::optional<Signer> findSigner(const std::filesystem::path& keyFolder, const std::string& name);
// Every signer made here, revoked ones included, by name.
std::vector<Signer> allSigners(const std::filesystem::path& keyFolder);
// Marks the signer revoked from now on: no new signatures, and those dated after now fail.
bool revokeSigner(const std::filesystem::path& keyFolder, const std::string& name,
                  std::string* error);

// The signature by `name` of a file with hash `sha256`, made now; nullopt (with `error` set)
// on a wrong passphrase, an unknown or revoked signer or a meaning not in the list.
std::optional<FileSignature> signFile(const std::filesystem::path& keyFolder,
                                      const std::string& name, const std::string& passphrase,
                                      const std::string& sha256, const std::string& meaning,
                                      const std::string& reason, std::string* error);

// Whether `signature` is good for a file whose hash is `sha256`: made by the key it names,
// over this hash, and not after its signer was revoked here.
bool signatureValid(const std::filesystem::path& keyFolder, const std::string& sha256,
                    const FileSignature& signature);

} // namespace fw::evidence
