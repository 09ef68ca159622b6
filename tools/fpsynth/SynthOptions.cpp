/*
 * Parses fpsynth's arguments into a SynthOptions, starting from the struct's defaults and walking
 * the arguments left to right. Each option that takes a value consumes the next argument, and
 * numbers go through toNumber with a fixed range per option. Any malformed, out-of-range, missing
 * or unknown argument throws std::invalid_argument with a message that names the option, and main
 * prints that message.
 */
#include "SynthOptions.h"

#include <charconv>
#include <stdexcept>

namespace {

// Accepts only text that is one whole integer inside [lo, hi]: from_chars must consume every
// character, so "12x", " 12" and "" are all rejected, and the message names the option and its
// range.
long long toNumber(const std::string& option, const std::string& text, long long lo, long long hi) {
    long long v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi)
        throw std::invalid_argument(option + " expects a number from " + std::to_string(lo) +
                                    " to " + std::to_string(hi) + ", not \"" + text + "\"");
    return v;
}

}  // namespace

const char* synthUsage() {
    return "usage: fpsynth --out DIR [--fingers N] [--first F] [--impressions K] [--seed S]\n"
           "               [--size WxH] [--sensor optical|capacitive|swipe|small] [--dpi N]\n"
           "               [--masters] [--jobs J]\n"
           "Writes FINGER_IMPRESSION.png (500 dpi grey, fingers counted from F (default 1),\n"
           "impressions from 1) and FINGER_IMPRESSION.json (true minutiae) into DIR. The same "
           "seed\n"
           "gives the same prints; finger F is the same whatever --fingers and --first say.\n"
           "--sensor mimics another kind of sensor (capacitive: grey, uneven, low contrast;\n"
           "swipe: a thermal strip put together from slices; small: 160 x 160 pixels);\n"
           "--dpi N (250 to 1000) scales the images to that resolution.\n";
}

// Later occurrences of an option overwrite earlier ones, and --help does not stop the walk, so an
// unknown argument after it still throws.
SynthOptions parseSynthOptions(const std::vector<std::string>& args) {
    SynthOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Advances i past the value so the loop does not read it as an option; throws when the
        // option is the last argument.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--out") {
            o.outDir = value();
        } else if (a == "--fingers") {
            o.fingers = static_cast<int>(toNumber(a, value(), 1, 100000));
        } else if (a == "--first") {
            o.first = static_cast<int>(toNumber(a, value(), 1, 1000000));
        } else if (a == "--impressions") {
            o.impressions = static_cast<int>(toNumber(a, value(), 1, 1000));
        } else if (a == "--seed") {
            // The upper bound 2^62 keeps the value inside long long before it is cast to the
            // unsigned seed.
            o.seed = static_cast<std::uint64_t>(toNumber(a, value(), 0, 1LL << 62));
        } else if (a == "--jobs") {
            o.jobs = static_cast<int>(toNumber(a, value(), 1, 64));
        } else if (a == "--sensor") {
            o.sensor = value();
            if (o.sensor != "optical" && o.sensor != "capacitive" && o.sensor != "swipe" &&
                o.sensor != "small")
                throw std::invalid_argument(
                    "--sensor expects optical, capacitive, swipe or small, not \"" + o.sensor +
                    "\"");
        } else if (a == "--dpi") {
            o.dpi = static_cast<int>(toNumber(a, value(), 250, 1000));
        } else if (a == "--masters") {
            o.masters = true;
        } else if (a == "--size") {
            // Splits at the first 'x': "400x500" gives width 400 and height 500, while "400X500"
            // has no 'x' and throws, and "x500" has an empty width and fails in toNumber.
            const std::string& s = value();
            const auto x = s.find('x');
            if (x == std::string::npos)
                throw std::invalid_argument("--size expects WxH, not \"" + s + "\"");
            o.width = static_cast<int>(toNumber(a + " width", s.substr(0, x), 64, 2048));
            o.height = static_cast<int>(toNumber(a + " height", s.substr(x + 1), 64, 2048));
        } else {
            throw std::invalid_argument("unknown argument \"" + a + "\"");
        }
    }
    // The output folder is required only when help was not asked for.
    if (!o.help && o.outDir.empty()) throw std::invalid_argument("--out DIR is required");
    return o;
}
