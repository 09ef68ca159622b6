// kestrelidentbench: Kestrel's identification at scale. Stores N synthetic templates in a
// person database, then identifies presses the way the main window does, through the control
// (in this process, over the real engine): the stored templates loaded once into the control's
// identification buffer, each identification bringing it in step with the rows and asking
// for the best match.
//
//     kestrelidentbench [N] [PROBES]     (defaults 10000 and 40; build in Release for timings)
//
// Prints the time to load the buffer and the memory it added to the process, the median time
// of one identification (rows read, buffer brought in step, probe identified), the share of
// genuine presses (another impression of a stored finger) that find their person (and how many
// of the same pairs MatchFinger accepts one to one) and of strangers' presses that find
// anybody, and the median time of one MatchFinger through the control, with one capture
// against many rows and with a new capture each call.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/core/DatabaseFile.h"
#include "app/core/LumoHost.h"
#include "app/core/TemplateIndex.h"
#include "app/core/UserStore.h"
#include "control/core/VIZErevorMainImpl.h"
#include "engine/runtime/FPEngine.h"
#include "engine/synth/SyntheticFeatures.h"
#include "engine/template/TemplateForms.h"
#include "platform/com/Bstr.h"

using namespace lumo;

namespace {

// Kestrel's calls, straight on the control's interface (what the host wrapper does after
// creating the control).
class InProcessHost final : public app::LumoHost {
public:
    explicit InProcessHost(ILumoMain* control) : m_control(control) {}
    void setVisible(bool) override {}
    void SetLanguageFile(const QString&) override {}
    void setIsAutoRegister(bool) override {}
    bool Register() override { return false; }
    QString RegisterTemplate() override { return {}; }
    int FingerIndex() override { return 0; }
    bool GetVerTemplate() override { return false; }
    QString VerifyTemplate() override { return {}; }
    bool MatchFinger(const QString& reg, const QString& ver) override {
        com::Bstr r(reg.toStdString());
        com::Bstr v(ver.toStdString());
        VARIANT_BOOL result = VARIANT_FALSE;
        if (FAILED(m_control->MatchFinger(r.get(), v.get(), &result)))
            throw app::LumoHostError("MatchFinger failed");
        return result != VARIANT_FALSE;
    }
    int CreateBuffer() override {
        LONG handle = 0;
        check(m_control->CreateBuffer(&handle));
        return handle;
    }
    int AddRegTemplateToBuffer(int handle, int id, const QString& tpl) override {
        com::Bstr t(tpl.toStdString());
        LONG status = 0;
        check(m_control->AddRegTemplateToBuffer(handle, id, t.get(), &status));
        return status;
    }
    int RemoveRegTemplateFromBuffer(int handle, int id) override {
        LONG status = 0;
        check(m_control->RemoveRegTemplateFromBuffer(handle, id, &status));
        return status;
    }
    int IdentificationTemplateFromBuffer(int handle, const QString& probe) override {
        com::Bstr p(probe.toStdString());
        LONG id = -1;
        check(m_control->IdentificationTemplateFromBuffer(handle, p.get(), &id));
        return id;
    }
    void FreeBuffer(int handle) override { check(m_control->FreeBuffer(handle)); }

private:
    static void check(HRESULT hr) {
        if (FAILED(hr)) throw app::LumoHostError("a buffer member failed");
    }
    ILumoMain* m_control;
};

// Resident memory of this process, in bytes.
long long residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long long kb = 0;
            status >> kb;
            return kb * 1024;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string templateText(const engine::FeatureSet& features) {
    engine::Template t;
    t.features = features;
    return engine::TemplateForms::toText(t);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int probes = argc > 2 ? std::atoi(argv[2]) : 40;
    if (count < 1 || probes < 1) {
        std::fprintf(stderr, "usage: kestrelidentbench [N] [PROBES]\n");
        return 2;
    }
    // Stored finger i is synthetic finger kFirstFinger + i, stored as its first impression for
    // person i / 2 + 1; strangers are fingers far beyond them.
    constexpr int kFirstFinger = 1000;
    constexpr int kFirstStranger = 50'000'000;
    const auto press = [](int finger, int impression) {
        return QString::fromStdString(templateText(engine::synth::SyntheticFeatures::impression(
            engine::synth::SyntheticFeatures::finger(finger), impression)));
    };

    QTemporaryDir folder;
    const QString path = folder.filePath("LUMO.mdb");
    app::createDatabaseFile(path, {QStringLiteral(LUMO_SOURCE_DIR "/app/resources/schema.sql")});
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fill");
        db.setDatabaseName(path);
        db.open();
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare("INSERT INTO TEMPLATE (USER_ID, TPL_INDEX, TPL) VALUES (?, ?, ?)");
        for (int i = 0; i < count; ++i) {
            insert.addBindValue(i / 2 + 1);
            insert.addBindValue(i % 2 + 1);
            insert.addBindValue(press(kFirstFinger + i, 1));
            insert.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase("fill");

    auto engineObject = std::make_shared<engine::FPEngine>([] {
        engine::EngineSettings settings;
        settings.sensor = "none";
        settings.cardModule = "none";
        return settings;
    });
    auto control = com::makeObject<control::TLumoMain>(engineObject);
    InProcessHost host(control.get());
    app::UserStore store(QStringLiteral("bench"));
    store.connect(path);
    QLabel lblTotal;
    lblTotal.show();
    const auto showCount = [&](int n, int total) {
        lblTotal.setText(QString::number(n) + "/" + QString::number(total));
        lblTotal.repaint();
    };

    QElapsedTimer clock;
    clock.start();
    app::Dataset& rows = store.GetAllUser();
    std::printf("templates: %d, rows read in %lld ms\n", rows.recordCount(),
                static_cast<long long>(clock.elapsed()));

    app::TemplateIndex index(host);
    const long long before = residentBytes();
    clock.restart();
    index.update(store.GetAllUser(), showCount);
    const long long loadMs = clock.elapsed();
    const long long added = residentBytes() - before;
    std::printf(
        "buffer loaded in %lld ms (label %s); memory added %.1f MB, %.0f bytes per "
        "template\n",
        loadMs, lblTotal.text().toStdString().c_str(), added / 1e6,
        static_cast<double>(added) / count);

    std::vector<double> times;
    int found = 0;
    int oneToOne = 0;
    int falseHits = 0;
    for (int k = 0; k < probes; ++k) {
        const int stored = static_cast<int>((static_cast<long long>(k) * 7919) % count);
        const QString genuine = press(kFirstFinger + stored, 2);
        clock.restart();
        const app::TemplateIndex::Identification r =
            index.identify(genuine, store.GetAllUser(), showCount);
        times.push_back(clock.nsecsElapsed() / 1e6);
        if (r.userId && r.userId->toInt() == stored / 2 + 1) ++found;
        // The same pair through MatchFinger: what the buffer loses beyond the 1:1 decision.
        if (host.MatchFinger(press(kFirstFinger + stored, 1), genuine)) ++oneToOne;

        const QString stranger = press(kFirstStranger + k, 2);
        clock.restart();
        const app::TemplateIndex::Identification s =
            index.identify(stranger, store.GetAllUser(), showCount);
        times.push_back(clock.nsecsElapsed() / 1e6);
        if (s.userId) ++falseHits;
    }
    std::printf(
        "identification (rows read, buffer in step, best match): median %.1f ms over "
        "%zu\n",
        median(times), times.size());
    std::printf(
        "genuine presses finding their person: %d of %d (%.1f %%; %d matched one to one); "
        "strangers finding anybody: %d of %d (%.1f %%)\n",
        found, probes, 100.0 * found / probes, oneToOne, falseHits, probes,
        100.0 * falseHits / probes);

    // The share of an identification spent reading the rows and finding nothing changed.
    std::vector<double> inStep;
    for (int k = 0; k < 5; ++k) {
        clock.restart();
        index.update(store.GetAllUser(), nullptr);
        inStep.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("of which rows read and found unchanged: median %.1f ms\n", median(inStep));

    // One capture against many rows, one call each (the capture stays prepared), and a
    // different capture from the call before (the two alternate).
    std::vector<double> sameCapture;
    std::vector<double> newCapture;
    const QString captures[2] = {press(kFirstStranger, 3), press(kFirstStranger + 1, 3)};
    rows.first();
    for (int i = 0; i < std::min(count, 200); ++i, rows.next()) {
        const QString tpl = rows.text("TPL");
        clock.restart();
        host.MatchFinger(tpl, captures[0]);
        sameCapture.push_back(clock.nsecsElapsed() / 1e3);
        clock.restart();
        host.MatchFinger(tpl, captures[1]);
        newCapture.push_back(clock.nsecsElapsed() / 1e3);
    }
    std::printf(
        "one MatchFinger through the control: median %.1f us with the same capture, "
        "%.1f us with a new capture each call\n",
        median(sameCapture), median(newCapture));
    return 0;
}
