// IFPIdentification: the engine's identification buffers (cache DBs): templates held under
// ids, and the id whose template a probe matches best.
//
// One of the four roles of the engine (IFPEngine.h). A buffer is named by the handle
// CreateFPCacheDB answers and lives until ReleaseFPCacheDB; the engine owns it.
//
//     const int buffer = identification.CreateFPCacheDB();
//     identification.AddRegTemplateStrToFPCacheDB(buffer, 7, storedText);
//     int score = 0, rank = 0;
//     const int id = identification.IdentificationFromStrInFPCacheDB(buffer, probeText, score,
//     rank);
//
// Errors: every operation may throw lumo::engine::EngineError (an unknown handle, a template
// the engine cannot read); the answers are results. Threads: the GUI thread of the host only.
#pragma once

#include <string>

namespace lumo::engine {

class IFPIdentification {
public:
    virtual ~IFPIdentification() = default;

    // Persisted settings the control never changes; kept for hosts of the engine itself.
    // Threshold is the score an identification must reach.
    virtual int Threshold() const = 0;
    virtual void setThreshold(int value) = 0;
    virtual bool AutoIdentify() const = 0;
    virtual void setAutoIdentify(bool value) = 0;

    virtual int CreateFPCacheDB() = 0;
    virtual void ReleaseFPCacheDB(int handle) = 0;
    virtual int AddRegTemplateStrToFPCacheDB(int handle, int id,
                                             const std::string& templateText) = 0;
    virtual int RemoveTemplateFromFPCacheDB(int handle, int id) = 0;
    // Answer: the id of the matching template (the engine's value when none matches);
    // score and rank receive the engine's two further figures.
    virtual int IdentificationFromStrInFPCacheDB(int handle, const std::string& templateText,
                                                 int& score, int& rank) = 0;
};

}  // namespace lumo::engine
