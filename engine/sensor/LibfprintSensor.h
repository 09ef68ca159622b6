// LibfprintSensor: a USB fingerprint scanner reached through libfprint, used only to capture
// images (the engine extracts and matches them itself).
//
// open() lists the scanners libfprint sees, keeps the ones that deliver images (match-on-chip
// scanners cannot: they are skipped, and lastProblem() says so), opens the one at `index` and
// starts waiting for a finger. Every capture becomes one press: the image with the device's
// resolution (500 dpi when the device reports none). libfprint's retry outcomes (too short,
// centre the finger, remove the finger, a press it could not read) are presses without an image
// that carry a quality code and a hint. After each press the next capture starts, until
// close(). A device error is only logged and the capture starts again after a pause; an unplugged
// scanner, or one that fails three times in a row, stops capturing with a fault (a press whose
// fault is set and whose error says what happened and what to do).
//
// Everything is asynchronous on the GLib main context of the GUI thread, which Qt's GLib event
// dispatcher runs (without it, a timer of the sensor runs the context). open() waits for the
// device to open in a local event loop (user input excluded). close() cancels the capture in
// progress and closes the device in the background; callbacks that arrive later reach no
// sensor. The next open() waits until earlier closes have finished, so a device can be opened
// again right away.
//
// Owned by the engine; GUI thread only; needs a Qt application object. open() answers 2 when no
// usable scanner is connected and throws SensorError when the scanner cannot be opened (held by
// another program, no permission, a device fault), with what to do in the message.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/sensor/ISensor.h"

namespace lumo::engine {

// A scanner as libfprint lists it.
struct LibfprintDevice {
    std::string driver;    // "uru4000", "virtual_image", ...
    std::string deviceId;  // libfprint's id of the device (stable while it stays plugged in)
    std::string name;      // the product name
    bool canCapture = false;
};

// The scanners libfprint sees now (image devices and the others), in libfprint's order.
// Runs libfprint's device enumeration on the GUI thread's main context.
std::vector<LibfprintDevice> listLibfprintDevices();

// The text a user reads about scanners that cannot serve ("... matches fingers on the chip and
// gives no images"); empty when every listed scanner can capture.
std::string unusableScannersText(const std::vector<LibfprintDevice>& devices);

class LibfprintSensor : public ISensor {
public:
    struct Options {
        // Which of the image-capable scanners (0 the first).
        int index = 0;
        // How long open() waits for the device, in milliseconds.
        int openTimeoutMs = 15000;
    };

    explicit LibfprintSensor(Options options);
    ~LibfprintSensor() override;
    LibfprintSensor(const LibfprintSensor&) = delete;
    LibfprintSensor& operator=(const LibfprintSensor&) = delete;

    int open() override;
    void close() override;
    bool isOpen() const override;
    // "<driver>:<device id>", empty before a device was opened.
    std::string serialNumber() const override { return m_serialNumber; }
    // libfprint controls no lights or beeper: always 0.
    int signal(int code, bool on) override;

    // Why the latest open() found no usable scanner, empty when it found one.
    const std::string& lastProblem() const { return m_lastProblem; }
    // True while a capture waits for a finger (or is being read).
    bool capturing() const;

    // Waits (running the event loop) until every device this process closed is closed; false
    // when that took longer than timeoutMs.
    static bool waitForClosedDevices(int timeoutMs);

    struct Session;

private:
    Options m_options;
    std::shared_ptr<Session> m_session;
    std::string m_serialNumber;
    std::string m_lastProblem;
};

}  // namespace lumo::engine
