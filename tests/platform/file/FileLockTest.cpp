/*
 * Checks FileLock as mutual exclusion between threads and between processes on a lock file named
 * after the process id, and that a wait with a time limit ends in FileLockError when another
 * process holds the lock or the file cannot be made.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/file/FileLock.h"

namespace lumo::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path lockPath(const char* name) {
    // Appending the process id keeps test runs in parallel processes from sharing one lock file.
    return fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
}

TEST(FileLock, HoldersInThreadsNeverOverlap) {
    const fs::path path = lockPath("file-lock-threads");
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                const FileLock lock(path, 10s);
                // fetch_add returns the previous count, so any value other than 0 means another
                // thread was inside while this one held the lock.
                if (inside.fetch_add(1) != 0) ++overlaps;
                std::this_thread::sleep_for(1ms);
                inside.fetch_sub(1);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_TRUE(fs::exists(path));  // the lock file stays
    fs::remove(path);
}

TEST(FileLock, WaitEndsWithAnErrorWhileAnotherProcessHoldsIt) {
    const fs::path path = lockPath("file-lock-process");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    // The child takes the lock and then writes one byte to the pipe; the parent's read blocks
    // until that byte arrives, so the timed wait below starts only once the lock is held.
    if (child == 0) {
        const FileLock lock(path, 1s);
        const char c = 'x';
        (void)::write(ready[1], &c, 1);
        ::sleep(30);  // killed by the parent
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    // A 100 ms wait must give up with FileLockError while the child still holds the lock.
    EXPECT_THROW((FileLock{path, 100ms}), FileLockError);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // A holder that died released it.
    EXPECT_NO_THROW((FileLock{path, 5s}));
    ::close(ready[0]);
    ::close(ready[1]);
    fs::remove(path);
}

TEST(FileLock, LockFileThatCannotBeMadeIsAnError) {
    EXPECT_THROW((FileLock{"/nonexistent-folder/x.lock", 10ms}), FileLockError);
}

}  // namespace
}  // namespace lumo::platform
