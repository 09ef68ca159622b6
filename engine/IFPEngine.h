// IFPEngine: the whole fingerprint engine, the union of its four roles.
//
// The engine is the only part of the system that talks to a scanner or a card module. Its
// members are grouped by role, each an interface of its own, so that a part that needs one
// role depends on that role alone and a test double plays only the roles its test uses:
//
//   IFPCapture.h         capture and enrollment: sensor, presses and their events, images
//                        (the capture dialogs, the control's engine start)
//   IFPTemplates.h       template conversion and one-to-one matching
//   IFPIdentification.h  identification buffers
//   IFPCardModule.h      card module (the control's card operations)
//
// The fingerprint engine (engine/runtime/FPEngine.h) plays all four. The control object holds
// the roles as EngineRoles: the control library's entry gives it one FPEngine in every role;
// a test gives each role the double it needs.
//
//     auto engine = std::make_shared<FPEngine>();
//     auto control = makeObject<TLumoMain>(EngineRoles::of(engine));
//
// Member names are those of the engine's table; errors, events and threads as each role says.
#pragma once

#include <memory>

#include "engine/IFPCapture.h"
#include "engine/IFPCardModule.h"
#include "engine/IFPIdentification.h"
#include "engine/IFPTemplates.h"

namespace lumo::engine {

class IFPEngine : public IFPCapture,
                  public IFPTemplates,
                  public IFPIdentification,
                  public IFPCardModule {
public:
    ~IFPEngine() override = default;
};

// The engine's four roles, each shared with whoever made it. None may be null.
struct EngineRoles {
    std::shared_ptr<IFPCapture> capture;
    std::shared_ptr<IFPTemplates> templates;
    std::shared_ptr<IFPIdentification> identification;
    std::shared_ptr<IFPCardModule> cardModule;

    // Every role played by one engine.
    static EngineRoles of(const std::shared_ptr<IFPEngine>& engine) {
        return {engine, engine, engine, engine};
    }
    bool complete() const { return capture && templates && identification && cardModule; }
};

}  // namespace lumo::engine
