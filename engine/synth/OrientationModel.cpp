#include "engine/synth/OrientationModel.h"

#include <algorithm>
#include <cmath>

namespace lumo::engine::synth {

namespace {

constexpr double kPi = std::numbers::pi;

double wrapHalfTurn(double a) {
    a = std::fmod(a, kPi);
    return a < 0 ? a + kPi : a;
}

}  // namespace

OrientationModel::OrientationModel(SynthRandom& random, int width, int height)
    : OrientationModel(random, width, height, randomFingerClass(random)) {}

OrientationModel::OrientationModel(SynthRandom& random, int width, int height,
                                   FingerClass fingerClass)
    : m_width(width), m_height(height), m_class(fingerClass) {
    place(random);
    // Ridge flow wobbles over a few ridge periods' scale. This is most of what tells two
    // fingers of one class apart: with 0.06 to 0.16 radians, minutiae of two such fingers lined
    // up by chance so often that 1.2 % of impostor pairs scored 10 or more (0.24 % with this).
    // It changes slowly enough not to create singular points the class does not have.
    m_wobble = SmoothNoise(random, 150, 400);
    m_wobbleAmount = random.uniform(0.25, 0.50);
    m_tilt = random.normal(0, 0.06);

    m_cx = width * random.uniform(0.47, 0.53);
    m_cy = height * random.uniform(0.52, 0.58);
    m_rx = width * random.uniform(0.40, 0.47);
    m_ryTop = height * random.uniform(0.46, 0.52);
    m_ryBottom = height * random.uniform(0.55, 0.70);
}

void OrientationModel::place(SynthRandom& random) {
    const double w = m_width, h = m_height;
    const double cx = w / 2;
    switch (m_class) {
        case FingerClass::Arch:
            m_archHeight = random.uniform(0.25, 0.45) * h;
            break;
        case FingerClass::TentedArch: {
            const SingularPoint core{cx + random.uniform(-0.05, 0.05) * w,
                                     random.uniform(0.38, 0.48) * h, true};
            m_points.push_back(core);
            m_points.push_back({core.x + random.uniform(-0.03, 0.03) * w,
                                core.y + random.uniform(0.14, 0.22) * h, false});
            break;
        }
        case FingerClass::LeftLoop:
        case FingerClass::RightLoop: {
            const double side = m_class == FingerClass::LeftLoop ? 1.0 : -1.0;
            const SingularPoint core{cx + side * random.uniform(-0.10, 0.04) * w,
                                     random.uniform(0.32, 0.46) * h, true};
            m_points.push_back(core);
            m_points.push_back({core.x + side * random.uniform(0.20, 0.34) * w,
                                core.y + random.uniform(0.26, 0.40) * h, false});
            break;
        }
        case FingerClass::Whorl: {
            const double top = random.uniform(0.34, 0.44) * h;
            const double spread = random.uniform(0.02, 0.09) * h;
            const double shift = random.uniform(-0.06, 0.06) * w;
            m_points.push_back({cx + shift + random.uniform(-0.03, 0.03) * w, top, true});
            m_points.push_back({cx + shift + random.uniform(-0.05, 0.05) * w, top + spread, true});
            const double deltaY = top + random.uniform(0.28, 0.40) * h;
            m_points.push_back({cx - random.uniform(0.26, 0.36) * w,
                                deltaY + random.uniform(-0.04, 0.04) * h, false});
            m_points.push_back({cx + random.uniform(0.26, 0.36) * w,
                                deltaY + random.uniform(-0.04, 0.04) * h, false});
            break;
        }
    }
}

double OrientationModel::orientation(double x, double y) const {
    double theta = m_tilt;
    double nearest = 1e9;
    if (m_class == FingerClass::Arch) {
        // Ridges y = y0 - a(y0) * exp(-(x - cx)^2 / (2 s^2)): arched in the upper part, flat
        // towards the crease.
        const double s = m_width * 0.18;
        const double dx = x - m_width / 2.0;
        const double fade = std::clamp(1.1 - y / (m_height * 0.8), 0.0, 1.0);
        const double slope = m_archHeight * fade * dx / (s * s) * std::exp(-dx * dx / (2 * s * s));
        theta += std::atan(slope);
    } else {
        for (const SingularPoint& p : m_points) {
            const double a = std::atan2(y - p.y, x - p.x);
            theta += p.core ? 0.5 * a : -0.5 * a;
            nearest = std::min(nearest, std::hypot(x - p.x, y - p.y));
        }
    }
    const double fade = std::clamp((nearest - 20.0) / 60.0, 0.0, 1.0);
    theta += m_wobbleAmount * fade * m_wobble.at(x, y);
    return wrapHalfTurn(theta);
}

double OrientationModel::inside(double x, double y) const {
    const double dx = (x - m_cx) / m_rx;
    const double dy = (y - m_cy) / (y < m_cy ? m_ryTop : m_ryBottom);
    const double p = 2.4;
    const double r = std::pow(std::pow(std::fabs(dx), p) + std::pow(std::fabs(dy), p), 1.0 / p);
    // (1 - r) times the smaller radius approximates the distance to the edge in pixels.
    return std::min(1.0, (1.0 - r) * std::min(m_rx, m_ryTop) / 20.0);
}

}  // namespace lumo::engine::synth
