#include "core/atomic_file.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fw {

namespace {

bool fail(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}

bool writeAll(int fd, const uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

constexpr std::string_view PartMark = ".part";
constexpr std::size_t RandomLength = 6; // mkstemp's XXXXXX

// The temporary files being written, for removeTemporaryFilesNow(). A slot is free (0),
// being filled (1) or holds a path (2).
struct Slot {
    std::atomic<int> state{0};
    std::array<char, PATH_MAX> path{};
};
std::array<Slot, 16> slots;
static_assert(std::atomic<int>::is_always_lock_free);

int remember(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        int expected = 0;
        if (!slots[i].state.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(slots[i].path.data(), path.c_str(), path.size() + 1);
        slots[i].state.store(2);
        return int(i);
    }
    return -1; // more writers at once than slots: that file is only removed by a later run
}

void forget(int slot) {
    if (slot >= 0) slots[std::size_t(slot)].state.store(0);
}

// True when `name` is one of our temporary names (".NAME.part<pid>-XXXXXX"); `pid` is then
// its writer's process id.
bool temporaryWriter(std::string_view name, pid_t& pid) {
    if (name.size() < 2 + PartMark.size() + 2 + RandomLength || name[0] != '.') return false;
    std::size_t end = name.size() - RandomLength;
    for (std::size_t i = end; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    }
    if (name[--end] != '-') return false;
    std::size_t digits = end;
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9')
        --digits;
    if (digits == end || end - digits > 9) return false;
    if (digits < 1 + PartMark.size() + 1 ||
        name.substr(digits - PartMark.size(), PartMark.size()) != PartMark)
        return false;
    long value = 0;
    for (std::size_t i = digits; i < end; ++i)
        value = value * 10 + (name[i] - '0');
    pid = pid_t(value);
    return value > 0;
}

// Removes the temporary files a process that no longer runs left in `folder` (once per
// folder and process: a bulk conversion writes many files into one folder).
void clearLeftovers(const std::filesystem::path& folder) {
    static std::mutex mutex;
    static std::set<std::string> cleared;
    {
        const std::lock_guard lock(mutex);
        if (!cleared.insert(folder.string()).second) return;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        pid_t pid = 0;
        if (!temporaryWriter(entry->d_name, pid) || pid == ::getpid()) continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue; // still running (or not ours)
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace

std::string temporaryNamePrefix(const std::filesystem::path& target) {
    const std::string suffix = std::string(PartMark) + std::to_string(::getpid()) + "-";
    std::string name = target.filename().string();
    // Room for the dot, the suffix and the random characters: a long name is shortened, at a
    // character's boundary.
    const std::size_t room = NAME_MAX - 1 - suffix.size() - RandomLength;
    if (name.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    std::string prefix = "."; // appended in place: GCC 12 warns falsely on "." + std::string
    prefix += name;
    prefix += suffix;
    return prefix;
}

TemporaryFile::TemporaryFile(const std::filesystem::path& target, FileAccess access)
    : target_(target) {
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    clearLeftovers(folder);
    std::string pattern = (folder / (temporaryNamePrefix(target) + "XXXXXX")).string();
    // mkstemp creates the file with O_EXCL: a link planted under the name makes it try another.
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) {
        fail(&error_, "cannot create a temporary file in " + folder.string());
        return;
    }
    path_ = pattern;
    slot_ = remember(pattern);

    struct stat st {};
    // Keep the permissions of a file we replace; a new file gets the usual 0666 & ~umask.
    // (mkstemp made the temporary file 0600, which is what OwnerOnly asks for.)
    if (access == FileAccess::OwnerOnly) {
        ::fchmod(fd_, 0600);
    } else if (::stat(target.c_str(), &st) == 0) {
        ::fchmod(fd_, st.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
}

TemporaryFile::~TemporaryFile() {
    discard();
}

void TemporaryFile::discard() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(path_.c_str());
    forget(slot_);
    slot_ = -1;
}

bool TemporaryFile::commit(std::string* error) {
    if (fd_ < 0) {
        if (error) *error = error_;
        return false;
    }
    if (::fsync(fd_) != 0) {
        const int savedErrno = errno;
        discard();
        errno = savedErrno;
        return fail(error, "cannot write " + target_.string());
    }
    ::close(fd_);
    fd_ = -1;
    if (::rename(path_.c_str(), target_.c_str()) != 0) {
        const int renameErrno = errno;
        ::unlink(path_.c_str());
        forget(slot_);
        slot_ = -1;
        errno = renameErrno;
        return fail(error, "cannot replace " + target_.string());
    }
    forget(slot_);
    slot_ = -1;
    return true;
}

void removeTemporaryFilesNow() noexcept {
    for (Slot& slot : slots)
        if (slot.state.load() == 2) ::unlink(slot.path.data());
}

bool writeFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                         std::string* error, FileAccess access) {
    TemporaryFile temporary(target, access);
    if (!temporary.created()) {
        if (error) *error = temporary.error();
        return false;
    }
    if (!writeAll(temporary.fd(), bytes.data(), bytes.size()))
        return fail(error, "cannot write " + target.string()); // the destructor removes it
    return temporary.commit(error);
}

bool writeFileAtomically(const std::filesystem::path& target, std::string_view text,
                         std::string* error, FileAccess access) {
    return writeFileAtomically(
        target, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), error,
        access);
}

} // namespace fw
