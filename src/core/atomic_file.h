#pragma once
// Writes a whole file so that a crash never leaves it half written: the bytes go to a
// temporary file in the same folder, which is flushed and then renamed over the target.
//
// Temporary files are created exclusively (never through a planted link), are named
// ".NAME.part<process id>-XXXXXX" within the length a file name may have, and are removed
// when the write fails, when removeTemporaryFilesNow() runs (the command line's handler of
// SIGINT and SIGTERM calls it) and, for those a killed process left, by the next temporary
// file this program creates in the same folder.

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

// A temporary file beside `target`, for writers that fill a file by its name (a library that
// opens the name itself) or through fd(). It is removed when destroyed unless commit() ran.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path& target,
                           FileAccess access = FileAccess::Keep);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // False when the file could not be created; error() says why.
    bool created() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }
    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }

    // Flushes the file to disk and renames it over the target. On failure the temporary file
    // is removed, the target is untouched and `error` (if given) receives the reason.
    bool commit(std::string* error = nullptr);

private:
    void discard();
    std::filesystem::path target_;
    std::filesystem::path path_;
    std::string error_;
    int fd_ = -1;
    int slot_ = -1;
};

// The temporary file name a write of `target` starts from (before the six random
// characters): within NAME_MAX whatever the target's length.
std::string temporaryNamePrefix(const std::filesystem::path& target);

// Removes every temporary file this process is writing. Only async-signal-safe calls: a
// signal handler may run it.
void removeTemporaryFilesNow() noexcept;

} // namespace fw
