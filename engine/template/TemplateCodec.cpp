/*
 * Writes and reads the engine's own template form laid out in TemplateCodec.h. encode checks every
 * feature set, decides once for the whole template whether qualities are stored, writes the header
 * with zeroed length and checksum, then patches the length and only then the CRC, since the CRC
 * covers the length. decode checks header, exact length and checksum before parsing any features,
 * then reads the main features and any views. writeFeatures and readFeatures share one per-set
 * layout, and readFeatures makes the last set end the form exactly.
 */
#include "engine/template/TemplateCodec.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/template/Crc32.h"
#include "engine/template/TemplateError.h"
#include "engine/template/TemplateLimits.h"
#include "engine/template/internal/ByteReader.h"
#include "engine/template/internal/ByteWriter.h"
#include "engine/template/internal/FeatureChecks.h"

namespace lumo::engine {

namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {'L', 'F', 'P', 'T'};
constexpr std::uint32_t kAngleSteps = 65536;
// The checksum field occupies bytes 12 to 15.
constexpr std::size_t kCrcOffset = 12;

[[noreturn]] void damaged(const std::string& detail) { throw TemplateError::damaged(detail); }

std::uint32_t formCrc(std::span<const std::uint8_t> bytes) {
    // Hashing the bytes before and after the field, chaining the second span onto the first, gives
    // the same CRC whether the field holds the zero placeholder or the stored value.
    const std::uint32_t head = crc32(bytes.first(kCrcOffset));
    return crc32(bytes.subspan(kCrcOffset + 4), head);
}

// True when the features carry any quality a generation-9 first form would lose.
bool hasQualities(const FeatureSet& f) {
    // Press quality 0 with every minutia at kUnknownMinutiaQuality is exactly what a flag-0
    // generation-9 form decodes to, so such features need no stored qualities.
    return f.quality != 0 ||
           std::any_of(f.minutiae.begin(), f.minutiae.end(),
                       [](const Minutia& m) { return m.quality != kUnknownMinutiaQuality; });
}

void writeFeatures(internal::ByteWriter& w, const FeatureSet& f, bool qualities) {
    w.u16le(static_cast<std::uint16_t>(f.width));
    w.u16le(static_cast<std::uint16_t>(f.height));
    w.u16le(static_cast<std::uint16_t>(f.resolution));
    // Whether qualities are written is one choice per template, so the main features and every
    // view share one layout.
    if (qualities) w.i32le(f.quality);
    w.u16le(static_cast<std::uint16_t>(f.minutiae.size()));
    for (const Minutia& m : f.minutiae) {
        w.u16le(static_cast<std::uint16_t>(m.x));
        w.u16le(static_cast<std::uint16_t>(m.y));
        w.u16le(static_cast<std::uint16_t>(internal::angleToUnits(m.angle, kAngleSteps)));
        w.u8(static_cast<std::uint8_t>(m.type));
        if (qualities) w.u8(m.quality);
    }
}

// Reads one feature set; `last` says whether it must end the form exactly.
FeatureSet readFeatures(internal::ByteReader& r, bool qualities, bool last) {
    FeatureSet f;
    f.width = r.u16le();
    f.height = r.u16le();
    f.resolution = r.u16le();
    f.quality = qualities ? r.i32le() : 0;
    const std::size_t count = r.u16le();
    if (count > kMaxTemplateMinutiae) damaged("too many minutiae");
    // x, y and direction take two bytes each and type one, 7 in all; quality adds an eighth.
    const std::size_t perMinutia = qualities ? 8 : 7;
    // The last set must fill the rest exactly, while an earlier one needs only enough bytes: 3
    // minutiae with qualities need 24.
    if (last ? r.remaining() != count * perMinutia : r.remaining() < count * perMinutia)
        damaged("its length does not match the minutiae");
    f.minutiae.resize(count);
    for (Minutia& m : f.minutiae) {
        m.x = r.u16le();
        m.y = r.u16le();
        m.angle = internal::unitsToAngle(r.u16le(), kAngleSteps);
        const std::uint8_t type = r.u8();
        if (type > 2) damaged("a minutia has an unknown type");
        m.type = static_cast<MinutiaType>(type);
        m.quality = qualities ? r.u8() : kUnknownMinutiaQuality;
    }
    internal::checkDecoded(f);
    return f;
}

}  // namespace

bool TemplateCodec::hasMagic(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), bytes.begin());
}

std::vector<std::uint8_t> TemplateCodec::encode(const Template& tmpl) {
    const FeatureSet& f = tmpl.features;
    internal::checkStorable(f);
    if (tmpl.views.size() > kMaxTemplateViews)
        throw TemplateError("Feature data cannot be stored: more than " +
                            std::to_string(kMaxTemplateViews) + " views.");
    for (const FeatureSet& view : tmpl.views) internal::checkStorable(view);
    const bool gen10 = tmpl.generation == TemplateGeneration::Gen10;
    // Generation 10 always stores qualities; generation 9 stores them for every set once any set
    // carries one.
    const bool qualities =
        gen10 || hasQualities(f) || std::any_of(tmpl.views.begin(), tmpl.views.end(), hasQualities);
    // A generation-9 template with one minutia of quality 70 gets flags 1; all minutiae at 50 with
    // press quality 0 gives flags 0; generation 10 never sets the bit.
    std::uint16_t flags = gen10 || !qualities ? 0 : kFlagQualities;
    if (!tmpl.views.empty()) flags |= kFlagViews;

    internal::ByteWriter w;
    w.append(kMagic);
    w.u8(kFormatVersion);
    w.u8(static_cast<std::uint8_t>(tmpl.generation));
    w.u16le(flags);
    w.u32le(0);  // length, filled in below
    w.u32le(0);  // checksum, filled in below
    writeFeatures(w, f, qualities);
    if (!tmpl.views.empty()) {
        w.u8(static_cast<std::uint8_t>(tmpl.views.size()));
        for (const FeatureSet& view : tmpl.views) writeFeatures(w, view, qualities);
    }
    // The length goes in before the CRC because the CRC covers it.
    w.putU32le(8, static_cast<std::uint32_t>(w.size()));
    w.putU32le(kCrcOffset, formCrc(w.bytes()));
    return std::move(w.bytes());
}

Template TemplateCodec::decode(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) damaged("the data is empty");
    if (!hasMagic(bytes)) damaged("it is not a template");
    internal::ByteReader r(bytes, [](const std::string& d) { damaged(d); });
    r.skip(kMagic.size());
    const std::uint8_t version = r.u8();
    const std::uint8_t generationByte = r.u8();
    const std::uint16_t flags = r.u16le();
    const std::uint32_t length = r.u32le();
    const std::uint32_t storedCrc = r.u32le();
    // An unknown version gets its own message rather than being called damaged.
    if (version != kFormatVersion)
        throw TemplateError("Template format version " + std::to_string(version) +
                            " is not supported.");
    const auto generation = generationFromByte(generationByte);
    if (!generation) damaged("unknown template generation " + std::to_string(generationByte));
    const bool gen10 = *generation == TemplateGeneration::Gen10;
    // Generation 10 with the qualities flag is refused because encode never writes it, so each
    // template has one valid encoding.
    if ((flags & ~(kFlagQualities | kFlagViews)) != 0 || (gen10 && (flags & kFlagQualities) != 0))
        damaged("unknown flags are set");
    const bool qualities = gen10 || (flags & kFlagQualities) != 0;
    const bool views = (flags & kFlagViews) != 0;
    if (length != bytes.size()) damaged("its length does not match");
    // Length and checksum are checked before any feature is parsed.
    if (formCrc(bytes) != storedCrc) damaged("checksum mismatch");

    Template t;
    t.generation = *generation;
    t.features = readFeatures(r, qualities, !views);
    if (views) {
        const std::size_t count = r.u8();
        // A views flag with zero views is refused, since encode sets the flag only when views
        // exist.
        if (count == 0 || count > kMaxTemplateViews) damaged("wrong number of views");
        for (std::size_t i = 0; i < count; ++i)
            t.views.push_back(readFeatures(r, qualities, i + 1 == count));
    }
    // encode() writes the flag only over some quality; any other form would not write back
    // byte for byte.
    if ((flags & kFlagQualities) != 0 && !hasQualities(t.features) &&
        std::none_of(t.views.begin(), t.views.end(), hasQualities))
        damaged("the qualities flag is set but no quality is stored");
    return t;
}

}  // namespace lumo::engine
