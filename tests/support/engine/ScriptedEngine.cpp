/*
 * Implements the scripted engine double. Each engine method first calls record(), which adds the
 * call line, runs onCall and may throw a scripted EngineError. Its result then comes from a public
 * field (properties, match output, image-file templates, identification score and rank) or from
 * the answer tables. Answers are looked up by operation name: queued answers are used once each,
 * in order, then the sticky answer, then the method's fallback. Errors work the same way, with
 * one-shot errors from willThrow coming before an alwaysThrow message. Tests script before the
 * call and read callsNamed afterwards.
 */
#include "ScriptedEngine.h"

#include <sstream>

#include "engine/base/EngineError.h"
#include "tests/support/engine/HexText.h"

namespace lumo::test {

using engine::EngineError;
using engine::TemplateValue;

namespace {

// Formats "op(a, b)" with ", " between the arguments, through a fold over the pack, e.g.
// line("SignalSensor", 3, 1) gives "SignalSensor(3, 1)" and no arguments give "op()"; strings are
// written unquoted.
template <class... Args>
std::string line(const std::string& op, const Args&... args) {
    std::ostringstream out;
    out << op << '(';
    bool first = true;
    ((out << (first ? "" : ", ") << args, first = false), ...);
    out << ')';
    return out.str();
}

// Bools are recorded as true or false instead of 1 or 0.
std::string boolText(bool b) { return b ? "true" : "false"; }

}  // namespace

// Queued answers add up per operation, while setAnswer replaces the single sticky answer.
void ScriptedEngine::willReturn(const std::string& op, Answer a) {
    m_queued[op].push_back(std::move(a));
}
void ScriptedEngine::setAnswer(const std::string& op, Answer a) { m_sticky[op] = std::move(a); }
void ScriptedEngine::willThrow(const std::string& op, const std::string& message) {
    m_errors[op].push_back(message);
}
void ScriptedEngine::alwaysThrow(const std::string& op, const std::string& message) {
    m_alwaysErrors[op] = message;
}
// Removes both the one-shot and the always errors of the operation.
void ScriptedEngine::clearThrow(const std::string& op) {
    m_alwaysErrors.erase(op);
    m_errors.erase(op);
}

std::vector<std::string> ScriptedEngine::callsNamed(const std::set<std::string>& names) const {
    std::vector<std::string> out;
    for (const std::string& c : m_calls) {
        // The name is the text before '('; property lines such as "Active" have no '(' and match
        // as a whole.
        if (names.count(c.substr(0, c.find('(')))) out.push_back(c);
    }
    return out;
}

// The line is kept and onCall has run before any scripted throw, so a failing call still appears
// in the list. The key is the text before '(', so "setThreshold(5)" is keyed "setThreshold". A
// one-shot error is used up by the call that throws it.
void ScriptedEngine::record(const std::string& callLine) const {
    m_calls.push_back(callLine);
    if (onCall) onCall(callLine);
    const std::string op = callLine.substr(0, callLine.find('('));
    if (auto it = m_errors.find(op); it != m_errors.end() && !it->second.empty()) {
        std::string message = it->second.front();
        it->second.pop_front();
        throw EngineError(message);
    }
    if (auto it = m_alwaysErrors.find(op); it != m_alwaysErrors.end())
        throw EngineError(it->second);
}

// A queue that has been emptied falls through to the sticky answer, then to the fallback.
ScriptedEngine::Answer ScriptedEngine::answer(const std::string& op, Answer fallback) {
    if (auto it = m_queued.find(op); it != m_queued.end() && !it->second.empty()) {
        Answer a = it->second.front();
        it->second.pop_front();
        return a;
    }
    if (auto it = m_sticky.find(op); it != m_sticky.end()) return it->second;
    return fallback;
}

// An int answer counts as true when nonzero. A wrongly typed answer throws logic_error, not
// EngineError, so a scripting mistake is never taken for an engine failure.
bool ScriptedEngine::boolAnswer(const std::string& op, bool fallback) {
    Answer a = answer(op, fallback);
    if (auto* b = std::get_if<bool>(&a)) return *b;
    if (auto* i = std::get_if<int>(&a)) return *i != 0;
    throw std::logic_error("ScriptedEngine: answer of " + op + " is not a boolean");
}

// A bool answer counts as 1 or 0.
int ScriptedEngine::intAnswer(const std::string& op, int fallback) {
    Answer a = answer(op, fallback);
    if (auto* i = std::get_if<int>(&a)) return *i;
    if (auto* b = std::get_if<bool>(&a)) return *b ? 1 : 0;
    throw std::logic_error("ScriptedEngine: answer of " + op + " is not an integer");
}

// The fallback is an empty string; other answer types are not converted.
std::string ScriptedEngine::textAnswer(const std::string& op) {
    Answer a = answer(op, std::string());
    if (auto* s = std::get_if<std::string>(&a)) return *s;
    throw std::logic_error("ScriptedEngine: answer of " + op + " is not a string");
}

// The fallback is an empty template value.
TemplateValue ScriptedEngine::valueAnswer(const std::string& op) {
    Answer a = answer(op, TemplateValue());
    if (auto* v = std::get_if<TemplateValue>(&a)) return *v;
    throw std::logic_error("ScriptedEngine: answer of " + op + " is not a template value");
}

// --- properties ---
int ScriptedEngine::EnrollCount() const {
    // Getters record the bare property name, with no parentheses.
    record("EnrollCount");
    return enrollCount;
}
void ScriptedEngine::setEnrollCount(int v) {
    // The line is recorded before the value is stored, so a scripted throw leaves the old value.
    record(line("setEnrollCount", v));
    enrollCount = v;
}
bool ScriptedEngine::Active() const {
    record("Active");
    return active;
}
bool ScriptedEngine::IsRegister() const {
    record("IsRegister");
    return isRegister;
}
void ScriptedEngine::setIsRegister(bool v) {
    record(line("setIsRegister", boolText(v)));
    isRegister = v;
}
int ScriptedEngine::EnrollIndex() const {
    record("EnrollIndex");
    return enrollIndex;
}
int ScriptedEngine::OneToOneThreshold() const {
    record("OneToOneThreshold");
    return oneToOneThreshold;
}
void ScriptedEngine::setOneToOneThreshold(int v) {
    record(line("setOneToOneThreshold", v));
    oneToOneThreshold = v;
}
std::string ScriptedEngine::SensorSN() const {
    record("SensorSN");
    return sensorSN;
}
std::string ScriptedEngine::FPEngineVersion() const {
    record("FPEngineVersion");
    return version;
}
void ScriptedEngine::setFPEngineVersion(const std::string& v) {
    record(line("setFPEngineVersion", v));
    version = v;
}
int ScriptedEngine::SensorIndex() const {
    record("SensorIndex");
    return sensorIndex;
}
void ScriptedEngine::setSensorIndex(int v) {
    record(line("setSensorIndex", v));
    sensorIndex = v;
}
int ScriptedEngine::Threshold() const {
    record("Threshold");
    return threshold;
}
void ScriptedEngine::setThreshold(int v) {
    record(line("setThreshold", v));
    threshold = v;
}
bool ScriptedEngine::ForceSecondMatch() const {
    record("ForceSecondMatch");
    return forceSecondMatch;
}
void ScriptedEngine::setForceSecondMatch(bool v) {
    record(line("setForceSecondMatch", boolText(v)));
    forceSecondMatch = v;
}
bool ScriptedEngine::AutoIdentify() const {
    record("AutoIdentify");
    return autoIdentify;
}
void ScriptedEngine::setAutoIdentify(bool v) {
    record(line("setAutoIdentify", boolText(v)));
    autoIdentify = v;
}
bool ScriptedEngine::IsImageChange() const {
    record("IsImageChange");
    return isImageChange;
}
void ScriptedEngine::setIsImageChange(bool v) {
    record(line("setIsImageChange", boolText(v)));
    isImageChange = v;
}

// --- sensor ---
int ScriptedEngine::StartEngine() {
    record("StartEngine()");
    // Answers 0 unless scripted. Only 0 together with startActivates sets active; any other code
    // leaves active as it was.
    const int code = intAnswer("StartEngine", 0);
    if (code == 0 && startActivates) active = true;
    return code;
}

void ScriptedEngine::StopEngine() {
    record("StopEngine()");
    // Stopping also ends any enrollment in progress.
    active = false;
    isRegister = false;
}

void ScriptedEngine::StartEnrollment() {
    record("StartEnrollment()");
    isRegister = true;
    // enrollIndex starts equal to enrollCount, e.g. 3 with enrollCount 3.
    enrollIndex = enrollCount;
}

void ScriptedEngine::CancelEnrollment() {
    record("CancelEnrollment()");
    isRegister = false;
}

int ScriptedEngine::SignalSensor(int code, int onOff) {
    record(line("SignalSensor", code, onOff));
    return intAnswer("SignalSensor", 0);
}

// --- templates ---
std::string ScriptedEngine::LastTemplateAsText() {
    record("LastTemplateAsText()");
    return textAnswer("LastTemplateAsText");
}

TemplateValue ScriptedEngine::LastTemplateValue() {
    record("LastTemplateValue()");
    return valueAnswer("LastTemplateValue");
}

TemplateValue ScriptedEngine::TextToTemplate(const std::string& t) {
    record(line("TextToTemplate", t));
    return valueAnswer("TextToTemplate");
}

TemplateValue ScriptedEngine::CompressTemplateText(const std::string& t) {
    record(line("CompressTemplateText", t));
    return valueAnswer("CompressTemplateText");
}

std::string ScriptedEngine::TemplateToText(const TemplateValue& v) {
    // The value is recorded as hex text so it can be compared as a string.
    record(line("TemplateToText", hexText(v)));
    return textAnswer("TemplateToText");
}

bool ScriptedEngine::MatchTemplateStrings(std::string& reg, const std::string& ver, bool learning,
                                          bool& changed) {
    // The recorded line holds reg as passed in, before any overwrite below.
    record(line("MatchTemplateStrings", reg, ver, boolText(learning)));
    const bool matched = boolAnswer("MatchTemplateStrings", false);
    // reg is replaced whenever learnedTemplate is set, whatever the match result or the learning
    // flag.
    if (!learnedTemplate.empty()) reg = learnedTemplate;
    changed = matchChanged;
    return matched;
}

// --- images ---
void ScriptedEngine::DrawImage(QPainter*, int x, int y, int width, int height) {
    // Only records; the painter is not used.
    record(line("DrawImage", x, y, width, height));
}

void ScriptedEngine::SaveImageAsBitmap(const std::string& f) {
    record(line("SaveImageAsBitmap", f));
}
void ScriptedEngine::SaveImageAsJpeg(const std::string& f) { record(line("SaveImageAsJpeg", f)); }
void ScriptedEngine::BeginImageInput() { record("BeginImageInput()"); }

bool ScriptedEngine::AddImageFromFile(const std::string& f, int dpi) {
    record(line("AddImageFromFile", f, dpi));
    // Answers false unless scripted.
    return boolAnswer("AddImageFromFile", false);
}

std::optional<std::string> ScriptedEngine::RegTemplateFromImageFile(const std::string& f, int dpi) {
    record(line("RegTemplateFromImageFile", f, dpi));
    // An empty field means no template, answered as nullopt.
    if (regTemplateFromFile.empty()) return std::nullopt;
    return regTemplateFromFile;
}

std::optional<std::string> ScriptedEngine::VerTemplateFromImageFile(const std::string& f, int dpi) {
    record(line("VerTemplateFromImageFile", f, dpi));
    if (verTemplateFromFile.empty()) return std::nullopt;
    return verTemplateFromFile;
}

// --- cache DB ---
int ScriptedEngine::CreateFPCacheDB() {
    record("CreateFPCacheDB()");
    // Answers handle 0 unless scripted.
    return intAnswer("CreateFPCacheDB", 0);
}

void ScriptedEngine::ReleaseFPCacheDB(int h) { record(line("ReleaseFPCacheDB", h)); }

int ScriptedEngine::AddRegTemplateStrToFPCacheDB(int h, int id, const std::string& t) {
    record(line("AddRegTemplateStrToFPCacheDB", h, id, t));
    return intAnswer("AddRegTemplateStrToFPCacheDB", 0);
}

int ScriptedEngine::RemoveTemplateFromFPCacheDB(int h, int id) {
    record(line("RemoveTemplateFromFPCacheDB", h, id));
    return intAnswer("RemoveTemplateFromFPCacheDB", 0);
}

int ScriptedEngine::IdentificationFromStrInFPCacheDB(int h, const std::string& t, int& score,
                                                     int& rank) {
    record(line("IdentificationFromStrInFPCacheDB", h, t));
    // Score and rank are written from the fields on every call that gets past record, whatever
    // code is answered.
    score = identScore;
    rank = identRank;
    return intAnswer("IdentificationFromStrInFPCacheDB", 0);
}

}  // namespace lumo::test
