// Matching what templates from outside may hold, as a 1:1 verification and the 1:N cache do
// with the templates callers, cards and databases hand them. Template forms carry checksums, so
// the input is two prints' minutiae in a raw layout instead, which every input fills:
//   byte 0       minutiae of the first print (the rest belong to the second)
//   bytes 1..4   width and height (16 bits each, little end first), shared by both prints
//   6 per minutia  x, y (16 bits each), direction (1/256 turn), then type (low 2 bits) and
//                quality (high 6 bits, scaled to 0..100)
// Properties: every score is a finite number of at least 0; a single comparison gives the same
// score whichever print comes first; one matcher scores several candidates as single
// comparisons do; the 1:N cache either holds a print or refuses it with IndexError, and
// identifies either print without failing.
#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine/match/Index.h"
#include "engine/match/Matcher.h"
#include "fuzz/FuzzCheck.h"

using namespace lumo::engine;

namespace {

std::uint16_t u16(lumo::fuzz::InputReader& in) {
    const std::uint16_t low = in.u8();
    return static_cast<std::uint16_t>(low | (in.u8() << 8));
}

Minutia minutia(lumo::fuzz::InputReader& in) {
    Minutia m;
    m.x = u16(in);
    m.y = u16(in);
    m.angle = static_cast<float>(in.u8()) * (2 * std::numbers::pi_v<float> / 256);
    const std::uint8_t kind = in.u8();
    m.type = static_cast<MinutiaType>(kind & 3);
    m.quality = static_cast<std::uint8_t>((kind >> 2) * 100 / 63);
    return m;
}

void checkScore(float score) { FUZZ_CHECK(std::isfinite(score) && score >= 0.0f); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lumo::fuzz::InputReader in(data, size);
    const std::size_t firstCount = in.u8();
    FeatureSet a, b;
    a.width = b.width = u16(in);
    a.height = b.height = u16(in);
    // At most a few hundred each: enough to pass the matcher's bound on minutiae.
    const std::size_t total = size > 5 ? (size - 5) / 6 : 0;
    for (std::size_t i = 0; i < total && i < 600; ++i)
        (i < firstCount ? a : b).minutiae.push_back(minutia(in));

    const float ab = matchScore(a, b);
    checkScore(ab);
    FUZZ_CHECK(matchScore(b, a) == ab);
    checkScore(matchScore(a, a));

    // A matcher kept for many candidates, as the cache's workers keep one per probe, gives
    // what a fresh one gives: nothing of one comparison leaks into the next.
    Matcher matcher{MatchTemplate(a)};
    const MatchTemplate ta(a), tb(b);
    const float first = matcher.match(tb);
    checkScore(first);
    checkScore(matcher.match(ta));
    FUZZ_CHECK(matcher.match(tb) == first);

    IndexParams params;
    params.threads = 1;
    Index index(params);
    for (const auto& [id, print] : {std::pair<int, const FeatureSet*>{1, &a}, {2, &b}}) {
        try {
            index.add(id, *print);
        } catch (const IndexError&) {
        }
    }
    for (const FeatureSet* probe : {&a, &b}) {
        const IdentifyResult r = index.identify(*probe, index.threshold(kDefaultMatchThreshold));
        checkScore(r.score);
        FUZZ_CHECK(r.id == -1 || index.contains(r.id));
    }
    return 0;
}
