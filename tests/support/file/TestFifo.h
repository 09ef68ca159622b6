// A FIFO where a file is expected, for tests of readers that must refuse it at once. A reader
// that waits on it anyway is freed (a writer end is opened and closed), so such a test fails
// instead of hanging.
//
//   TestFifo fifo(folder / "image.png");
//   EXPECT_TRUE(fifo.returnsWithoutWaiting([&] { EXPECT_THROW(loadImage(fifo.path()), ...); }));
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

namespace lumo::test {

class TestFifo {
public:
    explicit TestFifo(std::filesystem::path path) : m_path(std::move(path)) {
        if (::mkfifo(m_path.c_str(), 0600) != 0)
            throw std::runtime_error("cannot make the FIFO " + m_path.string());
    }
    ~TestFifo() { ::unlink(m_path.c_str()); }
    TestFifo(const TestFifo&) = delete;
    TestFifo& operator=(const TestFifo&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // Runs fn on another thread; false when it was still waiting after `patience` (it is then
    // freed and awaited before this returns).
    template <class Fn>
    bool returnsWithoutWaiting(Fn fn, std::chrono::seconds patience = std::chrono::seconds(20)) {
        auto done = std::async(std::launch::async, std::move(fn));
        if (done.wait_for(patience) == std::future_status::ready) {
            done.get();
            return true;
        }
        while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
        done.get();
        return false;
    }

private:
    std::filesystem::path m_path;
};

}  // namespace lumo::test
