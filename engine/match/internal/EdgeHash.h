// The cells of the matcher's edge hash (internal): an edge's length and its two relative
// angles, each in bins. The probe's edges are filed under their cell and its neighbours; a
// candidate's edges look up their own cell, which MatchTemplate works out once per template.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/match/MatchParams.h"
#include "engine/match/MatchTemplate.h"
#include "engine/match/internal/Angles.h"

namespace lumo::engine::match {

struct EdgeHash {
    explicit EdgeHash(const MatchParams& p)
        : lengthStep(p.hashLengthStep),
          lengthBins(static_cast<int>(p.maxEdgeLength / p.hashLengthStep) + 2),
          angleBins(std::max(1, p.hashAngleBins)),
          angleStep(kTwoPi / static_cast<float>(angleBins)) {}

    std::size_t cells() const {
        return static_cast<std::size_t>(lengthBins) * static_cast<std::size_t>(angleBins) *
               static_cast<std::size_t>(angleBins);
    }
    std::size_t cell(int l, int a, int b) const {
        return (static_cast<std::size_t>(l) * static_cast<std::size_t>(angleBins) +
                static_cast<std::size_t>(a)) *
                   static_cast<std::size_t>(angleBins) +
               static_cast<std::size_t>(b);
    }
    std::uint32_t cell(const MatchTemplate::Edge& e) const {
        const int l = std::min(static_cast<int>(e.length / lengthStep), lengthBins - 1);
        const int a = static_cast<int>(e.fromAngle / angleStep) % angleBins;
        const int b = static_cast<int>(e.toAngle / angleStep) % angleBins;
        return static_cast<std::uint32_t>(cell(l, a, b));
    }

    float lengthStep;
    int lengthBins;
    int angleBins;
    float angleStep;
};

}  // namespace lumo::engine::match
