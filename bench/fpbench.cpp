// fpbench: accuracy and speed of the fingerprint engine.
//
//   fpbench accuracy DIR [--dpi N] [--protocol a|b] [--generation 9|10] [--scores FILE]
//                        [--json FILE] [--verbose]
//   fpbench enrolled DIR [--dpi N] [--generation 9|10] [--enroll-count N] [--threshold T]
//                        [--starts N] [--consolidate-score S] [--json FILE] [--verbose]
//   fpbench speed [--dir DIR] [--seconds S] [--runs N] [--gallery N]
//   fpbench debug IMAGE OUTDIR [--dpi N]
//   fpbench pair IMAGE1 IMAGE2 [--dpi N]
//   fpbench profile DIR
//   fpbench calibrate DIR... [--mirrors] [--candidates C]
// Every command takes --set NAME=VALUE (Settings.h) to change one engine parameter.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "BenchData.h"
#include "DebugImages.h"
#include "Metrics.h"
#include "Settings.h"
#include "engine/extract/Extractor.h"
#include "engine/image/ImageLoader.h"
#include "engine/match/Consolidate.h"
#include "engine/match/Index.h"
#include "engine/match/Matcher.h"
#include "engine/template/TemplateCodec.h"
#include "engine/template/TemplateForms.h"

using namespace lumo;
using namespace lumo::bench;

namespace {

// Holds the parsed command line: positional arguments in order, named options as text (the last
// occurrence wins), and the engine settings changed by --set.
struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    Settings settings;  // --set NAME=VALUE, repeatable
    bool has(const std::string& k) const { return options.count(k) != 0; }
    // Options are kept as text; each command converts its own values and supplies its own default.
    std::string get(const std::string& k, const std::string& def) const {
        const auto it = options.find(k);
        return it == options.end() ? def : it->second;
    }
};

// Parses argv from index from onward. Any word starting with "--" is an option, and every other
// word is positional.
Args parse(int argc, char** argv, int from) {
    Args a;
    for (int i = from; i < argc; ++i) {
        std::string s = argv[i];
        if (s.rfind("--", 0) == 0) {
            // These four flags take no value and are stored as "1", so only has() is meaningful
            // for them.
            if (s == "--verbose" || s == "--details" || s == "--both-ways" || s == "--mirrors") {
                a.options[s] = "1";
            } else if (s == "--set" && i + 1 < argc) {
                applySetting(a.settings, argv[++i]);
            } else if (i + 1 < argc) {
                a.options[s] = argv[++i];
            } else {
                throw std::runtime_error("option " + s + " needs a value");
            }
        } else {
            a.positional.push_back(s);
        }
    }
    return a;
}

// Takes a copy so the caller's order is kept. An even count averages the two middle values: {1, 4,
// 9, 10} gives 6.5. An empty list gives 0.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

// A fraction becomes a percentage with two decimals: 0.01234 gives "1.23 %".
std::string pct(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f %%", v * 100);
    return buf;
}

// --generation 9|10: feature sets are stored in that template generation and read back before
// matching, as the product stores them; without it they are matched as extracted.
std::optional<engine::TemplateGeneration> storedGeneration(const Args& args, const char* fallback) {
    // The fallback decides the default: "" means no round trip, so features are matched as
    // extracted.
    const std::string text = args.get("--generation", fallback);
    if (text.empty()) return std::nullopt;
    const auto g = engine::generationFromText(text);
    if (!g) throw std::runtime_error("--generation must be 9 or 10, not " + text);
    return g;
}

// A template as stored in `generation` and read back; unchanged without a generation.
engine::Template stored(const engine::Template& t,
                        std::optional<engine::TemplateGeneration> generation) {
    // Without a generation the template is returned unchanged. Otherwise it is encoded and
    // decoded, so matching sees only what the stored form keeps.
    if (!generation) return t;
    engine::Template withGeneration = t;
    withGeneration.generation = *generation;
    return engine::TemplateCodec::decode(engine::TemplateCodec::encode(withGeneration));
}

engine::FeatureSet stored(const engine::FeatureSet& f,
                          std::optional<engine::TemplateGeneration> generation) {
    // The Gen10 given here is only a placeholder, because the round trip above replaces it with
    // the requested generation.
    return stored(engine::Template{engine::TemplateGeneration::Gen10, f, {}}, generation).features;
}

std::string storedText(std::optional<engine::TemplateGeneration> generation) {
    return generation
               ? "generation " + engine::generationText(*generation) + " (stored and read back)"
               : "features as extracted (not stored)";
}

// Compares every pair of images in one folder and reports the error rates, the failures to enrol,
// and the median extraction time, minutia count and template size. With --both-ways it also scores
// each pair with probe and gallery swapped and reports how far the two scores differ.
int accuracy(const Args& args) {
    if (args.positional.size() != 1)
        throw std::runtime_error(
            "usage: fpbench accuracy DIR [--dpi N] [--protocol a|b] [--scores FILE]");
    const std::string dir = args.positional[0];
    // A dpi of 0 is passed straight to loadImage.
    const int dpi = std::stoi(args.get("--dpi", "0"));
    const std::string protocol = args.get("--protocol", "b");
    if (protocol != "a" && protocol != "b") throw std::runtime_error("--protocol must be a or b");
    const auto images = loadFolder(dir, dpi, args.has("--verbose"), args.settings.extract);
    const auto generation = storedGeneration(args, "");

    std::vector<engine::FeatureSet> features;
    std::vector<engine::MatchTemplate> templates;
    std::vector<double> times, sizes, counts;
    int fte = 0;
    for (const Impression& imp : images) {
        // Matching uses the features after the optional storage round trip, while the times,
        // counts and sizes below come from the features as extracted.
        features.push_back(stored(imp.features, generation));
        templates.emplace_back(features.back(), args.settings.match);
        // An image counts as failed to enrol when it could not be loaded or its quality is not 0.
        // It still takes part in every pair, and a load failure brings its default features.
        if (imp.failed || imp.features.quality != 0) ++fte;
        if (!imp.failed) {
            times.push_back(imp.extractMs);
            counts.push_back(static_cast<double>(imp.features.minutiae.size()));
            // The size is measured on a Template whose other members keep their defaults, so it
            // does not follow --generation.
            engine::Template t;
            t.features = imp.features;
            sizes.push_back(static_cast<double>(engine::TemplateCodec::encode(t).size()));
        }
    }
    std::ofstream scores;
    if (args.has("--scores")) {
        // Without --scores the stream stays closed, and the if (scores) test further down skips
        // every row.
        scores.open(args.get("--scores", ""));
        if (!scores) throw std::runtime_error("cannot write " + args.get("--scores", ""));
    }
    // --details adds pairs, overlap counts and minutia counts after the four standard columns.
    const bool details = args.has("--details");
    std::vector<double> genuine, impostor;
    const bool bothWays = args.has("--both-ways");
    std::vector<double> swapDifferences;
    std::ofstream swapScores;
    // The swapped scores go to a second file named after the --scores file with ".swapped" added.
    if (bothWays && args.has("--scores")) swapScores.open(args.get("--scores", "") + ".swapped");
    int swapDecisions = 0;
    // As matchScore() does, the print that comparesAsProbe() picks is the probe of each pair.
    std::vector<engine::Matcher> matchers;
    // One Matcher per template is built, so each pair reuses the Matcher of whichever print is the
    // probe.
    for (const engine::MatchTemplate& t : templates) matchers.emplace_back(t, args.settings.match);
    for (std::size_t i = 0; i < images.size(); ++i) {
        // Each unordered pair is scored once. With 10 fingers of 8 impressions there are 10 ×
        // C(8,2) = 280 genuine pairs.
        for (std::size_t j = i + 1; j < images.size(); ++j) {
            const bool same = images[i].finger == images[j].finger;
            if (!same) {
                // Protocol a keeps only the pairs of different fingers in which both impressions
                // are number 1, which gives 45 impostor pairs for 10 fingers. Protocol b keeps
                // every pair of different fingers, which gives 3160 - 280 = 2880.
                const bool firstOnly = images[i].impression == 1 && images[j].impression == 1;
                if (protocol == "a" && !firstOnly) continue;
            }
            // The roles do not follow the loop order: the probe is whichever print comparesAsProbe
            // selects, and the other print is the gallery.
            const bool iProbe = engine::comparesAsProbe(features[i], features[j]);
            const std::size_t probe = iProbe ? i : j, gallery = iProbe ? j : i;
            const engine::MatchResult m = matchers[probe].matchDetailed(templates[gallery]);
            const double s = m.score;
            if (bothWays) {
                // The same pair with probe and gallery swapped: what a Matcher alone gives.
                const double back = matchers[gallery].match(templates[probe]);
                swapDifferences.push_back(std::fabs(back - s));
                if (swapScores.is_open())
                    swapScores << images[i].name << ',' << images[j].name << ',' << s << ',' << back
                               << ',' << (same ? 1 : 0) << ',' << templates[i].size() << ','
                               << templates[j].size() << '\n';
                // This counts the pairs where the two directions fall on opposite sides of the
                // default threshold, that is, the pairs whose decision would change with the swap.
                if ((back >= engine::kDefaultMatchThreshold) !=
                    (s >= engine::kDefaultMatchThreshold))
                    ++swapDecisions;
            }
            (same ? genuine : impostor).push_back(s);
            // Each row holds the two names, the score and 1 for a genuine pair. --details appends
            // the pair count, both overlap counts, both template sizes, the support and the
            // aligned value.
            if (scores) {
                scores << images[i].name << ',' << images[j].name << ',' << s << ','
                       << (same ? 1 : 0);
                if (details)
                    scores << ',' << m.pairs.size() << ',' << m.probeInOverlap << ','
                           << m.candidateInOverlap << ',' << templates[probe].size() << ','
                           << templates[gallery].size() << ',' << m.support << ',' << m.aligned;
                scores << '\n';
            }
        }
    }
    // computeRates takes the lists by value and sorts its own copies.
    const ErrorRates r = computeRates(genuine, impostor);
    const double threshold = engine::kDefaultMatchThreshold;
    std::cout << "set              " << dir << "\n"
              << "protocol         " << protocol << " (" << genuine.size() << " genuine, "
              << impostor.size() << " impostor)\n"
              << "templates        " << storedText(generation) << "\n"
              << "EER              " << pct(r.eer) << "  [" << pct(r.eerLow) << " .. "
              << pct(r.eerHigh) << "]\n"
              << "FMR100           " << pct(r.fmr100) << "\n"
              << "FMR1000          " << pct(r.fmr1000) << "\n"
              << "ZeroFMR          " << pct(r.zeroFmr) << "\n"
              << "FMR  at " << threshold << "      " << pct(r.fmrAt(threshold)) << "\n"
              << "FNMR at " << threshold << "      " << pct(r.fnmrAt(threshold)) << "\n"
              << "failed to enrol  " << fte << " of " << images.size() << "\n"
              << "extraction       " << median(times) << " ms CPU median per image\n"
              << "minutiae         " << median(counts) << " median per image\n"
              << "template         " << median(sizes) << " bytes median\n";
    if (bothWays) {
        std::sort(swapDifferences.begin(), swapDifferences.end());
        // This counts the differences strictly greater than d; upper_bound needs the list sorted,
        // as it is just above.
        const auto over = [&](double d) {
            return swapDifferences.end() -
                   std::upper_bound(swapDifferences.begin(), swapDifferences.end(), d);
        };
        std::cout << "probe swapped    score differs by > 0.01 in " << over(0.01) << ", > 1 in "
                  << over(1.0) << " of " << swapDifferences.size() << " pairs (largest "
                  << (swapDifferences.empty() ? 0.0 : swapDifferences.back())
                  << "); decision at the threshold differs in " << swapDecisions << "\n";
    }
    // The same figures are produced as one JSON object. The directory text is written unescaped,
    // and the generation is written as 0 when the templates are not stored.
    std::ostringstream json;
    json << "{\"set\":\"" << dir << "\",\"protocol\":\"" << protocol << "\",\"generation\":"
         << (generation ? engine::generationText(*generation) : std::string("0"))
         << ",\"genuine\":" << genuine.size() << ",\"impostor\":" << impostor.size()
         << ",\"eer\":" << r.eer << ",\"fmr100\":" << r.fmr100 << ",\"fmr1000\":" << r.fmr1000
         << ",\"zeroFmr\":" << r.zeroFmr << ",\"fmrAt10\":" << r.fmrAt(threshold)
         << ",\"fnmrAt10\":" << r.fnmrAt(threshold) << ",\"failedToEnrol\":" << fte
         << ",\"extractMsMedian\":" << median(times) << ",\"minutiaeMedian\":" << median(counts)
         << ",\"templateBytesMedian\":" << median(sizes) << "}";
    if (args.has("--json")) {
        // A temporary ofstream writes the JSON to the --json file and closes it at the end of the
        // statement.
        std::ofstream(args.get("--json", "")) << json.str() << "\n";
    } else {
        std::cout << json.str() << "\n";
    }
    return 0;
}

// The product's own path, finger by finger: the enrollment dialog takes the impressions in order
// (a press whose quality is not good is refused and the next one follows, as a person presses
// again), consolidates EnrollCount good presses and stores the registration in the control's
// default generation; a failed enrollment starts again with the next impressions while enough
// remain. Every impression the enrollment did not take is then verified against the
// registration as MatchFinger does (the press stored as a template, score >= threshold), and
// every other finger's verification presses are the impostors. One attempt is one impression:
// it is accepted when it went into an enrollment that succeeded or verified at the threshold.
int enrolled(const Args& args) {
    // Replays enrollment and verification finger by finger and reports the resulting error rates.
    if (args.positional.size() != 1)
        throw std::runtime_error(
            "usage: fpbench enrolled DIR [--dpi N] [--generation 9|10] [--enroll-count N]");
    const std::string dir = args.positional[0];
    const int dpi = std::stoi(args.get("--dpi", "0"));
    // This command round-trips through generation 9 unless --generation is given, whereas accuracy
    // defaults to no round trip.
    const auto generation = storedGeneration(args, "9");                 // the control's default
    const int enrollCount = std::stoi(args.get("--enroll-count", "4"));  // the control's default
    const float threshold = std::stof(args.get("--threshold", "10"));    // OneToOneThreshold
    // Only 1 to 4 presses are accepted per enrollment.
    if (enrollCount < 1 || enrollCount > 4)
        throw std::runtime_error("--enroll-count must be 1 to 4");
    const int starts = std::stoi(args.get("--starts", "1"));
    if (starts < 1) throw std::runtime_error("--starts must be at least 1");
    const bool verbose = args.has("--verbose");
    const auto images = loadFolder(dir, dpi, verbose, args.settings.extract);
    // A press is usable only when it loaded and has quality 0. Every unusable press is refused,
    // both in enrollment and in verification.
    auto good = [](const Impression& imp) { return !imp.failed && imp.features.quality == 0; };

    // This is the per-finger state of one pass. It is copied fresh for every start, so the
    // enrollment results of one pass never carry into the next.
    struct Finger {
        int id = 0;
        std::vector<std::size_t> impressions;  // indexes into images, in order
        std::vector<std::size_t> verify;       // impressions the enrollment did not take
        bool enrolled = false;
        int enrolledPresses = 0;        // presses of the enrollment that succeeded
        int refused = 0, attempts = 0;  // refused presses, enrollments tried
        engine::Template registration;
        std::vector<engine::FeatureSet> presses;  // the enrollment's presses, as stored alone
    };
    // Fingers are grouped by runs of equal finger numbers. This relies on loadFolder's sort, which
    // puts each finger's impressions next to one another in impression order.
    std::vector<Finger> fingersInOrder;
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (fingersInOrder.empty() || fingersInOrder.back().id != images[i].finger) {
            fingersInOrder.emplace_back();
            fingersInOrder.back().id = images[i].finger;
        }
        fingersInOrder.back().impressions.push_back(i);
    }
    engine::ConsolidateParams consolidation;
    consolidation.match = args.settings.match;
    // maxPresses is raised to at least enrollCount so that a full enrollment is never cut short by
    // the consolidation limit.
    consolidation.maxPresses = std::max(consolidation.maxPresses, enrollCount);
    consolidation.minScore =
        std::stof(args.get("--consolidate-score", std::to_string(consolidation.minScore)));

    std::vector<double> genuine, impostor, impostorAll;
    // The same verifications against each press of the enrollment alone, to compare the
    // consolidated registration with the best and an average one of its presses, and with all
    // of them kept apart (a verification passing when any one of them accepts it).
    int bestPressRejected = 0, pressRejected = 0, pressTried = 0, allPressesRejected = 0;
    int featuresAloneRejected = 0;  // against the consolidated features without the views
    int failedToEnrol = 0, refusedEnrol = 0, refusedVerify = 0, accepted = 0, impostorAccepted = 0;
    int wrongTried = 0, wrongMerged = 0;
    // Characters of each registration's template string, with and without its views.
    std::vector<double> textWithViews, textWithoutViews;
    // Every impression as the verification template MatchFinger gets, made once.
    std::vector<engine::FeatureSet> captured;
    // Each verification template is stored once, before the passes, and all passes reuse it by
    // image index.
    for (const Impression& imp : images) captured.push_back(stored(imp.features, generation));
    // --starts N repeats everything with each finger's impressions taken from the 2nd, 3rd ...
    // onwards (then from the 1st again), so that more enrollments and verifications are pooled.
    for (int start = 0; start < starts; ++start) {
        // The working copy comes from fingersInOrder, so each pass starts with no finger enrolled.
        std::vector<Finger> fingers = fingersInOrder;
        // Each finger's impressions are rotated to begin at position start modulo their count.
        // With 8 impressions, start 2 begins at the third and start 9 at the second.
        for (Finger& f : fingers)
            if (!f.impressions.empty())
                std::rotate(f.impressions.begin(),
                            f.impressions.begin() +
                                static_cast<std::ptrdiff_t>(static_cast<std::size_t>(start) %
                                                            f.impressions.size()),
                            f.impressions.end());
        for (Finger& f : fingers) {
            std::vector<engine::FeatureSet> presses;
            std::size_t next = 0;
            // The loop ends as soon as an enrollment succeeds. The for-increment still runs once
            // more, so next points just past the last press taken.
            for (; next < f.impressions.size() && !f.enrolled; ++next) {
                // Not enough impressions left to finish an enrollment: the person gives up.
                if (presses.empty() &&
                    f.impressions.size() - next < static_cast<std::size_t>(enrollCount))
                    break;
                const Impression& imp = images[f.impressions[next]];
                if (!good(imp)) {
                    ++f.refused;
                    continue;
                }
                presses.push_back(imp.features);
                // Consolidation is attempted only once enrollCount good presses have been
                // collected.
                if (static_cast<int>(presses.size()) < enrollCount) continue;
                ++f.attempts;
                const engine::ConsolidationResult r = engine::consolidate(presses, consolidation);
                if (r.ok) {
                    f.enrolled = true;
                    f.enrolledPresses = enrollCount;
                    engine::Template registration{
                        generation.value_or(engine::TemplateGeneration::Gen10), r.features,
                        r.views};
                    // The stored registration goes through the generation round trip. The text
                    // sizes are taken from the registration before it is stored, measured first
                    // with its views and then without them.
                    f.registration = stored(registration, generation);
                    textWithViews.push_back(
                        static_cast<double>(engine::TemplateForms::toText(registration).size()));
                    registration.views.clear();
                    textWithoutViews.push_back(
                        static_cast<double>(engine::TemplateForms::toText(registration).size()));
                    // The enrollment's presses are kept, each stored on its own, for the
                    // single-press comparisons made during verification.
                    for (const engine::FeatureSet& p : presses)
                        f.presses.push_back(stored(p, generation));
                } else if (verbose) {
                    std::cerr << "finger " << f.id << ": enrollment ending at " << imp.name
                              << " failed: " << r.message << "\n";
                }
                // The collected presses are cleared after a failed attempt as well, so the next
                // attempt starts from empty with the following impressions.
                presses.clear();
            }
            // Every impression after the point where enrollment stopped is used for verification.
            // For a finger that never enrolled, these still serve as impostor presses against the
            // other fingers.
            for (; next < f.impressions.size(); ++next) f.verify.push_back(f.impressions[next]);
        }

        for (const Finger& f : fingers) {
            refusedEnrol += f.refused;
            if (!f.enrolled) {
                ++failedToEnrol;
                continue;
            }
            // The presses of the successful enrollment count as accepted attempts; presses of
            // failed enrollment attempts never do.
            accepted += f.enrolledPresses;
            // Each verification template is the probe and the finger's stored registration is the
            // gallery.
            auto score = [&](std::size_t i) {
                // MatchFinger: the verification template is the probe, the registration the
                // gallery.
                return static_cast<double>(
                    engine::registrationScore(captured[i], f.registration, args.settings.match));
            };
            // This counts, for each enrollment press alone, how many verifications it would
            // reject.
            std::vector<int> rejectedBy(f.presses.size(), 0);
            for (std::size_t i : f.verify) {
                if (!good(images[i])) {
                    ++refusedVerify;
                    continue;
                }
                const double s = score(i);
                genuine.push_back(s);
                // This tests the consolidated features without their views; matchScore sees only
                // the FeatureSet.
                featuresAloneRejected += engine::matchScore(captured[i], f.registration.features,
                                                            args.settings.match) < threshold;
                // A verification counts toward "all presses kept" only when every single press
                // rejects it, so acceptance by any one press is enough.
                bool everyPressRejects = true;
                for (std::size_t k = 0; k < f.presses.size(); ++k) {
                    const bool rejected = engine::matchScore(captured[i], f.presses[k],
                                                             args.settings.match) < threshold;
                    rejectedBy[k] += rejected;
                    pressRejected += rejected;
                    ++pressTried;
                    everyPressRejects = everyPressRejects && rejected;
                }
                allPressesRejected += everyPressRejects;
                if (s >= threshold)
                    ++accepted;
                else if (verbose)
                    std::cerr << "finger " << f.id << ": " << images[i].name << " scores " << s
                              << "\n";
            }
            // The best press is the one that rejects the fewest of this finger's verifications;
            // its count is added once per finger.
            if (!rejectedBy.empty())
                bestPressRejected += *std::min_element(rejectedBy.begin(), rejectedBy.end());
            // Every good press of every other finger is an impostor probe against this
            // registration. The narrower list keeps only the presses that belong to the other
            // finger's verification set.
            for (const Finger& other : fingers) {
                if (other.id == f.id) continue;
                for (std::size_t i : other.impressions) {
                    if (!good(images[i])) continue;
                    const double s = score(i);
                    impostorAll.push_back(s);
                    const bool verification = std::find(other.verify.begin(), other.verify.end(),
                                                        i) != other.verify.end();
                    if (verification) {
                        impostor.push_back(s);
                        if (s >= threshold) ++impostorAccepted;
                    }
                }
            }
        }
        // A wrong finger put down during an enrollment: the first EnrollCount - 1 good presses of
        // one finger and one good press of another must not consolidate.
        if (enrollCount > 1) {
            // For each finger, this takes its first enrollCount - 1 good presses in rotated order
            // and completes them with each good press of every other finger in turn.
            for (const Finger& f : fingers) {
                std::vector<engine::FeatureSet> base;
                for (std::size_t i : f.impressions)
                    if (good(images[i]) && static_cast<int>(base.size()) < enrollCount - 1)
                        base.push_back(images[i].features);
                // A finger without enough good presses to form the base is skipped.
                if (static_cast<int>(base.size()) < enrollCount - 1) continue;
                for (const Finger& other : fingers) {
                    if (other.id == f.id) continue;
                    for (std::size_t i : other.impressions) {
                        if (!good(images[i])) continue;
                        std::vector<engine::FeatureSet> presses = base;
                        presses.push_back(images[i].features);
                        ++wrongTried;
                        const engine::ConsolidationResult merged =
                            engine::consolidate(presses, consolidation);
                        // Each successful consolidation counts as another finger's press accepted
                        // into an enrollment.
                        wrongMerged += merged.ok;
                        if (merged.ok && verbose)
                            std::cerr << "finger " << f.id << ": " << images[i].name
                                      << " of another finger joined the enrollment, score "
                                      << merged.scores.back() << "\n";
                    }
                }
            }
        }
    }
    const ErrorRates r = computeRates(genuine, impostor);
    // The genuine scores are the same in both calls; only the impostor set differs.
    const ErrorRates all = computeRates(genuine, impostorAll);
    // One attempt is one impression in one pass, so with 80 images and 3 starts there are 240
    // attempts.
    const std::size_t attempts = images.size() * static_cast<std::size_t>(starts);
    // share is the fraction of attempts not accepted. With 240 attempts and 216 accepted it is
    // 0.1.
    const double share =
        attempts == 0 ? 0 : 1.0 - static_cast<double>(accepted) / static_cast<double>(attempts);
    std::cout << "set                  " << dir << "\n"
              << "templates            " << storedText(generation) << ", EnrollCount "
              << enrollCount << ", threshold " << threshold << "\n"
              << "fingers              " << fingersInOrder.size() << ", enrolled from " << starts
              << " start(s) each, failed to enrol " << failedToEnrol << "\n"
              << "presses refused      " << refusedEnrol << " in enrollment, " << refusedVerify
              << " in verification\n"
              << "wrong finger merged  " << wrongMerged << " of " << wrongTried
              << " enrollments ending with another finger's press\n"
              << "genuine verified     " << genuine.size() << ", FNMR at " << threshold << " "
              << pct(r.fnmrAt(threshold)) << "\n"
              << "without views        FNMR at " << threshold << " "
              << pct(genuine.empty() ? 0.0
                                     : static_cast<double>(featuresAloneRejected) /
                                           static_cast<double>(genuine.size()))
              << " against the consolidated features alone\n"
              << "against single press "
              << "FNMR at " << threshold << " "
              << pct(genuine.empty() ? 0.0
                                     : static_cast<double>(bestPressRejected) /
                                           static_cast<double>(genuine.size()))
              << " with each finger's best press, "
              << pct(pressTried == 0 ? 0.0 : static_cast<double>(pressRejected) / pressTried)
              << " with any one press, "
              << pct(genuine.empty() ? 0.0
                                     : static_cast<double>(allPressesRejected) /
                                           static_cast<double>(genuine.size()))
              << " with all presses kept (best score)\n"
              << "impostors            " << impostor.size() << " verification presses, accepted "
              << impostorAccepted << ", FMR at " << threshold << " " << pct(r.fmrAt(threshold))
              << "\n"
              << "impostors (all)      " << impostorAll.size()
              << " presses of other fingers, FMR at " << threshold << " "
              << pct(all.fmrAt(threshold)) << "\n"
              << "EER                  " << pct(r.eer) << "\n"
              << "registration string  median " << median(textWithViews) << " characters ("
              << median(textWithoutViews) << " without views)\n"
              << "attempts accepted    " << accepted << " of " << attempts << " ("
              << pct(1.0 - share) << "; not accepted " << pct(share) << ")\n";
    // The JSON prints the generation by dereferencing it, which relies on storedGeneration having
    // returned a value.
    std::ostringstream json;
    json << "{\"set\":\"" << dir << "\",\"generation\":" << engine::generationText(*generation)
         << ",\"enrollCount\":" << enrollCount << ",\"threshold\":" << threshold
         << ",\"fingers\":" << fingersInOrder.size() << ",\"starts\":" << starts
         << ",\"failedToEnrol\":" << failedToEnrol << ",\"refusedEnrol\":" << refusedEnrol
         << ",\"refusedVerify\":" << refusedVerify << ",\"wrongMerged\":" << wrongMerged
         << ",\"wrongTried\":" << wrongTried << ",\"genuine\":" << genuine.size()
         << ",\"fnmr\":" << r.fnmrAt(threshold) << ",\"impostor\":" << impostor.size()
         << ",\"impostorAccepted\":" << impostorAccepted << ",\"fmr\":" << r.fmrAt(threshold)
         << ",\"impostorAll\":" << impostorAll.size() << ",\"fmrAll\":" << all.fmrAt(threshold)
         << ",\"eer\":" << r.eer << ",\"attempts\":" << attempts << ",\"accepted\":" << accepted
         << "}";
    if (args.has("--json")) {
        std::ofstream(args.get("--json", "")) << json.str() << "\n";
    } else {
        std::cout << json.str() << "\n";
    }
    return 0;
}

// Measures comparisons per second of CPU time on one thread, reported separately for pairs of
// different fingers and pairs of the same finger.
int speed(const Args& args) {
    // Without --dir, the folder is found under the build's LUMO_SHARED_DATA_DIR.
    const std::string dir =
        args.get("--dir", std::string(LUMO_SHARED_DATA_DIR) + "/fingerprints/fvc2002_db4_b");
    const double seconds = std::stod(args.get("--seconds", "2"));
    const int runs = std::stoi(args.get("--runs", "5"));
    const auto images = loadFolder(dir, 0, false, args.settings.extract);
    std::vector<engine::MatchTemplate> templates;
    std::vector<double> times;
    for (const Impression& imp : images) {
        templates.emplace_back(imp.features, args.settings.match);
        times.push_back(imp.extractMs);
    }
    // Every pair, and apart the pairs of different fingers (nearly all the comparisons of an
    // identification among many) and of the same finger: the two cost differently.
    std::vector<double> rates, strangerRates, ownRates;
    // The volatile sink keeps the scores in use, so the comparisons cannot be dropped as unused
    // work.
    volatile double sink = 0;
    for (int run = 0; run < runs; ++run) {
        std::size_t strangers = 0, own = 0;
        double strangerMs = 0, ownMs = 0;
        // Probes are taken in turn, wrapping at the end of the list. Time is checked only between
        // probes, so a run lasts at least seconds of CPU time and may overshoot by one probe's
        // comparisons.
        for (std::size_t i = 0; (strangerMs + ownMs) / 1000.0 < seconds;
             i = (i + 1) % templates.size()) {
            engine::Matcher matcher(templates[i], args.settings.match);
            auto compare = [&](bool sameFinger, std::size_t& count, double& ms) {
                const double start = threadCpuMs();
                for (std::size_t k = 0; k < templates.size(); ++k)
                    if ((images[k].finger == images[i].finger) == sameFinger) {
                        sink = sink + matcher.match(templates[k]);
                        ++count;
                    }
                ms += threadCpuMs() - start;
            };
            compare(false, strangers, strangerMs);
            compare(true, own, ownMs);
        }
        // Each rate is the number of comparisons divided by the CPU seconds spent on them. A run
        // with no same-finger comparisons measured gives a rate of 0 divided by 0 for the same
        // finger.
        rates.push_back((strangers + own) / ((strangerMs + ownMs) / 1000.0));
        strangerRates.push_back(strangers / (strangerMs / 1000.0));
        ownRates.push_back(own / (ownMs / 1000.0));
    }
    std::cout << "set                  " << dir << "\n"
              << "extraction           " << median(times) << " ms CPU median per image\n"
              << "1:1 comparisons/s    " << static_cast<long>(median(rates)) << " median of "
              << runs << " runs, one core (CPU time)\n"
              << "  different fingers  " << static_cast<long>(median(strangerRates)) << "\n"
              << "  the same finger    " << static_cast<long>(median(ownRates)) << "\n";
    // --gallery only prints a pointer to another benchmark; its value is not used.
    if (args.has("--gallery"))
        std::cout << "1:N identification   see fpindexbench (the index benchmark on synthetic "
                     "galleries)\n";
    return 0;
}

// False match rate against score over every impostor pair of several folders (prints of
// different folders are different fingers too): the relation documented in README.md.
int calibrate(const Args& args) {
    // Pools the prints of every folder given, scores every pair once, and prints FMR and FNMR for
    // a range of thresholds. It then fits the tail of the impostor scores and, for each print,
    // records the best score it reaches against any other finger.
    if (args.positional.empty())
        throw std::runtime_error("usage: fpbench calibrate DIR... [--mirrors] [--candidates C]");
    // --mirrors: the second half of the folders holds mirror images of the first half, folder
    // by folder. A mirrored print is another finger, except to the finger it was made from:
    // their ridge flow is the same, and such pairs are left out.
    const bool mirrors = args.has("--mirrors");
    // With --mirrors, folder d and folder d + half hold the same fingers, one set mirrored. With 4
    // folders, folder 0 pairs with folder 2.
    const std::size_t half = args.positional.size() / 2;
    if (mirrors && args.positional.size() % 2 != 0)
        throw std::runtime_error("--mirrors needs the mirrored folders after the originals");
    struct Print {
        std::size_t set;
        int finger;
        engine::FeatureSet features;
        engine::MatchTemplate t;
    };
    std::vector<Print> prints;
    for (std::size_t d = 0; d < args.positional.size(); ++d)
        for (const Impression& imp :
             loadFolder(args.positional[d], 0, false, args.settings.extract))
            prints.push_back({d, imp.finger, imp.features,
                              engine::MatchTemplate(imp.features, args.settings.match)});
    // The probe of each pair as matchScore() picks it.
    std::vector<engine::Matcher> matchers;
    for (const Print& p : prints) matchers.emplace_back(p.t, args.settings.match);
    std::vector<double> impostor, genuine;
    // Each print as a stranger's press identified among all prints of other fingers.
    std::vector<double> bestImpostor(prints.size(), 0.0);
    for (std::size_t i = 0; i < prints.size(); ++i) {
        for (std::size_t j = i + 1; j < prints.size(); ++j) {
            // Genuine means the same folder and the same finger number; an equal finger number in
            // another folder is a different finger.
            const bool same =
                prints[i].set == prints[j].set && prints[i].finger == prints[j].finger;
            // A print and its own mirror image share a finger number, and their folder indexes
            // leave the same remainder modulo half. Such pairs are dropped. mirrors is tested
            // first, so half = 0 is never used as a divisor.
            if (mirrors && !same && prints[i].finger == prints[j].finger &&
                prints[i].set % half == prints[j].set % half)
                continue;
            const bool iProbe = engine::comparesAsProbe(prints[i].features, prints[j].features);
            const double s =
                iProbe ? matchers[i].match(prints[j].t) : matchers[j].match(prints[i].t);
            (same ? genuine : impostor).push_back(s);
            if (!same) {
                // Each impostor pair updates both prints' best stranger score, because the pair is
                // scored once for both prints.
                bestImpostor[i] = std::max(bestImpostor[i], s);
                bestImpostor[j] = std::max(bestImpostor[j], s);
            }
        }
    }
    const ErrorRates r = computeRates(genuine, impostor);
    std::cout << impostor.size() << " impostor and " << genuine.size() << " genuine pairs\n"
              << "threshold  FMR        impostors  FNMR\n";
    // The tail of the impostor scores, fitted as log10 FMR = a - b * score over the whole
    // thresholds where FMR is at most 1 % and still rests on at least 5 pairs.
    std::vector<std::pair<double, double>> tail;
    // The thresholds run from 1 to 20 in steps of 1, then from 25 to 50 in steps of 5.
    for (double t = 1; t <= 50; t += t < 20 ? 1 : 5) {
        const double fmr = r.fmrAt(t);
        // This recovers the number of impostor pairs at or above t from the FMR.
        const auto above =
            static_cast<long>(std::lround(fmr * static_cast<double>(impostor.size())));
        char line[96];
        std::snprintf(line, sizeof line, "%9.1f  %-9s  %9ld  %s\n", t, pct(fmr).c_str(), above,
                      pct(r.fnmrAt(t)).c_str());
        std::cout << line;
        // Only thresholds where FMR is at most 1 % and rests on at least 5 pairs enter the fit.
        // Because of the 5 pairs, FMR is never 0 here, so the log10 is finite.
        if (fmr <= 0.01 && above >= 5) tail.emplace_back(t, std::log10(fmr));
    }
    std::cout << "highest impostor scores:";
    // r.impostor is sorted ascending, so reading from the end gives the highest scores first.
    for (std::size_t k = 0; k < 8 && k < r.impostor.size(); ++k)
        std::cout << ' ' << r.impostor[r.impostor.size() - 1 - k];
    std::cout << "\n";
    if (tail.size() >= 2) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const auto& [x, y] : tail) sx += x, sy += y, sxx += x * x, sxy += x * y;
        const double n = static_cast<double>(tail.size());
        // This is the least-squares slope of log10 FMR against score, negated so that b is
        // positive for a falling tail.
        const double b = -(n * sxy - sx * sy) / (n * sxx - sx * sx);
        const double a = (sy + b * sx) / n;
        std::printf("tail fit over scores %.0f to %.0f: log10 FMR = %.3f - %.4f * score\n",
                    tail.front().first, tail.back().first, a, b);
        // This solves a - b·s = log10(1e-3 / N) for s. For N = 1000 the right-hand side is -6, so
        // s = (a + 6) / b.
        const auto scoreFor = [&](double templates) {
            return (a - std::log10(1e-3 / templates)) / b;
        };
        std::cout << "score at which N impostor comparisons give a false match 1 time in 1,000:\n";
        for (double n10 = 1; n10 <= 6; ++n10)
            std::printf("  N = %-9.0f %.1f\n", std::pow(10.0, n10), scoreFor(std::pow(10.0, n10)));
        // The check at the size measured: every print identified among the ~N prints of other
        // fingers.
        const double others =
            2.0 * static_cast<double>(impostor.size()) / static_cast<double>(prints.size());
        // This counts the prints whose best stranger reaches t, that is, the false identifications
        // when each print is searched among all the others.
        const auto falseIds = [&](double t) {
            return std::count_if(bestImpostor.begin(), bestImpostor.end(),
                                 [t](double s) { return s >= t; });
        };
        std::printf(
            "each print among the %.0f prints of other fingers: identified falsely %ld of %zu at "
            "10, %ld at %.1f\n",
            others, static_cast<long>(falseIds(10.0)), prints.size(),
            static_cast<long>(falseIds(scoreFor(others))), scoreFor(others));
    }
    // --candidates C: the same identifications through the 1:N index, which compares only the
    // C prints its pre-filter ranks first: how often is the best stranger among them?
    if (args.has("--candidates")) {
        engine::IndexParams params;
        params.candidates = std::stoi(args.get("--candidates", "200"));
        engine::Index index(params);
        // Index ids are print indexes, so the id returned by identify can be traced back to
        // prints.
        for (std::size_t i = 0; i < prints.size(); ++i)
            index.add(static_cast<int>(i), prints[i].features);
        int same = 0, lower = 0;
        std::vector<double> viaIndex;
        for (std::size_t i = 0; i < prints.size(); ++i) {
            // The probe's finger (and its mirror image) leaves the gallery meanwhile.
            std::vector<std::size_t> own;
            // The probe's own finger leaves the index before the search, and so does its mirror
            // when --mirrors is given. It is added back after the search, so the index holds every
            // print again before the next probe.
            for (std::size_t j = 0; j < prints.size(); ++j)
                if (prints[j].finger == prints[i].finger &&
                    (prints[j].set == prints[i].set ||
                     (mirrors && prints[j].set % half == prints[i].set % half))) {
                    own.push_back(j);
                    index.remove(static_cast<int>(j));
                }
            const double s = index.identify(prints[i].features, 1e9f).score;
            viaIndex.push_back(s);
            (std::abs(s - bestImpostor[i]) < 1e-3 ? same : lower) += 1;
            for (std::size_t j : own) index.add(static_cast<int>(j), prints[j].features);
        }
        std::printf(
            "through the index (%d candidates of %zu): best stranger found %d of %zu times\n",
            params.candidates, prints.size() - 1, same, prints.size());
        for (double t : {8.0, 10.0, 12.0, 14.0, 16.0})
            std::printf("  at %4.1f: identified falsely %ld (all compared: %ld)\n", t,
                        static_cast<long>(std::count_if(viaIndex.begin(), viaIndex.end(),
                                                        [t](double v) { return v >= t; })),
                        static_cast<long>(std::count_if(bestImpostor.begin(), bestImpostor.end(),
                                                        [t](double v) { return v >= t; })));
    }
    return 0;
}

// CPU time of each extraction stage (time between observer calls), median over a folder.
int profile(const Args& args) {
    // Each callback records the CPU time at which its stage finished. A stage's cost is the time
    // since the previous mark, and the first is measured from the start of extract().
    struct Timer : engine::ExtractObserver {
        std::vector<std::pair<std::string, double>> marks;
        void mark(const char* name) { marks.emplace_back(name, threadCpuMs()); }
        void onInput(const engine::GrayImage&) override { mark("resample"); }
        void onNormalized(const engine::FloatPlane&) override { mark("normalize"); }
        void onOrientation(const engine::OrientationField&) override { mark("orientation"); }
        void onMask(const engine::Mask&) override { mark("segment"); }
        void onPeriod(const engine::FloatPlane&) override { mark("period+distance"); }
        void onEnhanced(const engine::FloatPlane&) override { mark("enhance"); }
        void onBinary(const engine::BytePlane&) override { mark("binarize"); }
        void onSkeleton(const engine::BytePlane&) override { mark("thin"); }
        void onDetected(const std::vector<engine::DetectedMinutia>&) override { mark("detect"); }
        void onFiltered(const std::vector<engine::DetectedMinutia>&) override { mark("filter"); }
        void onFeatures(const engine::FeatureSet&) override { mark("quality"); }
    };
    std::map<std::string, std::vector<double>> stages;
    std::vector<std::string> order;
    std::vector<double> templateMs;
    // Every regular file in the folder is loaded, without the name pattern that loadFolder uses,
    // and loadImage is called without a dpi.
    for (const auto& entry : std::filesystem::directory_iterator(args.positional[0])) {
        if (!entry.is_regular_file()) continue;
        const engine::GrayImage image = engine::loadImage(entry.path().string());
        Timer t;
        const double start = threadCpuMs();
        const engine::FeatureSet f = engine::extract(image, args.settings.extract, &t);
        // A print extracted enlarged passes the first stages twice: both count.
        double last = start;
        std::map<std::string, double> spent;
        for (const auto& [name, at] : t.marks) {
            // Stage names are listed in the order first seen, so the output follows the pipeline
            // rather than alphabetical order.
            if (!stages.count(name) && !spent.count(name)) order.push_back(name);
            // A stage reported twice for one image has both spans added to the same name.
            spent[name] += at - last;
            last = at;
        }
        for (const auto& [name, ms] : spent) stages[name].push_back(ms);
        const double t0 = threadCpuMs();
        // Building 100 MatchTemplates and dividing gives a per-build time above the clock's
        // resolution.
        for (int i = 0; i < 100; ++i) engine::MatchTemplate tmpl(f);
        templateMs.push_back((threadCpuMs() - t0) / 100);
    }
    // The total adds the median of each stage, which can differ from the median of the per-image
    // sums.
    double total = 0;
    for (const auto& name : order) {
        std::cout << name << "\t" << median(stages[name]) << " ms\n";
        total += median(stages[name]);
    }
    std::cout << "sum of medians\t" << total << " ms\nMatchTemplate\t" << median(templateMs)
              << " ms\n";
    return 0;
}

// Details of one comparison, for looking into single errors.
int pair(const Args& args) {
    const int dpi = std::stoi(args.get("--dpi", "0"));
    engine::FeatureSet f[2];
    for (int i = 0; i < 2; ++i)
        f[i] = engine::extract(engine::loadImage(args.positional[static_cast<std::size_t>(i)], dpi),
                               args.settings.extract);
    // The first image is the probe here, whatever comparesAsProbe would choose.
    engine::Matcher matcher{engine::MatchTemplate(f[0], args.settings.match), args.settings.match};
    const engine::MatchResult r =
        matcher.matchDetailed(engine::MatchTemplate(f[1], args.settings.match));
    std::cout << "minutiae " << f[0].minutiae.size() << " / " << f[1].minutiae.size()
              << ", quality " << f[0].quality << " / " << f[1].quality << "\nscore " << r.score
              << ", " << r.pairs.size() << " pairs, overlap " << r.probeInOverlap << " / "
              << r.candidateInOverlap << ", rotation " << r.rotation * 180 / 3.14159265
              << " deg, shift " << r.dx << ", " << r.dy << "\n";
    // Each pair holds a minutia index into the first image and one into the second.
    for (const auto& [p, c] : r.pairs) {
        const auto& a = f[0].minutiae[static_cast<std::size_t>(p)];
        const auto& b = f[1].minutiae[static_cast<std::size_t>(c)];
        // The residual is the distance between the probe minutia mapped by the found transform and
        // its partner in the second print.
        const auto [mx, my] = r.mapPoint(static_cast<float>(a.x), static_cast<float>(a.y));
        std::cout << "  (" << a.x << "," << a.y << ") -> (" << b.x << "," << b.y << ")  residual "
                  << std::hypot(mx - b.x, my - b.y) << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc < 2) {
            std::cerr << "usage: fpbench accuracy DIR [--dpi N] [--protocol a|b] [--generation "
                         "9|10] [--scores FILE]\n"
                         "                         [--json FILE] [--verbose]\n"
                         "       fpbench enrolled DIR [--dpi N] [--generation 9|10] "
                         "[--enroll-count N] [--threshold T] [--starts N]\n"
                         "                         [--consolidate-score S]\n"
                         "       fpbench speed [--dir DIR] [--seconds S] [--runs N] [--gallery N]\n"
                         "       fpbench debug IMAGE OUTDIR [--dpi N]\n"
                         "       fpbench pair IMAGE1 IMAGE2 [--dpi N]\n"
                         "       fpbench profile DIR\n"
                         "       fpbench calibrate DIR... [--mirrors] [--candidates C]\n"
                         "every command takes --set NAME=VALUE to change one engine parameter\n";
            // Exit code 2 means a usage error, 1 means a failed run and 0 means success.
            return 2;
        }
        const std::string cmd = argv[1];
        // Options are parsed from argv[2] onward, so argv[1] is always the command name.
        const Args args = parse(argc, argv, 2);
        if (cmd == "accuracy") return accuracy(args);
        if (cmd == "enrolled") return enrolled(args);
        if (cmd == "speed") return speed(args);
        if (cmd == "calibrate") return calibrate(args);
        if (cmd == "profile") {
            if (args.positional.size() != 1) throw std::runtime_error("usage: fpbench profile DIR");
            return profile(args);
        }
        if (cmd == "pair") {
            if (args.positional.size() != 2)
                throw std::runtime_error("usage: fpbench pair IMAGE1 IMAGE2 [--dpi N]");
            return pair(args);
        }
        if (cmd == "debug") {
            if (args.positional.size() != 2)
                throw std::runtime_error("usage: fpbench debug IMAGE OUTDIR [--dpi N]");
            // The debug command discards the minutia count that writeDebugImages returns and exits
            // with 0.
            writeDebugImages(args.positional[0], args.positional[1],
                             std::stoi(args.get("--dpi", "0")), args.settings.extract);
            return 0;
        }
        std::cerr << "fpbench: unknown command " << cmd << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "fpbench: " << e.what() << "\n";
        return 1;
    }
}
