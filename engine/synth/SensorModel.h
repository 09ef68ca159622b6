// SensorModel: what sensors other than a 500 dpi optical one make of a synthetic impression.
//
//   capacitive  grey background, half the contrast, uneven brightness over the print, grain
//   swipe       a thermal strip sensor: the print put together from slices of 16 rows, each
//               taken at its own finger speed (rows stretched or squeezed) and shifted sideways
//   small       an 8 x 8 mm sensor (160 x 160 pixels at 500 dpi) over the middle of the print
//
// atResolution() scales an impression to another resolution (the image's dots per metre say
// it). Image and ground truth change alike; minutiae that leave the picture are dropped.
// Deterministic by seed; pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/synth/Impression.h"

namespace lumo::engine::synth {

enum class SensorKind { Optical, Capacitive, Swipe, Small };

std::optional<SensorKind> sensorKindFromText(std::string_view text);

Impression asSeenBy(const Impression& impression, SensorKind kind, std::uint64_t seed);

// dpi from 100 to 2000.
Impression atResolution(const Impression& impression, int dpi);

}  // namespace lumo::engine::synth
