// fpsynth: writes synthetic fingerprint impressions and their ground truth (see SynthOptions.h).
#include <QDir>
#include <QFile>
#include <QString>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "SynthOptions.h"
#include "engine/synth/GroundTruthJson.h"
#include "engine/synth/Impression.h"
#include "engine/synth/MasterFingerprint.h"
#include "engine/synth/SensorModel.h"
#include "engine/synth/SynthRandom.h"

using namespace lumo::engine::synth;

namespace {

// Succeeds only when the file opens, every byte is written and the flush succeeds; an existing
// file is truncated first.
bool writeText(const QString& path, const std::string& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(text.data(), static_cast<qint64>(text.size())) ==
               static_cast<qint64>(text.size()) &&
           file.flush();
}

// Writes one finger's files; returns an error message, empty on success.
std::string makeFinger(const SynthOptions& o, int finger) {
    // Each finger's master print is generated from a seed derived from the run seed and the finger
    // number alone, so the same finger is reproduced whatever --first, --fingers or --jobs are.
    const QDir dir(QString::fromStdString(o.outDir));
    MasterParameters master;
    master.width = o.width;
    master.height = o.height;
    const MasterFingerprint print =
        MasterFingerprint::generate(SynthRandom::derive(o.seed, finger), master);
    if (o.masters) {
        // A ridge value r becomes grey 128 - 100r, for example 0 gives 128 and 1 gives 28.
        QImage image(print.width(), print.height(), QImage::Format_Grayscale8);
        for (int y = 0; y < print.height(); ++y)
            for (int x = 0; x < print.width(); ++x)
                image.scanLine(y)[x] =
                    static_cast<uchar>(128 - 100 * print.ridges()[y * print.width() + x]);
        const QString path = dir.filePath(QString("%1_master.png").arg(finger));
        if (!image.save(path, "PNG")) return "cannot write " + path.toStdString();
    }
    for (int k = 1; k <= o.impressions; ++k) {
        // Each impression k gets its own seed derived from the seed, the finger and k.
        Impression impression = Impression::take(print, SynthRandom::derive(o.seed, finger, k));
        // The options were already checked, so the Optical fallback applies only to text that
        // sensorKindFromText does not know.
        const SensorKind sensor = sensorKindFromText(o.sensor).value_or(SensorKind::Optical);
        // The sensor pass draws from a stream derived from the seed XORed with a fixed constant,
        // not from the seed the impression itself used.
        if (sensor != SensorKind::Optical)
            impression = asSeenBy(impression, sensor,
                                  SynthRandom::derive(o.seed ^ 0x5E115E11ull, finger, k));
        // Scaling runs only when a resolution other than the default 500 was asked for.
        if (o.dpi != 500) impression = atResolution(impression, o.dpi);
        const QString name = QString("%1_%2.png").arg(finger).arg(k);
        const QString png = dir.filePath(name);
        if (!impression.image.save(png, "PNG")) return "cannot write " + png.toStdString();
        const QString json = dir.filePath(QString("%1_%2.json").arg(finger).arg(k));
        // The JSON records the PNG's bare file name, not its full path.
        if (!writeText(json, groundTruthJson(impression, name.toStdString(), finger, k,
                                             print.model().fingerClass())))
            return "cannot write " + json.toStdString();
    }
    // Stops at the first file that cannot be written, so a failing finger can leave some of its
    // impressions behind.
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    SynthOptions o;
    try {
        o = parseSynthOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "fpsynth: %s\n%s", e.what(), synthUsage());
        return 2;
    }
    if (o.help) {
        std::fputs(synthUsage(), stdout);
        return 0;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QString::fromStdString(o.outDir))) {
        std::fprintf(stderr, "fpsynth: cannot create %s\n", o.outDir.c_str());
        return 1;
    }

    // Fingers are handed out through this counter, so each number is taken by exactly one thread
    // and the work spreads across however many threads are running.
    std::atomic<int> nextFinger{o.first};
    std::atomic<bool> failed{false};
    std::mutex errorLock;
    std::string firstError;
    auto work = [&]() {
        // The post-increment returns the old value before moving the counter on; once any finger
        // fails, threads take no new fingers but finish the one they hold.
        for (int f = nextFinger++; f < o.first + o.fingers && !failed; f = nextFinger++) {
            const std::string error = makeFinger(o, f);
            if (!error.empty()) {
                std::lock_guard lock(errorLock);
                // exchange lets only the first failing thread record its message; later errors are
                // dropped.
                if (!failed.exchange(true)) firstError = error;
            }
        }
    };
    std::vector<std::thread> threads;
    // Only J - 1 threads are started, because the main thread runs work itself.
    for (int j = 1; j < o.jobs; ++j) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    if (failed) {
        std::fprintf(stderr, "fpsynth: %s\n", firstError.c_str());
        return 1;
    }
    std::printf("fpsynth: %d fingers x %d impressions in %s\n", o.fingers, o.impressions,
                o.outDir.c_str());
    return 0;
}
