/*
 * Loads the card from a dump file and saves written cards back into it. load() reads and checks
 * the file. current() decides whether that load is reused within a transaction, through m_kept,
 * which beginTransaction() and endTransaction() reset. request(), readBlocks() and writeBlocks()
 * all reach the card through current(). Every check of keys and access bits is left to
 * SimulatedCard. A write runs on a copy of the card and goes through save() only when the card
 * accepted it; save() writes the file through a temporary file and a rename.
 */
#include "engine/card/DumpCardReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/file/RegularFile.h"

namespace fs = std::filesystem;

namespace lumo::engine {

namespace {

// Dumps of 4K cards and of tools that pad are at most this long; anything longer is not a
// card dump that lies on this reader by intent.
constexpr std::uintmax_t kMaxDumpFileSize = 4096;

// Callers read errno before anything else that may change it, which is why the error paths below
// fetch this text before close() or unlink().
std::string errnoText() { return std::strerror(errno); }

// A writer killed between creating its temporary file and renaming it leaves the file
// behind. Those of this dump older than a minute (a save takes milliseconds) are removed;
// younger ones may belong to another program saving this moment.
void removeStaleTemporaries(const fs::path& folder, const std::string& fileName) {
    // For a dump named card.mfd the prefix is ".card.mfd.", so ".card.mfd.a1B2c3" matches while
    // ".card.mfd.old" (wrong length) and "card.mfd" do not. compare() answers nonzero when the
    // name does not start with the prefix.
    const std::string prefix = "." + fileName + ".";
    constexpr std::size_t kSuffixLength = 6;  // mkstemp's XXXXXX
    const auto oldest = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    std::error_code ec;
    // Listing errors end the loop quietly, and a failed removal is ignored through entryError, so
    // left-over files never make a save fail.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + kSuffixLength || name.compare(0, prefix.size(), prefix))
            continue;
        std::error_code entryError;
        if (!it->is_regular_file(entryError) || entryError) continue;
        const auto written = it->last_write_time(entryError);
        if (!entryError && written < oldest) fs::remove(it->path(), entryError);
    }
}

}  // namespace

DumpCardReader::DumpCardReader(fs::path dumpFile) : m_dumpFile(std::move(dumpFile)) {}

// An empty path, a status error or a missing file all mean no card rather than a fault. Only a
// folder, another kind of file or a bad dump throws.
std::optional<DumpCardReader::Loaded> DumpCardReader::load() const {
    if (m_dumpFile.empty()) return std::nullopt;
    std::error_code ec;
    const fs::file_status status = fs::status(m_dumpFile, ec);
    if (ec || status.type() == fs::file_type::not_found) return std::nullopt;
    const std::string name = m_dumpFile.string();
    if (status.type() == fs::file_type::directory) {
        throw CardReaderError("The card dump " + name + " is a folder, not a dump file");
    }
    // Not waited on: a FIFO or device in place of the dump is refused without being opened
    // for a blocking read.
    platform::FileRead read = platform::readRegularFile(m_dumpFile, kMaxDumpFileSize);
    switch (read.status) {
        case platform::FileReadStatus::Ok:
            break;
        case platform::FileReadStatus::Missing:
            return std::nullopt;
        case platform::FileReadStatus::NotRegular:
            throw CardReaderError("The card dump " + name + " is not a regular file");
        case platform::FileReadStatus::TooLarge:
            throw CardReaderError("The card dump " + name +
                                  " is not a MIFARE Classic 1K dump: it is longer than " +
                                  std::to_string(kMaxDumpFileSize) + " bytes");
        case platform::FileReadStatus::Failed:
            throw CardReaderError("Cannot read the card dump " + name + ": " + read.reason());
    }
    std::vector<std::uint8_t> bytes(read.bytes.begin(), read.bytes.end());
    // The file may be longer than 1024 bytes, up to kMaxDumpFileSize, but never shorter. For
    // example, a 1000-byte file throws here instead of reaching fromDump.
    if (bytes.size() < static_cast<std::size_t>(SimulatedCard::kImageSize)) {
        throw CardReaderError("The card dump " + name + " is damaged: it holds " +
                              std::to_string(bytes.size()) +
                              " bytes, a MIFARE Classic 1K dump holds 1024");
    }
    // Any exception of fromDump is rewrapped so the caller only ever sees CardReaderError, with
    // the file's name in the message.
    try {
        return Loaded{SimulatedCard::fromDump(bytes), std::move(bytes)};
    } catch (const std::exception& e) {
        throw CardReaderError("The card dump " + name + " is damaged: " + e.what());
    }
}

void DumpCardReader::beginTransaction() {
    m_inTransaction = true;
    m_kept.reset();
}

void DumpCardReader::endTransaction() noexcept {
    m_inTransaction = false;
    m_kept.reset();
}

// m_kept is a nested optional, so that "no card" can also be kept. The outer level is empty until
// the first read of the transaction, and the inner level is nullopt when no file was there. The
// caller gets a copy, so changing it never touches the kept card.
std::optional<DumpCardReader::Loaded> DumpCardReader::current() {
    if (!m_inTransaction) return load();
    if (!m_kept) m_kept = load();
    return *m_kept;
}

std::vector<std::uint8_t> DumpCardReader::save(const Loaded& loaded,
                                               const SimulatedCard& card) const {
    // Starting from the old bytes keeps everything after the first 1024 bytes of a longer file.
    // Only the card image is copied over the front.
    std::vector<std::uint8_t> bytes = loaded.bytes;
    const auto& image = card.image();
    std::copy(image.begin(), image.end(), bytes.begin());

    const std::string name = m_dumpFile.string();
    const fs::path folder = m_dumpFile.has_parent_path() ? m_dumpFile.parent_path() : fs::path(".");
    // save() is const, which is why m_staleRemoved is mutable. The folder is scanned at the first
    // save of this reader only.
    if (!m_staleRemoved) {  // once per reader: a card operation, not every block
        removeStaleTemporaries(folder, m_dumpFile.filename().string());
        m_staleRemoved = true;
    }
    // The temporary file lies in the dump's own folder so that rename() stays on one file system
    // and replaces the dump in a single step. mkstemp() fills in the XXXXXX.
    std::string pattern = (folder / ("." + m_dumpFile.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        throw CardReaderError("Cannot write the card dump " + name + ": " + errnoText());
    }
    // The errno text is taken before close() and unlink(), which could change errno. The
    // half-written temporary file is removed before throwing.
    auto fail = [&](const std::string& what) {
        const std::string reason = errnoText();
        ::close(fd);
        ::unlink(pattern.c_str());
        throw CardReaderError("Cannot write the card dump " + name + ": " + what + ": " + reason);
    };
    struct stat original {};
    // mkstemp() creates the file readable and writable by the owner only. When the old dump
    // exists, its permission bits are copied so the replacement keeps them. Without an old dump
    // the temporary file's bits stay as they are.
    if (::stat(m_dumpFile.c_str(), &original) == 0) ::fchmod(fd, original.st_mode & 07777);
    std::size_t done = 0;
    // write() may take only part of the buffer or be interrupted by a signal. The loop goes on
    // from the last byte written, until all bytes are out.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("write");
        done += static_cast<std::size_t>(n);
    }
    // The data is flushed to disk before the rename, so the name never points at a file whose
    // content is not yet stored.
    if (::fsync(fd) != 0) fail("flush");
    if (::close(fd) != 0) {
        const std::string reason = errnoText();
        ::unlink(pattern.c_str());
        throw CardReaderError("Cannot write the card dump " + name + ": " + reason);
    }
    if (::rename(pattern.c_str(), m_dumpFile.c_str()) != 0) {
        const std::string reason = errnoText();
        ::unlink(pattern.c_str());
        throw CardReaderError("Cannot replace the card dump " + name + ": " + reason);
    }
    // The rename itself is durable only once the folder is flushed.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return bytes;
}

std::optional<CardIdentity> DumpCardReader::request(std::uint8_t requestCode) {
    // Only the two request codes of ICardReader are answered. Block 0 holds the identity: UID in
    // bytes 0 to 3, SAK in byte 5, ATQA in bytes 6 and 7.
    if (requestCode != 0x26 && requestCode != 0x52) return std::nullopt;
    const auto loaded = current();
    if (!loaded) return std::nullopt;
    const SimulatedCard::Block block0 = loaded->card.block(0);
    CardIdentity identity;
    std::copy_n(block0.begin(), 4, identity.uid.begin());
    identity.sak = block0[5];
    identity.atqa = {block0[6], block0[7]};
    return identity;
}

bool DumpCardReader::readBlocks(std::uint8_t keyType, int firstBlock, int count, const Key& key,
                                std::span<std::uint8_t> out) {
    auto loaded = current();
    if (!loaded) return false;
    return loaded->card.readBlocks(keyType, firstBlock, count, key, out);
}

bool DumpCardReader::writeBlocks(std::uint8_t keyType, int firstBlock, int count, const Key& key,
                                 std::span<const std::uint8_t> data) {
    auto loaded = current();
    if (!loaded) return false;
    // The write goes to a copy of the card. If the card refuses, nothing is saved and the kept
    // card stays as it was.
    SimulatedCard card = loaded->card;
    if (!card.writeBlocks(keyType, firstBlock, count, key, data)) return false;
    std::vector<std::uint8_t> bytes = save(*loaded, card);
    // Inside a transaction, the saved card replaces the kept one, so later reads of the same
    // operation see the write without reading the file again. Outside a transaction, the next call
    // reads the file afresh anyway.
    if (m_inTransaction) m_kept = Loaded{std::move(card), std::move(bytes)};
    return true;
}

}  // namespace lumo::engine
