// EngineCodes: the answer codes the engine shares with its sensors and its users.
//
// StartCode is what StartEngine (and a sensor's open()) answers; SignalCode selects a sensor
// signal in SignalSensor. Plain constants; any thread.
#pragma once

namespace lumo::engine {

// Codes of StartEngine.
enum StartCode : int { StartOk = 0, StartNoDriver = 1, StartNoSensor = 2 };

// Codes of SignalSensor.
enum SignalCode : int { SignalGreenLight = 11, SignalRedLight = 12, SignalBeeper = 13 };

}  // namespace lumo::engine
