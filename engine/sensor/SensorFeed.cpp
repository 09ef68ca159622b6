/*
 * Works out the default feed folder, checks or creates feed folders, reads the resolution from a
 * feed file's name and copies images into the feed. ensureFeedFolder checks the default folder and
 * the lumo-sensor folder above it level by level (created 0700, refused when a link, a non-folder,
 * another user's or group- or world-writable) and takes a folder from the settings as it is.
 * dropIntoFeed calls ensureFeedFolder first, then writes the copy under a hidden ".part" name and
 * renames it. The final name carries the stamp and dpi suffix that name order and feedFileDpi rely
 * on.
 */
#include "engine/sensor/SensorFeed.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <system_error>
#include <vector>

#include "engine/image/ImageLoader.h"
#include "engine/sensor/ISensor.h"
#include "platform/file/RegularFile.h"

namespace fs = std::filesystem;

namespace lumo::engine {

// An empty XDG_RUNTIME_DIR counts as unset; when the temporary folder cannot be found, /tmp is
// used, e.g. uid 1000 gives /tmp/lumo-sensor-1000/feed.
fs::path defaultFeedFolder() {
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (runtimeDir && *runtimeDir) return fs::path(runtimeDir) / "lumo-sensor" / "feed";
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    return temp / ("lumo-sensor-" + std::to_string(::getuid())) / "feed";
}

namespace {

// One level of the default feed folder: made owner-only when missing, and refused when another
// user could have made it first to read or feed this user's presses.
void ensureOwnFolder(const fs::path& folder) {
    // mkdir makes one level only; EEXIST is let through so an existing folder gets the same checks
    // below as a new one.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw SensorError("Cannot create the sensor feed folder " + folder.string() + ": " +
                          std::strerror(errno));
    }
    struct stat st {};
    // lstat, not stat, so a symbolic link is seen as a link instead of being followed to its
    // target.
    if (::lstat(folder.c_str(), &st) != 0) {
        throw SensorError("Cannot look at the sensor feed folder " + folder.string() + ": " +
                          std::strerror(errno));
    }
    const std::string refused = "The sensor feed folder " + folder.string() + " is refused: ";
    const std::string remedy =
        " Another user may have placed it there to read or feed this user's presses: remove "
        "it (it is made anew, for this user only), or name a folder of your own with the "
        "SensorFeed setting.";
    if (S_ISLNK(st.st_mode)) throw SensorError(refused + "it is a symbolic link." + remedy);
    if (!S_ISDIR(st.st_mode)) throw SensorError(refused + "it is not a folder." + remedy);
    if (st.st_uid != ::geteuid()) {
        throw SensorError(refused + "it belongs to another user (user id " +
                          std::to_string(st.st_uid) + ")." + remedy);
    }
    // Group or other write is refused outright, while mere read or execute bits are cleared below:
    // mode 0755 gives 0755 & 077 = 055, non-zero, so it is changed to 0700.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        throw SensorError(refused + "other users may write into it." + remedy);
    }
    // Made by an earlier version, readable by all: the presses are this user's alone.
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        throw SensorError("Cannot make the sensor feed folder " + folder.string() +
                          " private: " + std::strerror(errno));
    }
}

}  // namespace

void ensureFeedFolder(const fs::path& folder) {
    if (folder.empty()) throw SensorError("The sensor feed folder is not set");
    std::error_code ec;
    if (folder == defaultFeedFolder()) {
        // Its own folder in a folder others share (the temporary folder): owner-only.
        const fs::path own = folder.parent_path();
        // Only the folder above lumo-sensor is made here, and any error is ignored: if it is still
        // missing, ensureOwnFolder's mkdir fails and reports it. The two checks go outer first
        // because each mkdir makes one level.
        fs::create_directories(own.parent_path(), ec);
        ensureOwnFolder(own);
        ensureOwnFolder(folder);
        return;
    }
    // create_directories reports no error for a folder that already exists, so is_directory is
    // what catches a plain file of that name.
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
        throw SensorError("Cannot create the sensor feed folder " + folder.string() + ": " +
                          (ec ? ec.message() : std::string("a file of that name is in the way")));
    }
}

// The dpi needs "-" or "." right before it and must be the last part before an extension without
// dots: "x-569dpi.tif" and "a.569DPI.png" give 569, "x569dpi.tif" gives 0. At most five digits
// keep stoi in range; "-123456dpi.tif" matches nothing and gives 0.
int feedFileDpi(const std::string& fileName) {
    static const std::regex pattern(R"([-.](\d{1,5})dpi\.[^.]+$)", std::regex::icase);
    std::smatch m;
    if (!std::regex_search(fileName, m, pattern)) return 0;
    return std::stoi(m[1].str());
}

namespace {

std::vector<char> readWholeFile(const fs::path& file) {
    const platform::FileRead read = platform::readRegularFile(file, kMaxImageFileBytes);
    if (!read) {
        throw SensorError("Cannot read the image file " + file.string() + ": " +
                          read.reason(kMaxImageFileBytes));
    }
    return std::vector<char>(read.bytes.begin(), read.bytes.end());
}

// write may take fewer bytes than asked, so the loop resumes at done; an interrupted call (EINTR)
// is simply retried.
void writeAll(int fd, const std::vector<char>& bytes, const fs::path& file) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw SensorError("Cannot write " + file.string() + ": " + std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

fs::path dropIntoFeed(const fs::path& folder, const fs::path& imageFile, int dpi) {
    ensureFeedFolder(folder);
    // The source is read whole before any file is made, so an unreadable source leaves the feed
    // folder untouched.
    const std::vector<char> bytes = readWholeFile(imageFile);

    // Nanoseconds since the epoch, zero-padded, keep drops of one machine in order; the
    // process id and a counter keep two drops of one moment apart.
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    char stamp[64];
    // Padding to 20 digits makes string order equal numeric order, since nanosecond counts can
    // differ in digit count.
    std::snprintf(stamp, sizeof stamp, "press-%020lld-%d-%u", static_cast<long long>(now),
                  static_cast<int>(::getpid()), counter++);
    std::string name = stamp;
    // The suffix has the form feedFileDpi reads back: scan.png with dpi 569 becomes
    // press-<stamp>-569dpi.png.
    if (dpi > 0) name += "-" + std::to_string(dpi) + "dpi";
    std::string extension = imageFile.extension().string();
    if (extension.empty()) extension = ".img";
    name += extension;

    const fs::path finalPath = folder / name;
    // The leading "." keeps the feed from taking the half-written file; O_EXCL never opens an
    // existing file, and 0600 keeps the copy private.
    const fs::path partPath = folder / ("." + name + ".part");
    int fd = ::open(partPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw SensorError("Cannot write into the sensor feed folder " + folder.string() + ": " +
                          std::strerror(errno));
    }
    // On any failure the part file is closed and removed before the error goes on, so no hidden
    // leftovers pile up.
    try {
        writeAll(fd, bytes, partPath);
        if (::fsync(fd) != 0) throw SensorError("Cannot write " + partPath.string());
    } catch (...) {
        ::close(fd);
        ::unlink(partPath.c_str());
        throw;
    }
    ::close(fd);
    // rename within one folder swaps the name in one step: a reader sees no file or the whole
    // file. errno is saved first because unlink may change it.
    if (::rename(partPath.c_str(), finalPath.c_str()) != 0) {
        const int err = errno;
        ::unlink(partPath.c_str());
        throw SensorError("Cannot place the press in " + folder.string() + ": " +
                          std::strerror(err));
    }
    return finalPath;
}

}  // namespace lumo::engine
