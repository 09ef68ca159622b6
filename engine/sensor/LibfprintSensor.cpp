// GLib's headers use "signals" as a name: libfprint comes before any Qt header, and this file is
// compiled with QT_NO_KEYWORDS.
#include "engine/sensor/LibfprintSensor.h"

#include <fprint.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

#include "engine/image/ImageError.h"
#include "engine/image/ImageLoader.h"

namespace lumo::engine {

namespace {

// Quality codes of a press (the engine's ImageQuality values).
constexpr int kQualityEmpty = 1;
constexpr int kQualityTooSmall = 2;
constexpr int kQualityLowContrast = 3;
constexpr int kQualityTooFewMinutiae = 5;

// A device error that repeats this often in a row stops the capturing.
constexpr int kMaxFailuresInRow = 3;
constexpr int kRetryAfterFailureMs = 1000;

// Devices closed by this process whose close has not completed yet.
int g_pendingCloses = 0;

std::string text(const char* value) { return value ? std::string(value) : std::string(); }

// An error's message without its final full stop, to go inside a sentence of ours.
std::string messageOf(const GError* error) {
    std::string message = text(error->message);
    while (!message.empty() && (message.back() == '.' || message.back() == ' ')) message.pop_back();
    return message;
}

std::string describeDevice(FpDevice* device) {
    return text(fp_device_get_name(device)) + " (driver " + text(fp_device_get_driver(device)) +
           ")";
}

// The process id of a running fprintd, 0 when none runs.
long fprintdProcess() {
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream comm(it->path() / "comm");
        std::string command;
        if (std::getline(comm, command) && command == "fprintd") return std::stol(name);
    }
    return 0;
}

std::string heldByAnotherProgramAdvice() {
    const long pid = fprintdProcess();
    if (pid > 0) {
        return "The fingerprint service fprintd (process " + std::to_string(pid) +
               ") holds the scanner, for example while a lock or login screen waits for a "
               "finger: unlock the screen or stop the service (sudo systemctl stop fprintd), "
               "then start again.";
    }
    return "Another program holds the scanner: close it (or stop the fingerprint service with "
           "sudo systemctl stop fprintd), then start again.";
}

// The message of an error that prevented opening the scanner.
std::string openFailure(FpDevice* device, const GError* error) {
    const std::string what = "The fingerprint scanner " + describeDevice(device) +
                             " cannot be opened: " + messageOf(error) + ". ";
    if (error->domain == FP_DEVICE_ERROR) {
        switch (error->code) {
            case FP_DEVICE_ERROR_BUSY:
            case FP_DEVICE_ERROR_ALREADY_OPEN:
                return what + heldByAnotherProgramAdvice();
            case FP_DEVICE_ERROR_REMOVED:
                return what + "It was unplugged: plug it in again, then start again.";
            default:
                break;
        }
    }
    const std::string message = text(error->message);
    if (message.find("ccess") != std::string::npos ||
        message.find("ermission") != std::string::npos)
        return what +
               "This user may not use the USB device: install the scanner's udev rule (see "
               "\"Real scanners\" in the README) and plug the scanner in again.";
    if (message.find("usy") != std::string::npos) return what + heldByAnotherProgramAdvice();
    return what + "Plug the scanner in again, then start again.";
}

// A retry outcome as a poor press: its quality code and the hint for the user.
std::pair<int, std::string> retryPress(int code) {
    switch (code) {
        case FP_DEVICE_RETRY_TOO_SHORT:
            return {kQualityTooSmall, "The swipe was too short: swipe the whole finger again."};
        case FP_DEVICE_RETRY_CENTER_FINGER:
            return {kQualityTooSmall, "The finger was not centred: place it in the middle."};
        case FP_DEVICE_RETRY_REMOVE_FINGER:
            return {kQualityLowContrast, "Lift the finger off the scanner and press again."};
        default:
            return {kQualityTooFewMinutiae, "The press could not be read: press again."};
    }
}

// Runs the default GLib main context from a Qt timer when Qt's event dispatcher does not (Qt
// built or started without GLib).
class GlibPump {
public:
    static void ensure() {
        static GlibPump* pump = nullptr;
        if (pump) return;
        const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        if (dispatcher && dispatcher->inherits("QEventDispatcherGlib")) return;
        pump = new GlibPump;  // lives as long as the application's event loop
    }

private:
    GlibPump() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
        });
        m_timer.start();
    }
    QTimer m_timer;
};

}  // namespace

// What libfprint callbacks reach. It outlives the sensor while a callback may still come:
// every asynchronous call holds a reference. `sensor` is cleared when the sensor lets go.
struct LibfprintSensor::Session {
    LibfprintSensor* sensor = nullptr;
    FpContext* context = nullptr;
    FpDevice* device = nullptr;
    GCancellable* cancellable = nullptr;

    bool openDone = false;
    GError* openError = nullptr;
    bool open = false;
    bool capturing = false;
    bool stopped = false;  // capturing given up (device gone or failing)
    bool closing = false;
    int failuresInRow = 0;
    std::string deviceText;

    ~Session() {
        if (openError) g_error_free(openError);
        if (cancellable) g_object_unref(cancellable);
        if (device) g_object_unref(device);
        if (context) g_object_unref(context);
    }
};

namespace {

using SessionPtr = std::shared_ptr<LibfprintSensor::Session>;

// The user data of an asynchronous call: a reference to the session, released by the callback.
gpointer hold(const SessionPtr& session) { return new SessionPtr(session); }
SessionPtr release(gpointer data) {
    std::unique_ptr<SessionPtr> held(static_cast<SessionPtr*>(data));
    return *held;
}

void startCapture(const SessionPtr& session);

void onClosed(GObject* source, GAsyncResult* result, gpointer data) {
    SessionPtr session = release(data);
    GError* error = nullptr;
    if (!fp_device_close_finish(FP_DEVICE(source), result, &error)) {
        // An unplugged scanner has nothing left to close.
        if (!g_error_matches(error, FP_DEVICE_ERROR, FP_DEVICE_ERROR_REMOVED))
            qWarning("fingerprint scanner %s: closing failed: %s", session->deviceText.c_str(),
                     error->message);
        g_error_free(error);
    }
    session->open = false;
    --g_pendingCloses;
}

// Closes the device once no capture runs any more (a running one was cancelled and ends soon).
void closeWhenIdle(const SessionPtr& session) {
    if (!session->closing || session->capturing || !session->open) return;
    session->open = false;
    ++g_pendingCloses;
    // A fresh cancellable: the capture's one is cancelled, and the close must run.
    fp_device_close(session->device, nullptr, onClosed, hold(session));
}

void deliver(const SessionPtr& session, SensorPress press) {
    // Posted: handlers may run event loops of their own, which is no place for a GLib callback.
    QTimer::singleShot(0, [session, press = std::move(press)] {
        LibfprintSensor* sensor = session->sensor;
        if (!sensor || session->closing || !sensor->onPress) return;
        sensor->onPress(press);
    });
}

SensorPress pressFromImage(FpImage* image, const std::string& source) {
    SensorPress press;
    press.source = source;
    gsize size = 0;
    const guchar* data = fp_image_get_data(image, &size);
    const double ppmm = fp_image_get_ppmm(image);
    int dpi = ppmm > 0 ? static_cast<int>(std::lround(ppmm * 25.4)) : 500;
    // A resolution no scanner has is a driver's slip, not the image's.
    if (dpi < kMinScannerDpi || dpi > kMaxScannerDpi) dpi = 500;
    try {
        press.image = imageFromRaw(static_cast<int>(fp_image_get_width(image)),
                                   static_cast<int>(fp_image_get_height(image)), dpi, data, size);
    } catch (const ImageError& e) {
        press.error = "the scanner's image cannot be used: " + std::string(e.what());
        press.failedQuality = kQualityEmpty;
    }
    return press;
}

void onCaptured(GObject* source, GAsyncResult* result, gpointer data) {
    SessionPtr session = release(data);
    GError* error = nullptr;
    FpImage* image = fp_device_capture_finish(FP_DEVICE(source), result, &error);
    session->capturing = false;
    if (session->closing || !session->sensor) {
        if (image) g_object_unref(image);
        if (error) g_error_free(error);
        closeWhenIdle(session);
        return;
    }

    SensorPress press;
    press.source = session->deviceText;
    bool again = true;
    bool report = true;
    int delayMs = 0;
    if (image) {
        press = pressFromImage(image, session->deviceText);
        g_object_unref(image);
        session->failuresInRow = 0;
    } else if (error->domain == FP_DEVICE_RETRY) {
        auto [quality, hint] = retryPress(error->code);
        press.failedQuality = quality;
        press.error = hint;
        session->failuresInRow = 0;
    } else if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        again = false;  // cancelled from outside this sensor: nothing to report
    } else if (g_error_matches(error, FP_DEVICE_ERROR, FP_DEVICE_ERROR_REMOVED)) {
        press.error = "The fingerprint scanner " + session->deviceText +
                      " was unplugged: plug it in again, then try again.";
        press.fault = true;
        again = false;
    } else if (++session->failuresInRow >= kMaxFailuresInRow) {
        press.error = "The fingerprint scanner " + session->deviceText + " failed " +
                      std::to_string(session->failuresInRow) +
                      " times in a row (the last time: " + messageOf(error) +
                      "): unplug it and plug it in again, then try again.";
        press.fault = true;
        again = false;
    } else {
        // A single slip of the device: nobody pressed anything, so no press is reported; the
        // capture starts again after a pause.
        qWarning("fingerprint scanner %s reported an error, capturing again: %s",
                 session->deviceText.c_str(), error->message);
        report = false;
        delayMs = kRetryAfterFailureMs;
    }
    const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (error) g_error_free(error);

    if (again) {
        // The next capture starts once libfprint has finished this one (it returns from here).
        QTimer::singleShot(delayMs, [session] {
            if (session->sensor && !session->closing && !session->capturing) startCapture(session);
        });
    } else {
        session->stopped = true;
    }
    if (report && !cancelled) deliver(session, std::move(press));
}

void startCapture(const SessionPtr& session) {
    session->capturing = true;
    fp_device_capture(session->device, TRUE, session->cancellable, onCaptured, hold(session));
}

void onOpened(GObject* source, GAsyncResult* result, gpointer data) {
    SessionPtr session = release(data);
    GError* error = nullptr;
    if (fp_device_open_finish(FP_DEVICE(source), result, &error)) {
        session->open = true;
    } else {
        session->openError = error;
    }
    session->openDone = true;
    // Opened after the sensor gave up waiting: close it again.
    if (session->open && session->closing) closeWhenIdle(session);
}

// Runs the event loop (without user input) until done() or the deadline; false on timeout.
template <typename Done>
bool waitUntil(Done done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QEventLoop loop;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
        tick.start(10);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return true;
}

}  // namespace

std::vector<LibfprintDevice> listLibfprintDevices() {
    GlibPump::ensure();
    FpContext* context = fp_context_new();
    std::vector<LibfprintDevice> devices;
    GPtrArray* list = fp_context_get_devices(context);
    for (guint i = 0; list && i < list->len; ++i) {
        auto* device = FP_DEVICE(g_ptr_array_index(list, i));
        devices.push_back({text(fp_device_get_driver(device)),
                           text(fp_device_get_device_id(device)), text(fp_device_get_name(device)),
                           fp_device_has_feature(device, FP_DEVICE_FEATURE_CAPTURE) != FALSE});
    }
    g_object_unref(context);
    return devices;
}

std::string unusableScannersText(const std::vector<LibfprintDevice>& devices) {
    std::string result;
    for (const LibfprintDevice& device : devices) {
        if (device.canCapture) continue;
        if (!result.empty()) result += " ";
        result += "The fingerprint scanner " + device.name + " (driver " + device.driver +
                  ") matches fingers on its own chip and gives no images, so it cannot be used.";
    }
    return result;
}

LibfprintSensor::LibfprintSensor(Options options) : m_options(options) {}

LibfprintSensor::~LibfprintSensor() {
    onPress = nullptr;
    close();
}

bool LibfprintSensor::isOpen() const { return m_session && !m_session->closing; }

bool LibfprintSensor::capturing() const { return m_session && m_session->capturing; }

int LibfprintSensor::signal(int /*code*/, bool /*on*/) { return 0; }

bool LibfprintSensor::waitForClosedDevices(int timeoutMs) {
    return waitUntil([] { return g_pendingCloses == 0; }, timeoutMs);
}

int LibfprintSensor::open() {
    if (isOpen()) return 0;
    m_lastProblem.clear();
    GlibPump::ensure();
    if (!waitForClosedDevices(m_options.openTimeoutMs)) {
        throw SensorError(
            "The fingerprint scanner closed earlier does not finish closing: "
            "unplug it, plug it in again and start again.");
    }

    auto session = std::make_shared<Session>();
    session->context = fp_context_new();
    GPtrArray* list = fp_context_get_devices(session->context);
    std::vector<LibfprintDevice> seen;
    std::vector<FpDevice*> usable;
    for (guint i = 0; list && i < list->len; ++i) {
        auto* device = FP_DEVICE(g_ptr_array_index(list, i));
        const bool canCapture = fp_device_has_feature(device, FP_DEVICE_FEATURE_CAPTURE);
        seen.push_back({text(fp_device_get_driver(device)), text(fp_device_get_device_id(device)),
                        text(fp_device_get_name(device)), canCapture});
        if (canCapture) usable.push_back(device);
    }
    if (m_options.index < 0 || static_cast<std::size_t>(m_options.index) >= usable.size()) {
        if (usable.empty()) {
            m_lastProblem = "No fingerprint scanner that gives images is connected.";
        } else {
            m_lastProblem = "SensorIndex " + std::to_string(m_options.index) +
                            " names no scanner: " + std::to_string(usable.size()) +
                            " scanner(s) that give images are connected, counted from 0.";
        }
        if (std::string others = unusableScannersText(seen); !others.empty())
            m_lastProblem += " " + others;
        qWarning("fingerprint scanner: %s", m_lastProblem.c_str());
        return 2;
    }

    FpDevice* device = usable[static_cast<std::size_t>(m_options.index)];
    session->device = FP_DEVICE(g_object_ref(device));
    session->cancellable = g_cancellable_new();
    session->deviceText = describeDevice(device);
    fp_device_open(device, session->cancellable, onOpened, hold(session));
    const bool done = waitUntil([&] { return session->openDone; }, m_options.openTimeoutMs);
    if (!done || session->openError) {
        std::string message = done ? openFailure(device, session->openError)
                                   : "The fingerprint scanner " + session->deviceText +
                                         " does not answer: unplug it, plug it in again and "
                                         "start again.";
        // A late open is closed by its callback.
        session->closing = true;
        g_cancellable_cancel(session->cancellable);
        throw SensorError(message);
    }

    m_serialNumber =
        text(fp_device_get_driver(device)) + ":" + text(fp_device_get_device_id(device));
    session->sensor = this;
    m_session = session;
    startCapture(session);
    return 0;
}

void LibfprintSensor::close() {
    if (!m_session) return;
    SessionPtr session = std::move(m_session);
    session->sensor = nullptr;
    session->closing = true;
    g_cancellable_cancel(session->cancellable);
    // With a capture running, its callback (cancelled) closes the device.
    closeWhenIdle(session);
}

}  // namespace lumo::engine
