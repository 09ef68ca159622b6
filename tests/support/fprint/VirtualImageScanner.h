// Plays a scanner on libfprint's virtual image driver: messages over the Unix socket that
// FP_VIRTUAL_IMAGE names, each two native int32 values (width and height, or a negative command
// and its argument: -1 retry, -2 error, -5 unplug) and then the grey pixels, dark ridges on a
// light background.
//
// The driver runs on the event loop of the thread that opened the device: call this from
// another thread while that loop runs. The socket exists only while the device is open, so a
// missing socket is waited for (up to connectTimeoutMs).
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace lumo::test {

struct VirtualScannerMessage {
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::vector<std::uint8_t> pixels;
};

// Sends the messages over one connection, gapMs apart (0: back to back).
inline bool sendToVirtualScanner(const std::string& socketPath,
                                 const std::vector<VirtualScannerMessage>& messages, int gapMs,
                                 int connectTimeoutMs = 5000) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
    int fd = -1;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(connectTimeoutMs);
    for (;;) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) break;
        ::close(fd);
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    bool ok = true;
    for (std::size_t i = 0; ok && i < messages.size(); ++i) {
        if (i > 0 && gapMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
        std::vector<std::uint8_t> bytes(8);
        std::memcpy(bytes.data(), &messages[i].first, 4);
        std::memcpy(bytes.data() + 4, &messages[i].second, 4);
        bytes.insert(bytes.end(), messages[i].pixels.begin(), messages[i].pixels.end());
        for (std::size_t sent = 0; ok && sent < bytes.size();) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                ok = false;
            else
                sent += static_cast<std::size_t>(n);
        }
    }
    // The driver reads the messages before the connection goes away.
    if (ok) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::close(fd);
    return ok;
}

inline bool sendToVirtualScanner(const std::string& socketPath, std::int32_t first,
                                 std::int32_t second, const std::vector<std::uint8_t>& pixels = {},
                                 int connectTimeoutMs = 5000) {
    return sendToVirtualScanner(socketPath, {{first, second, pixels}}, 0, connectTimeoutMs);
}

}  // namespace lumo::test
