#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "engine/extract/Stages.h"

namespace lumo::engine {
namespace {

// Ring order N, NE, E, SE, S, SW, W, NW; bit k of a neighbourhood code is ring position k.
constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

struct Tables {
    std::array<bool, 256> pass1{}, pass2{}, staircase{};
};

int ringComponents8(int code) {
    // Ring pixels are adjacent when consecutive, or when both are 4-neighbours two steps apart.
    int parent[8];
    for (int i = 0; i < 8; ++i) parent[i] = i;
    auto find = [&](int i) {
        while (parent[i] != i) i = parent[i];
        return i;
    };
    auto unite = [&](int a, int b) {
        if ((code >> a & 1) && (code >> b & 1)) parent[find(a)] = find(b);
    };
    for (int i = 0; i < 8; ++i) unite(i, (i + 1) % 8);
    for (int i = 0; i < 8; i += 2) unite(i, (i + 2) % 8);
    int n = 0;
    for (int i = 0; i < 8; ++i)
        if ((code >> i & 1) && find(i) == i) ++n;
    return n;
}

Tables makeTables() {
    Tables t;
    for (int code = 0; code < 256; ++code) {
        auto p = [&](int k) { return code >> k & 1; };  // k = ring index
        int count = 0, transitions = 0;
        for (int k = 0; k < 8; ++k) {
            count += p(k);
            transitions += !p(k) && p((k + 1) % 8);
        }
        const int n = p(0), e = p(2), s = p(4), w = p(6);
        const bool base = count >= 2 && count <= 6 && transitions == 1;
        t.pass1[code] = base && !(n && e && s) && !(e && s && w);
        t.pass2[code] = base && !(n && e && w) && !(n && s && w);
        t.staircase[code] = count >= 2 && ringComponents8(code) == 1 && !(n && e && s && w);
    }
    return t;
}

const Tables& tables() {
    static const Tables t = makeTables();
    return t;
}

}  // namespace

BytePlane thin(const BytePlane& binary) {
    const Tables& t = tables();
    // A copy with a one-pixel empty frame, so that neighbours need no bounds checks, and the
    // list of ridge pixels in raster order: only they are looked at again.
    const int w = binary.width, h = binary.height, pw = w + 2;
    std::vector<std::uint8_t> img(static_cast<std::size_t>(pw) * (h + 2), 0);
    std::vector<std::size_t> ridge;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (binary.at(x, y)) {
                const std::size_t i = static_cast<std::size_t>(y + 1) * pw + x + 1;
                img[i] = 1;
                ridge.push_back(i);
            }
    std::ptrdiff_t offset[8];
    for (int k = 0; k < 8; ++k) offset[k] = static_cast<std::ptrdiff_t>(kDy[k]) * pw + kDx[k];
    const auto code = [&](std::size_t i) {
        int c = 0;
        for (int k = 0; k < 8; ++k) c |= (img[static_cast<std::size_t>(i + offset[k])] != 0) << k;
        return c;
    };
    std::vector<std::size_t> doomed;
    // Zhang-Suen: two sub-iterations peeling opposite sides until nothing changes.
    for (bool changed = true; changed;) {
        changed = false;
        for (int pass = 0; pass < 2; ++pass) {
            doomed.clear();
            const auto& table = pass == 0 ? t.pass1 : t.pass2;
            for (std::size_t i : ridge)
                if (table[static_cast<std::size_t>(code(i))]) doomed.push_back(i);
            if (doomed.empty()) continue;
            for (std::size_t i : doomed) img[i] = 0;
            std::erase_if(ridge, [&](std::size_t i) { return img[i] == 0; });
            changed = true;
        }
    }
    // Zhang-Suen leaves staircase corners two pixels thick; they read as false forks.
    for (std::size_t i : ridge)
        if (t.staircase[static_cast<std::size_t>(code(i))]) img[i] = 0;
    BytePlane out(w, h, 0);
    for (int y = 0; y < h; ++y)
        std::copy_n(img.begin() + static_cast<std::ptrdiff_t>(y + 1) * pw + 1, w,
                    out.data.begin() + static_cast<std::ptrdiff_t>(y) * w);
    return out;
}

}  // namespace lumo::engine
