// vpcdcard: a MIFARE Classic 1K card for pcscd's virtual reader driver (vpcd), so the PC/SC
// stack can be tested without a reader or a card.
//
//   vpcdcard --card FILE.mfd [--port N] [--host ADDRESS] [--remove-after N] [--legacy-auth]
//            [--lose-block B] [--ready FILE] [--verbose]
//
// The card is the dump FILE (1024 bytes, or longer: the rest is kept); every block written
// through the reader is saved to FILE at once (a temporary file renamed over it). The program
// connects to vpcd (default 127.0.0.1:35963) as its card: connected means the card lies on the
// reader. It reconnects when vpcd goes away and comes back.
//
// Taking the card away: SIGUSR1 removes it (disconnects) and SIGUSR2 lays it back;
// --remove-after N removes it when command N + 1 arrives, unanswered, as when a card leaves
// the field in the middle of a transfer, and it stays away until SIGUSR2. --legacy-auth makes
// the reader refuse the general authenticate command, as older reader firmware does.
// --lose-block B makes a faulty card: it answers "done" to updates of block B, storing nothing.
// --ready FILE is created once vpcd has taken the card's ATR (pcscd then sees the card) and
// removed when the card leaves the reader, for scripts that wait for the card.
// SIGTERM or SIGINT ends the program (exit status 0); a dump that cannot be read or saved ends
// it with status 1, a wrong command line with 2.
//
// vpcd's messages, both ways: a 2-byte big-endian length, then the payload. A 1-byte message
// from vpcd is a control (0 power off, 1 power on, 2 reset, 4 send the ATR); anything else is
// an APDU to answer.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/card/SimulatedCard.h"
#include "tools/vpcdcard/StorageCardApdus.h"

namespace {

using lumo::engine::SimulatedCard;
using lumo::vpcdcard::StorageCardApdus;

volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_remove = 0;
volatile sig_atomic_t g_insert = 0;

extern "C" void onSignal(int signal) {
    if (signal == SIGUSR1)
        g_remove = 1;
    else if (signal == SIGUSR2)
        g_insert = 1;
    else
        g_stop = 1;
}

// What the command line asks for.
struct CommandLine {
    std::filesystem::path card;
    std::string host = "127.0.0.1";
    int port = 35963;
    long removeAfter = -1;
    bool legacyAuth = false;
    int lostBlock = -1;
    bool verbose = false;
    std::filesystem::path ready;
};

int usage() {
    std::fputs(
        "usage: vpcdcard --card FILE.mfd [--port N] [--host ADDRESS] [--remove-after N]\n"
        "                [--legacy-auth] [--lose-block B] [--ready FILE] [--verbose]\n",
        stderr);
    return 2;
}

std::string hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char pair[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        text += pair;
    }
    return text;
}

bool loadDump(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return bytes.size() >= static_cast<std::size_t>(SimulatedCard::kImageSize);
}

bool saveDump(const std::filesystem::path& file, std::vector<std::uint8_t> bytes,
              const SimulatedCard& card) {
    std::copy(card.image().begin(), card.image().end(), bytes.begin());
    const std::filesystem::path temporary = file.string() + ".saving";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    return !ec;
}

// Without both, every exchange waits for a delayed ACK (40 ms on Linux).
void quickAck(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

int connectTo(const CommandLine& options) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(options.port));
    if (::inet_pton(AF_INET, options.host.c_str(), &address.sin_addr) != 1 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    quickAck(fd);
    return fd;
}

// Reads exactly n bytes; false when the peer went away, a signal asks to stop or to remove.
bool readExactly(int fd, std::uint8_t* data, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        if (g_stop || g_remove) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return false;
        if (ready == 0) continue;
        quickAck(fd);
        const ssize_t got = ::recv(fd, data + done, n - done, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool sendMessage(int fd, const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> message{static_cast<std::uint8_t>(payload.size() >> 8),
                                      static_cast<std::uint8_t>(payload.size() & 0xFF)};
    message.insert(message.end(), payload.begin(), payload.end());
    std::size_t done = 0;
    while (done < message.size()) {
        const ssize_t n = ::send(fd, message.data() + done, message.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    CommandLine options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--card" && hasValue)
            options.card = argv[++i];
        else if (arg == "--host" && hasValue)
            options.host = argv[++i];
        else if (arg == "--port" && hasValue)
            options.port = std::atoi(argv[++i]);
        else if (arg == "--remove-after" && hasValue)
            options.removeAfter = std::atol(argv[++i]);
        else if (arg == "--ready" && hasValue)
            options.ready = argv[++i];
        else if (arg == "--lose-block" && hasValue)
            options.lostBlock = std::atoi(argv[++i]);
        else if (arg == "--legacy-auth")
            options.legacyAuth = true;
        else if (arg == "--verbose")
            options.verbose = true;
        else
            return usage();
    }
    if (options.card.empty() || options.port <= 0 || options.port > 65535) return usage();

    std::vector<std::uint8_t> file;
    if (!loadDump(options.card, file)) {
        std::fprintf(stderr, "vpcdcard: %s is not a MIFARE Classic 1K dump (1024 bytes)\n",
                     options.card.c_str());
        return 1;
    }
    SimulatedCard card = SimulatedCard::fromDump(file);
    StorageCardApdus reader(card, {options.legacyAuth, options.lostBlock});

    struct sigaction action {};
    action.sa_handler = onSignal;
    for (int signal : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2}) ::sigaction(signal, &action, nullptr);

    bool present = true;
    long commands = 0;
    while (!g_stop) {
        if (g_insert) {
            g_insert = 0;
            present = true;
        }
        if (g_remove) {
            g_remove = 0;
            present = false;
        }
        if (!present) {
            ::usleep(50 * 1000);
            continue;
        }
        const int fd = connectTo(options);
        if (fd < 0) {
            ::usleep(100 * 1000);
            continue;
        }
        if (options.verbose) std::fprintf(stderr, "vpcdcard: card laid on the reader\n");
        reader.powerCycle();
        while (!g_stop) {
            std::uint8_t length[2];
            if (!readExactly(fd, length, 2)) break;
            std::vector<std::uint8_t> message(static_cast<std::size_t>(length[0] << 8 | length[1]));
            if (!readExactly(fd, message.data(), message.size())) break;
            if (message.size() == 1) {
                if (message[0] == 4) {
                    if (!sendMessage(fd, StorageCardApdus::atr())) break;
                    if (!options.ready.empty()) std::ofstream(options.ready).put('\n');
                } else {
                    reader.powerCycle();  // off, on, reset
                }
                continue;
            }
            if (options.removeAfter >= 0 && commands >= options.removeAfter) {
                if (options.verbose) std::fprintf(stderr, "vpcdcard: card taken away\n");
                present = false;
                break;
            }
            ++commands;
            const std::vector<std::uint8_t> response = reader.answer(message);
            if (options.verbose) {
                std::fprintf(stderr, "vpcdcard: %s -> %s\n", hex(message).c_str(),
                             hex(response).c_str());
            }
            // Saved before the answer: a reader told "written" finds it in the file.
            if (reader.takeWritten() && !saveDump(options.card, file, card)) {
                std::fprintf(stderr, "vpcdcard: cannot save %s\n", options.card.c_str());
                ::close(fd);
                return 1;
            }
            if (!sendMessage(fd, response)) break;
        }
        ::close(fd);
        if (!options.ready.empty()) {
            std::error_code ec;
            std::filesystem::remove(options.ready, ec);
        }
        if (options.verbose) std::fprintf(stderr, "vpcdcard: card off the reader\n");
        if (!g_stop && present) ::usleep(100 * 1000);  // vpcd went away: try again shortly
    }
    return 0;
}
