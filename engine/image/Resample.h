// Resampling grey images to the engine's working resolution of 500 dpi.
//
// A Lanczos-3 kernel, widened when shrinking so that ridges finer than the new pixels fade
// rather than alias. Pure functions; any thread.
#pragma once

#include "engine/image/GrayImage.h"

namespace lumo::engine {

inline constexpr int kWorkingResolution = 500;

// Returns a copy at dpi (> 0); the input's resolution must be > 0.
GrayImage resample(const GrayImage& image, int dpi);
// resample(image, 500) unless the image already is at 500 dpi.
GrayImage toWorkingResolution(GrayImage image);
// A copy factor (1 to 4) times larger on each side, its resolution scaled alike.
GrayImage enlarge(const GrayImage& image, double factor);

}  // namespace lumo::engine
