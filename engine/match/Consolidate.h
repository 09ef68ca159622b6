// consolidate(): one registration feature set from several presses of one finger.
//
// The press that agrees best with the others is the base; every other press must match it or a
// press that does, in a chain (score >= params.minScore each), otherwise the result is an error
// naming the press, because presses of different fingers (or a wrong finger put down) must not
// be merged. The others then add
// the minutiae the base lacks beyond its area, and confirm or (with three or more presses) veto
// the base's own minutiae. The other presses are kept as they are too, as the registration
// template's views (Template.h). Pure function; any thread. Bad input is a result, never an
// exception.
//
//   ConsolidationResult r = consolidate({f1, f2, f3});
//   if (!r.ok) show(r.message);  // "press 3 does not match the other presses"
#pragma once

#include <string>
#include <vector>

#include "engine/match/Matcher.h"
#include "engine/template/FeatureSet.h"

namespace lumo::engine {

struct ConsolidateParams {
    // Each press against the base or a press linked to it, as a verification would accept it.
    // Lower values let a wrong finger put down join the enrollment: over every enrollment
    // that ends with another finger's press, 8 and 9 merged some (bench/README.md).
    float minScore = kDefaultMatchThreshold;
    int maxPresses = 4;
    float mergeDistance = 10.0f;  // pixels: same minutia in two presses
    float mergeAngle = 0.6f;      // radians
    int maxMinutiae = 128;        // the most reliable are kept
    // Presses other than the base kept as views, in the order they joined (at most
    // kMaxTemplateViews whatever this says).
    int maxViews = 3;
    MatchParams match;
};

struct ConsolidationResult {
    bool ok = false;
    std::string message;   // empty when ok
    int failedPress = -1;  // 0-based index of the press that did not match, or -1
    int basePress = -1;
    FeatureSet features;            // the registration when ok
    std::vector<FeatureSet> views;  // the other presses as extracted, when ok
    std::vector<float> scores;      // score of each press against the base (base: 0)
};

ConsolidationResult consolidate(const std::vector<FeatureSet>& presses,
                                const ConsolidateParams& params = {});

}  // namespace lumo::engine
