// IFPTemplates: the engine's template conversion and matching role: template strings and
// template values in each other's form, the compressed form, and the one-to-one comparison.
//
// One of the four roles of the engine (IFPEngine.h). Template strings are std::string (the
// engine's text form), template values byte vectors (its byte form); both are opaque to the
// caller.
//
//     bool changed = false;
//     if (templates.MatchTemplateStrings(stored, captured, false, changed)) ...
//
// Errors: every operation may throw lumo::engine::EngineError (a template the engine cannot
// read, say); a false answer is a result. Threads: the GUI thread of the host only.
#pragma once

#include <string>

#include "engine/base/EngineTypes.h"

namespace lumo::engine {

class IFPTemplates {
public:
    virtual ~IFPTemplates() = default;

    // --- properties -------------------------------------------------------------------------
    // The score a one-to-one comparison must reach.
    virtual int OneToOneThreshold() const = 0;
    virtual void setOneToOneThreshold(int value) = 0;
    // Template generation, "9" or "10": the one new templates are made in.
    virtual std::string FPEngineVersion() const = 0;
    virtual void setFPEngineVersion(const std::string& value) = 0;
    // A persisted setting the control never changes; kept for hosts of the engine itself.
    virtual bool ForceSecondMatch() const = 0;
    virtual void setForceSecondMatch(bool value) = 0;

    // --- conversions and matching ------------------------------------------------------------
    virtual TemplateValue TextToTemplate(const std::string& templateText) = 0;
    virtual TemplateValue CompressTemplateText(const std::string& templateText) = 0;
    virtual std::string TemplateToText(const TemplateValue& templateValue) = 0;
    // One-to-one comparison under OneToOneThreshold. With learning on, the engine may update
    // regTemplate and then sets changed.
    virtual bool MatchTemplateStrings(std::string& regTemplate, const std::string& verTemplate,
                                      bool learning, bool& changed) = 0;
};

}  // namespace lumo::engine
