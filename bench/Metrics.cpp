/*
 * Turns genuine and impostor score lists into error rates. It gives FMR and FNMR at any threshold,
 * an EER interval, and the lowest FNMR reachable under several FMR limits. Each candidate
 * threshold is one of the observed scores.
 */
#include "Metrics.h"

#include <algorithm>
#include <limits>

namespace lumo::bench {

// This is the share of impostor scores at or above t. For example, impostors {3, 8} at t = 8 give
// 1/2. An empty list gives 0.
double ErrorRates::fmrAt(double t) const {
    const auto it = std::lower_bound(impostor.begin(), impostor.end(), t);
    return impostor.empty() ? 0.0 : static_cast<double>(impostor.end() - it) / impostor.size();
}

// This is the share of genuine scores strictly below t, so a score equal to t counts as accepted.
double ErrorRates::fnmrAt(double t) const {
    const auto it = std::lower_bound(genuine.begin(), genuine.end(), t);
    return genuine.empty() ? 0.0 : static_cast<double>(it - genuine.begin()) / genuine.size();
}

ErrorRates computeRates(std::vector<double> genuine, std::vector<double> impostor) {
    ErrorRates r;
    std::sort(genuine.begin(), genuine.end());
    std::sort(impostor.begin(), impostor.end());
    r.genuine = std::move(genuine);
    r.impostor = std::move(impostor);
    // When either list is empty, only the sorted lists are filled and the rate fields keep their
    // defaults.
    if (r.genuine.empty() || r.impostor.empty()) return r;
    std::vector<double> ts(r.genuine);
    ts.insert(ts.end(), r.impostor.begin(), r.impostor.end());
    std::sort(ts.begin(), ts.end());
    ts.erase(std::unique(ts.begin(), ts.end()), ts.end());
    // One extra threshold above every score adds a point where FMR is 0 and FNMR is 1.
    ts.push_back(ts.back() + 1.0);
    struct Point {
        double t, fmr, fnmr;
    };
    std::vector<Point> curve;
    for (double t : ts) curve.push_back({t, r.fmrAt(t), r.fnmrAt(t)});
    // FVC definition of the EER (t1 = last threshold with FNMR <= FMR, t2 = first with FNMR >=
    // FMR).
    const Point* t1 = nullptr;
    const Point* t2 = nullptr;
    // Both points are always found. At the lowest threshold FNMR is 0, so FNMR <= FMR holds there,
    // and at the extra top threshold FMR is 0, so FNMR >= FMR holds. Of the two, the point with
    // the smaller FNMR + FMR sets the interval.
    for (const Point& p : curve) {
        if (p.fnmr <= p.fmr && (!t1 || p.t > t1->t)) t1 = &p;
        if (p.fnmr >= p.fmr && (!t2 || p.t < t2->t)) t2 = &p;
    }
    if (t1 && t2) {
        if (t1->fnmr + t1->fmr <= t2->fmr + t2->fnmr) {
            r.eerLow = t1->fnmr;
            r.eerHigh = t1->fmr;
        } else {
            r.eerLow = t2->fmr;
            r.eerHigh = t2->fnmr;
        }
        r.eer = (r.eerLow + r.eerHigh) / 2;
    }
    // The small tolerance keeps an FMR that should equal x exactly from being excluded by
    // rounding. The top threshold always qualifies, so the result is at most 1.
    auto fnmrWithFmrAtMost = [&](double x) {
        double best = 1.0;
        for (const Point& p : curve)
            if (p.fmr <= x + 1e-12) best = std::min(best, p.fnmr);
        return best;
    };
    r.fmr100 = fnmrWithFmrAtMost(0.01);
    r.fmr1000 = fnmrWithFmrAtMost(0.001);
    r.zeroFmr = fnmrWithFmrAtMost(0.0);
    return r;
}

}  // namespace lumo::bench
