// TemplateCodec: the engine's byte form of a template ("template value"), versioned and
// checksummed. Its Base64 is the template string hosts store (TemplateForms.h).
//
// Layout, all integers little-endian:
//   0  4  magic "LFPT"
//   4  1  format version (1)
//   5  1  generation (9 or 10)
//   6  2  flags: bit 0 "qualities" (generation 9 only, see below), bit 1 "views"; the others
//         zero
//   8  4  total length in bytes, header included
//  12  4  CRC-32 of the whole form with these four bytes left out
//  16     width, height, resolution (u16 each); generation 10: press quality (i32);
//         minutia count (u16); per minutia x, y (u16), direction (u16, 1/65536 turn),
//         type (u8); generation 10: quality (u8)
//         with "views": view count (u8, 1 to kMaxTemplateViews), then each view as the
//         features above: width, height, resolution, press quality when the template has
//         qualities, minutia count, minutiae
//
// A template without views (every press, and every template stored before enrollments kept
// their presses) is written without the flag and reads as it always did.
// Generation 9 keeps no quality in its first form (flags 0). Since the matcher weighs minutiae
// by quality, a generation-9 template of features that have qualities is written with the
// "qualities" flag and then holds the press quality and the minutia qualities exactly where
// generation 10 holds them; features without qualities (every minutia kUnknownMinutiaQuality,
// press quality 0, e.g. read from a flag-0 form) are still written in the first form, so every
// stored generation-9 template reads and writes back byte for byte.
//
// Every decoder of every format version stays; decode() rejects anything that is not exactly
// a well-formed form (wrong magic, unknown version or generation, wrong length, checksum,
// values out of range, trailing bytes) with TemplateError. Directions are kept to 1/65536 of a
// turn; everything else is exact. Stateless; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/template/Template.h"

namespace lumo::engine {

class TemplateCodec {
public:
    static constexpr std::uint8_t kFormatVersion = 1;
    static constexpr std::size_t kHeaderSize = 16;
    static constexpr std::uint16_t kFlagQualities = 0x0001;
    static constexpr std::uint16_t kFlagViews = 0x0002;

    // Throws TemplateError when the features cannot be stored (see internal/FeatureChecks.h).
    static std::vector<std::uint8_t> encode(const Template& tmpl);
    static Template decode(std::span<const std::uint8_t> bytes);

    // True when the bytes start with this form's magic (they may still be damaged).
    static bool hasMagic(std::span<const std::uint8_t> bytes);
};

}  // namespace lumo::engine
