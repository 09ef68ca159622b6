/*
 * Reads a whole file only when it is a regular file within the caller's byte cap, and reports the
 * outcome as a FileRead status with the saved errno instead of throwing. A small owning wrapper
 * holds the descriptor, so each early return closes it. failure() builds the empty results, and
 * reason() turns a status into text for messages.
 */
#include "platform/file/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lumo::platform {

namespace {

// Closes the descriptor on scope exit; copying is deleted so that it is closed only once.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

FileRead failure(FileReadStatus status, int errorNumber = 0) {
    FileRead read;
    read.status = status;
    read.errorNumber = errorNumber;
    return read;
}

}  // namespace

std::string FileRead::reason(std::size_t maxBytes) const {
    switch (status) {
        case FileReadStatus::Ok:
            return "no error";
        case FileReadStatus::Missing:
            return "the file does not exist";
        case FileReadStatus::NotRegular:
            return "not a regular file";
        case FileReadStatus::TooLarge:
            return maxBytes > 0 ? "larger than " + std::to_string(maxBytes) + " bytes"
                                : "the file is too large";
        case FileReadStatus::Failed:
            break;
    }
    // Only Failed reaches this line; its text comes from the saved errno when one was kept.
    return errorNumber != 0 ? std::strerror(errorNumber) : "cannot be read";
}

FileRead readRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return failure(FileReadStatus::Missing, error);
        // Both errors are reported as NotRegular rather than Failed.
        if (error == ENXIO || error == EISDIR) return failure(FileReadStatus::NotRegular, error);
        return failure(FileReadStatus::Failed, error);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return failure(FileReadStatus::Failed, errno);
    if (!S_ISREG(st.st_mode)) return failure(FileReadStatus::NotRegular);
    // Checked before the reserve below, so a huge file never causes a huge allocation.
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > maxBytes)
        return failure(FileReadStatus::TooLarge);
    // Reads of a regular file do not block; the flag is cleared all the same, for clarity of
    // the error path (EAGAIN is never expected here).
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);

    FileRead read;
    read.bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t r = ::read(fd.get(), buffer, sizeof buffer);
        if (r < 0) {
            if (errno == EINTR) continue;
            return failure(FileReadStatus::Failed, errno);
        }
        if (r == 0) break;
        // Checked per chunk because the file may have grown since fstat: with a cap of 100, 80
        // bytes read and a chunk of 30, the result is TooLarge.
        if (read.bytes.size() + static_cast<std::size_t>(r) > maxBytes)
            return failure(FileReadStatus::TooLarge);
        read.bytes.append(buffer, static_cast<std::size_t>(r));
    }
    read.status = FileReadStatus::Ok;
    return read;
}

bool isRegularFile(const std::filesystem::path& path) {
    struct stat st {};
    // Any stat failure, whether the path is missing or unreadable, gives false.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace lumo::platform
