/*
 * Opens or creates the lock file and retries a non-blocking exclusive flock, with a growing pause,
 * until the wait runs out; the destructor releases the lock by closing the descriptor. The
 * constructor either returns holding the lock or throws, and it closes the descriptor before
 * throwing.
 */
#include "platform/file/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace lumo::platform {

FileLock::FileLock(const std::filesystem::path& lockFile, std::chrono::milliseconds wait) {
    m_fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (m_fd < 0) {
        throw FileLockError("Cannot open the lock file \"" + lockFile.string() +
                            "\": " + std::strerror(errno));
    }
    // The deadline is checked only after a failed try, so a zero wait still makes one attempt.
    const auto giveUp = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) return;
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR) {
            ::close(m_fd);
            throw FileLockError("Cannot lock \"" + lockFile.string() +
                                "\": " + std::strerror(error));
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            ::close(m_fd);
            throw FileLockError("\"" + lockFile.string() +
                                "\" stays locked by another program; try again later.");
        }
        std::this_thread::sleep_for(pause);
        // The pause doubles from 1 ms and is capped: 1, 2, 4, 8, 16, 32, 50, 50... ms.
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

FileLock::~FileLock() { ::close(m_fd); }

}  // namespace lumo::platform
