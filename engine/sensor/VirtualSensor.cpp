/*
 * Implements the virtual sensor on a QTimer of the GUI thread. poll() asks nextFeedFile for the
 * first settled file and posts a queued call to takeFeedFile, which reads, removes and decodes it
 * and passes the press to deliver(). deliver() calls onPress and holds m_delivering meanwhile,
 * which stops polling and posted takes. open(), close(), signal() and the destructor publish the
 * state through publishState(), which writes the state file named once in the constructor.
 */
#include "engine/sensor/VirtualSensor.h"

#include <QTimer>
#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "engine/base/EngineCodes.h"
#include "engine/image/ImageLoader.h"
#include "engine/sensor/SensorFeed.h"
#include "platform/file/RegularFile.h"

namespace fs = std::filesystem;

namespace lumo::engine {

// The state file is worked out once from the folder, so the feed folder stays fixed for the
// object's life. A non-positive interval falls back to 100 ms.
VirtualSensor::VirtualSensor(Options options) : m_options(std::move(options)) {
    if (m_options.feedFolder.empty()) m_options.feedFolder = defaultFeedFolder();
    if (m_options.serialNumber.empty()) m_options.serialNumber = kDefaultSerialNumber;
    if (m_options.pollIntervalMs <= 0) m_options.pollIntervalMs = 100;
    m_stateFile = sensorStateFile(m_options.feedFolder);
}

VirtualSensor::~VirtualSensor() {
    if (!m_open) return;
    m_open = false;
    m_signals = {};
    publishState();
}

// ensureFeedFolder throws before anything changes, so a failed open leaves the sensor closed. The
// timer is made once and reused on reopening; clearing m_lastLook means files seen before must
// settle on two new looks.
int VirtualSensor::open() {
    if (m_open) return StartOk;
    ensureFeedFolder(m_options.feedFolder);
    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setInterval(m_options.pollIntervalMs);
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { poll(); });
    }
    m_lastLook.clear();
    m_timer->start();
    m_open = true;
    publishState();
    return StartOk;
}

// Clearing m_takeScheduled lets poll() post again after a reopen. The state is published only when
// the sensor was open, and onSignalsChanged runs only when some signal was on.
void VirtualSensor::close() {
    if (m_timer) m_timer->stop();
    m_takeScheduled = false;
    const bool wasOpen = m_open;
    m_open = false;
    const bool signalsChanged = m_signals != SensorSignals{};
    m_signals = {};
    if (wasOpen) publishState();
    if (signalsChanged) {
        if (auto handler = onSignalsChanged) handler(m_signals);
    }
}

// Returns 0 when closed or for an unknown code, and 1 otherwise even when nothing changed;
// publishing and the handler happen only on a real change.
int VirtualSensor::signal(int code, bool on) {
    if (!m_open) return 0;
    SensorSignals next = m_signals;
    switch (code) {
        case SignalGreenLight:
            next.greenLight = on;
            break;
        case SignalRedLight:
            next.redLight = on;
            break;
        case SignalBeeper:
            next.beeper = on;
            break;
        default:
            return 0;
    }
    if (next != m_signals) {
        m_signals = next;
        publishState();
        if (auto handler = onSignalsChanged) handler(m_signals);
    }
    return 1;
}

void VirtualSensor::publishState() {
    const SensorState state = ownSensorState(m_open, m_signals);
    // Only a closing publish checks the file: it keeps a state of another live process that is
    // open.
    if (!m_open) {
        // Someone else opened a sensor on this folder since: their state stays.
        const auto current = readSensorState(m_stateFile);
        if (current && current->pid != state.pid && current->open &&
            processAlive(current->pid, current->startTime))
            return;
    }
    try {
        writeSensorState(m_stateFile, state);
    } catch (const std::exception& e) {
        // warned is shared by every instance, so a failing state file is reported once per
        // process.
        static bool warned = false;
        if (!warned) qWarning("virtual sensor: %s", e.what());
        warned = true;
    }
}

bool VirtualSensor::press(const GrayImage& image, const std::string& source) {
    if (!m_open) return false;
    SensorPress p;
    p.image = image;
    p.source = source;
    deliver(p);
    return true;
}

// A file that cannot be loaded still gives a press, whose error holds the reason and whose image
// stays empty.
bool VirtualSensor::pressFile(const fs::path& file, int dpi) {
    if (!m_open) return false;
    SensorPress p;
    p.source = file.string();
    try {
        p.image = loadImage(file.string(), dpi);
    } catch (const std::exception& e) {
        p.error = e.what();
    }
    deliver(p);
    return true;
}

bool VirtualSensor::takeNextFeedFile() {
    if (!m_open || m_delivering) return false;
    const fs::path file = nextFeedFile(false);
    return !file.empty() && takeFeedFile(file);
}

void VirtualSensor::poll() {
    if (!m_open || m_delivering || m_takeScheduled) return;
    const fs::path file = nextFeedFile(true);
    if (file.empty()) return;
    // The press is delivered from a posted call, not from inside the timer's own activation:
    // Qt does not fire timers in loops nested inside a timer activation, so a handler that
    // waits on a timer of its own (a pause, a modal box) would wait for ever.
    m_takeScheduled = true;
    // m_takeScheduled allows one pending take at a time. If the sensor closed or a delivery
    // started before the call runs, the file stays in the folder for a later look.
    QMetaObject::invokeMethod(
        m_timer.get(),
        [this, file] {
            m_takeScheduled = false;
            if (m_open && !m_delivering) takeFeedFile(file);
        },
        Qt::QueuedConnection);
}

// Hidden names, stuck names and anything not a regular file are skipped, and paths are sorted so
// names decide the order. With settled, a file is chosen only when its size and time equal the
// previous look, e.g. 100 bytes at t1 on both looks. When the first file is still changing the
// loop stops, so later files are not recorded this time.
fs::path VirtualSensor::nextFeedFile(bool settled) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(m_options.feedFolder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || m_stuck.count(name)) continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());

    std::map<std::string, std::pair<std::uintmax_t, long long>> look;
    fs::path chosen;
    for (const fs::path& file : files) {
        std::error_code statError;
        const auto size = fs::file_size(file, statError);
        const auto time = fs::last_write_time(file, statError);
        if (statError) continue;
        const auto stamp =
            std::make_pair(size, static_cast<long long>(time.time_since_epoch().count()));
        const std::string name = file.filename().string();
        look[name] = stamp;
        if (chosen.empty()) {
            auto before = m_lastLook.find(name);
            if (!settled || (before != m_lastLook.end() && before->second == stamp)) chosen = file;
            // The first file in order goes first: a later one that settled earlier waits.
            if (settled && chosen.empty()) break;
        }
    }
    m_lastLook = std::move(look);
    return chosen;
}

// A missing file returns false with no press. A file that is unreadable for any other reason is
// still removed and gives a press with an error, so it is taken only once.
bool VirtualSensor::takeFeedFile(const fs::path& file) {
    SensorPress p;
    p.source = file.string();
    // A FIFO dropped into the folder is refused, not waited on; a file beyond the size of any
    // fingerprint image is refused unread.
    const platform::FileRead read = platform::readRegularFile(file, kMaxImageFileBytes);
    if (read.status == platform::FileReadStatus::Missing) return false;  // taken away meanwhile
    if (!read) {
        p.error =
            "Cannot read the press file " + file.string() + ": " + read.reason(kMaxImageFileBytes);
    }
    const std::vector<std::uint8_t> bytes(read.bytes.begin(), read.bytes.end());
    std::error_code ec;
    fs::remove(file, ec);
    // A file that cannot be removed is remembered as stuck, so the next look does not take it
    // again and again.
    if (ec) m_stuck.insert(file.filename().string());
    // Forgetting the stamp means a new file of the same name must settle afresh.
    m_lastLook.erase(file.filename().string());

    if (p.error.empty()) {
        try {
            // A dpi of 0 (none in the name) leaves the resolution to decodeImage.
            p.image = decodeImage(bytes, feedFileDpi(file.filename().string()), file.string());
        } catch (const std::exception& e) {
            p.error = e.what();
        }
    }
    deliver(p);
    return true;
}

void VirtualSensor::deliver(const SensorPress& press) {
    // Only the outermost call clears m_delivering, so a press made from inside a handler does not
    // reopen taking early; an exception restores the flag and is thrown again.
    const bool outer = !m_delivering;
    m_delivering = true;
    try {
        if (auto handler = onPress) handler(press);
    } catch (...) {
        if (outer) m_delivering = false;
        throw;
    }
    if (outer) m_delivering = false;
}

}  // namespace lumo::engine
