// Backends: the sensors and card readers the engine can work with, one table row each, chosen
// by the engine settings Sensor and CardModule (EngineSettings.h).
//
// A row names the backend and says how to make it from the settings. A row without a maker is
// a backend this build does not carry: a sensor row then says what StartEngine answers (no
// driver, no sensor), a card reader row means "no card module". Rows marked `offered` are the
// ones the message about an unknown setting lists. Adding a backend (a scanner through
// libfprint, a reader through PC/SC) is giving its row a maker.
//
// The tables are constant; any thread. Choosing an unknown name throws EngineError naming the
// setting and the offered values.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/card/ICardReader.h"
#include "engine/runtime/EngineSettings.h"
#include "engine/sensor/ISensor.h"

namespace lumo::engine {

struct SensorBackend {
    std::string name;
    // Makes the sensor, not yet open; empty for a backend this build does not carry.
    std::function<std::unique_ptr<ISensor>(const EngineSettings&)> make;
    // What StartEngine answers for a backend without a maker (a StartCode).
    int startCodeWithout = 0;
    // Runs once the sensor has opened (may be empty).
    std::function<void(const EngineSettings&, ISensor&)> opened;
    bool offered = true;
};

struct CardReaderBackend {
    std::string name;
    // Makes the reader; empty for a backend this build does not carry (no card module).
    std::function<std::unique_ptr<ICardReader>(const EngineSettings&)> make;
    bool offered = true;
};

const std::vector<SensorBackend>& sensorBackends();
const std::vector<CardReaderBackend>& cardReaderBackends();

// The row of settings.sensor / settings.cardModule.
const SensorBackend& sensorBackend(const EngineSettings& settings);
const CardReaderBackend& cardReaderBackend(const EngineSettings& settings);

}  // namespace lumo::engine
