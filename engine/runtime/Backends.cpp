#include "engine/runtime/Backends.h"

#include "engine/base/EngineCodes.h"
#include "engine/base/EngineError.h"
#include "engine/card/DumpCardReader.h"
#ifdef LUMO_HAVE_PCSC
#include "engine/card/PcscCardReader.h"
#endif
#include "engine/runtime/ScannerWindowStarter.h"
#include "engine/sensor/VirtualSensor.h"
#ifdef LUMO_HAVE_LIBFPRINT
#include "engine/sensor/LibfprintSensor.h"
#endif

namespace lumo::engine {

namespace {

std::unique_ptr<ISensor> makeVirtualSensor(const EngineSettings& settings) {
    VirtualSensor::Options options;
    options.feedFolder = settings.feedFolder();
    if (!settings.sensorSN.empty()) options.serialNumber = settings.sensorSN;
    return std::make_unique<VirtualSensor>(options);
}

#ifdef LUMO_HAVE_LIBFPRINT
std::unique_ptr<ISensor> makeLibfprintSensor(const EngineSettings& settings) {
    LibfprintSensor::Options options;
    options.index = settings.sensorIndex;
    return std::make_unique<LibfprintSensor>(options);
}
#endif

// The first scanner libfprint has that gives images, else the virtual scanner.
std::unique_ptr<ISensor> makeAutoSensor(const EngineSettings& settings) {
#ifdef LUMO_HAVE_LIBFPRINT
    for (const LibfprintDevice& device : listLibfprintDevices()) {
        if (device.canCapture) return makeLibfprintSensor(settings);
    }
#endif
    return makeVirtualSensor(settings);
}

// The virtual scanner's window, beside the program; a real scanner needs none.
void startWindowOfVirtualSensor(const EngineSettings& settings, ISensor& sensor) {
    if (dynamic_cast<VirtualSensor*>(&sensor)) startScannerWindowOnce(settings);
}

std::unique_ptr<ICardReader> makeDumpCardReader(const EngineSettings& settings) {
    return std::make_unique<DumpCardReader>(settings.cardDump);
}

// A PC/SC reader when one is attached (and no dump file is named), else the simulated one.
std::unique_ptr<ICardReader> makeAutoCardReader(const EngineSettings& settings) {
#ifdef LUMO_HAVE_PCSC
    if (settings.cardDump.empty()) {
        auto reader = std::make_unique<PcscCardReader>(settings.cardReader);
        try {
            if (reader->queryModule()) return reader;
        } catch (const CardReaderError&) {
            // pcscd is not running: no PC/SC reader can be present.
        }
    }
#endif
    return makeDumpCardReader(settings);
}

// "a, b or c" of the offered rows.
template <typename Row>
std::string offeredNames(const std::vector<Row>& rows) {
    std::vector<std::string> names;
    for (const Row& row : rows) {
        if (row.offered) names.push_back(row.name);
    }
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
        text += names[i];
    }
    return text;
}

template <typename Row>
const Row& rowNamed(const std::vector<Row>& rows, const std::string& name, const char* what,
                    const char* setting) {
    for (const Row& row : rows) {
        if (row.name == name) return row;
    }
    throw EngineError("Unknown " + std::string(what) + " \"" + name + "\" in the engine setting " +
                      setting + ": use " + offeredNames(rows));
}

}  // namespace

const std::vector<SensorBackend>& sensorBackends() {
    static const std::vector<SensorBackend> rows = {
        // A real scanner when one is connected, else the virtual one.
        {"auto", makeAutoSensor, StartOk, startWindowOfVirtualSensor, true},
        // The virtual scanner, fed from a folder; its window starts beside the program.
        {"virtual", makeVirtualSensor, StartOk, startWindowOfVirtualSensor, true},
        {"none", nullptr, StartNoSensor, nullptr, true},
        {"nodriver", nullptr, StartNoDriver, nullptr, true},
#ifdef LUMO_HAVE_LIBFPRINT
        // Real scanners that give images, through libfprint.
        {"libfprint", makeLibfprintSensor, StartOk, nullptr, true},
#else
        // Real scanners through libfprint: not in this build, so their driver is missing.
        {"libfprint", nullptr, StartNoDriver, nullptr, false},
#endif
    };
    return rows;
}

const std::vector<CardReaderBackend>& cardReaderBackends() {
    static const std::vector<CardReaderBackend> rows = {
        // The simulated module, whose card is the dump file CardDump names.
        {"auto", makeAutoCardReader, true},
        {"simulated", makeDumpCardReader, true},
        {"none", nullptr, true},
#ifdef LUMO_HAVE_PCSC
        // A contactless reader through PC/SC, the one CardReader names (or the first found).
        {"pcsc",
         [](const EngineSettings& settings) -> std::unique_ptr<ICardReader> {
             return std::make_unique<PcscCardReader>(settings.cardReader);
         },
         true},
#else
        // Readers through PC/SC: not in this build, so there is no card module.
        {"pcsc", nullptr, false},
#endif
    };
    return rows;
}

const SensorBackend& sensorBackend(const EngineSettings& settings) {
    return rowNamed(sensorBackends(), settings.sensor, "sensor", "Sensor");
}

const CardReaderBackend& cardReaderBackend(const EngineSettings& settings) {
    return rowNamed(cardReaderBackends(), settings.cardModule, "card module", "CardModule");
}

}  // namespace lumo::engine
