#include "core/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

} // namespace

bool writeFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                         std::string* error, FileAccess access) {
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::string hidden = "."; // appended in place: GCC 12 warns falsely on "." + std::string
    hidden += target.filename().string();
    hidden += ".XXXXXX";
    std::string pattern = (folder / hidden).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return fail(error, "cannot create a temporary file in " + folder.string());

    struct stat st {};
    // Keep the permissions of a file we replace; a new file gets the usual 0666 & ~umask.
    // (mkstemp made the temporary file 0600, which is what OwnerOnly asks for.)
    if (access == FileAccess::OwnerOnly) {
        ::fchmod(fd, 0600);
    } else if (::stat(target.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }

    const bool ok = writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(pattern.c_str());
        errno = savedErrno;
        return fail(error, "cannot write " + target.string());
    }
    if (::rename(pattern.c_str(), target.c_str()) != 0) {
        const int renameErrno = errno;
        ::unlink(pattern.c_str());
        errno = renameErrno;
        return fail(error, "cannot replace " + target.string());
    }
    return true;
}

bool writeFileAtomically(const std::filesystem::path& target, std::string_view text,
                         std::string* error, FileAccess access) {
    return writeFileAtomically(
        target, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), error,
        access);
}

} // namespace fw
