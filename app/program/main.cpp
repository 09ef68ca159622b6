// Kestrel: the person and fingerprint database program.
#include <QApplication>

#include "app/program/KestrelProgram.h"
#include "app/program/Lumo_TLB.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    lumo::win::SingleInstanceLock lock(lumo::app::kInstanceLockName);
    // If another copy holds the named lock, refuseSecondCopy returns true and this copy exits with
    // status 1, before the control is ever created.
    if (lumo::app::refuseSecondCopy(lock)) return 1;
    return lumo::app::runKestrel(app, [] { return std::make_unique<lumo::app::TLumoMain>(); });
}
