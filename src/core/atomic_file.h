#pragma once
// Writes a whole file so that a crash never leaves it half written: the bytes go to a
// temporary file in the same folder, which is flushed and then renamed over the target.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace fw {

// Who may read the written file: Keep keeps the permissions of the file replaced (a new file
// gets 0666 less the umask); OwnerOnly makes it 0600 whatever it was, before any byte is in it.
enum class FileAccess { Keep, OwnerOnly };

// Returns true on success; on failure the target is untouched and `error` (if given)
// receives the system's reason.
bool writeFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                         std::string* error = nullptr, FileAccess access = FileAccess::Keep);
bool writeFileAtomically(const std::filesystem::path& target, std::string_view text,
                         std::string* error = nullptr, FileAccess access = FileAccess::Keep);

} // namespace fw
