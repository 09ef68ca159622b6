// An exclusive advisory lock (flock) on a lock file, held from construction to destruction.
//
// Keeps processes - and threads, each with its own FileLock - apart while they work on a file
// of a fixed name that they delete and recreate: the lock file itself is never deleted, so
// every party locks the same inode. The lock goes with the descriptor, so a process that dies
// releases it.
//
//   lumo::platform::FileLock lock("Lumo.tpl.lock", std::chrono::seconds(10));
//   ... delete, write and read back Lumo.tpl ...
//
// Throws FileLockError when the lock file cannot be created or the lock is still taken when
// the wait ends. Any thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace lumo::platform {

class FileLockError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FileLock {
public:
    FileLock(const std::filesystem::path& lockFile, std::chrono::milliseconds wait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd = -1;
};

}  // namespace lumo::platform
