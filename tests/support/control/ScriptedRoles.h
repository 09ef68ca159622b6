// scriptedRoles(): the engine of a control under test, as the roles the control takes
// (engine::EngineRoles): a scripted engine plays capture, templates and identification, and a
// simulated card module (a fresh one with a blank card unless one is given) the card module.
//
//     auto engine = std::make_shared<ScriptedEngine>();
//     auto control = com::makeObject<control::TLumoMain>(scriptedRoles(engine), boxes);
#pragma once

#include <memory>
#include <utility>

#include "engine/IFPEngine.h"
#include "tests/support/card/SimulatedCardModule.h"
#include "tests/support/engine/ScriptedEngine.h"

namespace lumo::test {

inline engine::EngineRoles scriptedRoles(
    const std::shared_ptr<ScriptedEngine>& engine,
    std::shared_ptr<SimulatedCardModule> cards = std::make_shared<SimulatedCardModule>()) {
    return {engine, engine, engine, std::move(cards)};
}

}  // namespace lumo::test
