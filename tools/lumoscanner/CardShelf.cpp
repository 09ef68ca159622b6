/*
 * Manages the shelf of MIFARE card dump files and the simulated reader's one card slot. Listing
 * scans a folder for dump files, reads each UID from the first bytes of block 0 and sorts them
 * with the gallery's naturalLess. A blank card is built by SimulatedCard, written to a hidden
 * ".part" file, synced and then hard-linked under a free "blank-<UID>" name, so an existing file
 * is never overwritten and a half-written card never appears. The reader slot is the CardDump
 * value under the engine's registry key, written as an absolute path and cleared by writing an
 * empty string.
 */
#include "tools/lumoscanner/CardShelf.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <system_error>

#include "engine/card/SimulatedCard.h"
#include "engine/runtime/EngineSettings.h"
#include "platform/file/RegularFile.h"
#include "platform/registry/Registry.h"
#include "tools/lumoscanner/Gallery.h"

namespace fs = std::filesystem;

namespace lumo::scanner {

namespace {

constexpr const char* kCardDumpValue = "CardDump";

// Thrown by writeNewFile when the final name exists.
struct NameTaken {};

// The extension is compared in lower case, so "A.MFD" counts; hidden names starting with "." are
// skipped, which also excludes the ".part" files writeNewFile leaves behind.
bool isDumpName(const fs::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string name = file.filename().string();
    return ext == ".mfd" && !name.empty() && name[0] != '.';
}

// The temporary file sits next to the target so that link() stays within one folder.
void writeNewFile(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    const fs::path part = file.parent_path() / ("." + file.filename().string() + ".part");
    // O_TRUNC clears a leftover ".part" file from an earlier failed attempt.
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw std::runtime_error("Cannot write the card " + file.string() + ": " +
                                 std::strerror(errno));
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write interrupted by a signal is retried; short writes continue from the count already
        // written.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            ::unlink(part.c_str());
            throw std::runtime_error("Cannot write the card " + file.string() + ": " +
                                     std::strerror(err));
        }
        done += static_cast<std::size_t>(n);
    }
    // The data is synced before the name is linked, so the final name only ever points at complete
    // contents.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    // link() fails when the name was taken meanwhile, so an existing card is never replaced.
    if (!synced || ::link(part.c_str(), file.c_str()) != 0) {
        const int err = errno;
        ::unlink(part.c_str());
        // NameTaken is thrown only for EEXIST, which lets createBlankCard move on to the next
        // name; every other failure is a runtime_error.
        if (err == EEXIST) throw NameTaken{};
        throw std::runtime_error("Cannot write the card " + file.string() + ": " +
                                 std::strerror(err));
    }
    ::unlink(part.c_str());
}

}  // namespace

// Files shorter than a full card image, unreadable ones, or ones above the 1 MiB read cap give
// nullopt; the UID is the first four bytes of block 0.
std::optional<CardUid> dumpUid(const fs::path& file) {
    // A dump is a few kilobytes; the cap only keeps a stray large file from being read.
    const platform::FileRead read = platform::readRegularFile(file, 1024 * 1024);
    if (!read || read.bytes.size() < static_cast<std::size_t>(engine::SimulatedCard::kImageSize))
        return std::nullopt;
    CardUid uid;
    for (int i = 0; i < 4; ++i) uid[i] = static_cast<std::uint8_t>(read.bytes[i]);
    return uid;
}

std::vector<ShelfCard> listCardShelf(const fs::path& folder) {
    std::vector<ShelfCard> cards;
    std::error_code ec;
    // A folder that is missing or unreadable gives an empty list, and an error partway through
    // stops the listing with the cards found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || !isDumpName(it->path())) continue;
        // A file with a dump name is listed even when it is too short to be a dump; its uid is
        // then empty.
        cards.push_back(ShelfCard{it->path(), it->path().stem().string(), dumpUid(it->path())});
    }
    std::sort(cards.begin(), cards.end(), [](const ShelfCard& a, const ShelfCard& b) {
        return naturalLess(a.file.filename().string(), b.file.filename().string());
    });
    return cards;
}

std::string uidText(const CardUid& uid) {
    char text[16];
    // The output is 11 characters plus the terminator, well inside the 16-byte buffer.
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X", uid[0], uid[1], uid[2], uid[3]);
    return text;
}

CardUid randomCardUid() {
    std::random_device device;
    std::uniform_int_distribution<int> byte(0, 255);
    CardUid uid{};
    do {
        for (auto& b : uid) b = static_cast<std::uint8_t>(byte(device));
    } while (uid[0] == 0x88 || uid == CardUid{});
    return uid;
}

std::vector<std::uint8_t> blankCardDump(const CardUid& uid) {
    return engine::SimulatedCard(uid).dump();
}

fs::path createBlankCard(const fs::path& folder, const CardUid& uid) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // is_directory is checked rather than the result of create_directories, because that call
    // reports false when the folder already exists.
    if (!fs::is_directory(folder, ec)) {
        throw std::runtime_error("Cannot make the card folder " + folder.string() +
                                 (ec ? ": " + ec.message() : std::string()));
    }
    std::string hex = uidText(uid);
    // "1A 2B 3C 4D" becomes "1A2B3C4D" for the file name.
    hex.erase(std::remove(hex.begin(), hex.end(), ' '), hex.end());
    const std::vector<std::uint8_t> bytes = blankCardDump(uid);
    // Tries "blank-1A2B3C4D.mfd", then "blank-1A2B3C4D-2.mfd" and so on up to "-999", and throws
    // once all of them are taken.
    for (int n = 1; n < 1000; ++n) {
        const fs::path file =
            folder / ("blank-" + hex + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".mfd");
        // The exists check only skips names that are plainly taken; the link in writeNewFile is
        // what finally settles a name taken in the meantime.
        if (fs::exists(file, ec)) continue;
        try {
            writeNewFile(file, bytes);
            return file;
        } catch (const NameTaken&) {
            continue;  // taken meanwhile: the next name
        }
    }
    throw std::runtime_error("No free card name for " + hex + " in " + folder.string());
}

fs::path cardOnReader() {
    const auto value = registry::readValue(registry::Root::LocalMachine,
                                           engine::EngineSettings::kRegistryKey, kCardDumpValue);
    // A missing value is treated like an empty one, which means no card is on the reader.
    std::string text = value.value_or(std::string());
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    // Leading and then trailing whitespace is trimmed, so a value of only spaces also means no
    // card.
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
    text.erase(std::find_if_not(text.rbegin(), text.rend(), blank).base(), text.end());
    return text;
}

void putCardOnReader(const fs::path& dumpFile) {
    std::error_code ec;
    fs::path full = fs::absolute(dumpFile, ec);
    // When the absolute path cannot be worked out, the path is stored as given; either way it is
    // lexically normalised first.
    if (ec) full = dumpFile;
    registry::writeValue(registry::Root::LocalMachine, engine::EngineSettings::kRegistryKey,
                         kCardDumpValue, full.lexically_normal().string());
}

void takeCardOffReader() {
    registry::writeValue(registry::Root::LocalMachine, engine::EngineSettings::kRegistryKey,
                         kCardDumpValue, "");
}

}  // namespace lumo::scanner
