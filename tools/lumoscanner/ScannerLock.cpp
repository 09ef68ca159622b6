/*
 * Gives the virtual scanner a lock file named after the feed folder's sensor state file, with its
 * extension replaced.
 */
#include "tools/lumoscanner/ScannerLock.h"

#include <system_error>

#include "engine/sensor/SensorState.h"

namespace fs = std::filesystem;

namespace lumo::scanner {

fs::path scannerLockFile(const fs::path& feedFolder) {
    fs::path file = engine::sensorStateFile(feedFolder);
    file.replace_extension(".scanner-lock");
    return file;
}

win::SingleInstanceLock scannerLock(const fs::path& feedFolder) {
    const fs::path file = scannerLockFile(feedFolder);
    std::error_code ec;
    // The lock's folder is created first; a failure here is ignored and left to onFile.
    if (!file.parent_path().empty()) fs::create_directories(file.parent_path(), ec);
    return win::SingleInstanceLock::onFile(file);
}

}  // namespace lumo::scanner
