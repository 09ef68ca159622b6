// EngineError for the users of the engine (the control, its dialogs, tests). The class lives
// at the bottom of the engine, engine/base/EngineError.h, which the engine's own folders use.
#pragma once

#include "engine/base/EngineError.h"
