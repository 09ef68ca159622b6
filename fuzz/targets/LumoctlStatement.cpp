// lumoctl statements, one script line each.
// Properties: a statement that parses, written again with every word quoted, parses to the same
// statement; words split from any line and written again split to the same words; an argument
// word's value, printed as lumoctl prints it and read again, is the same value.
#include "fuzz/FuzzCheck.h"
#include "platform/com/Variant.h"
#include "tools/lumoctl/ScriptRunner.h"
#include "tools/lumoctl/Statement.h"

using namespace lumo::lumoctl;

namespace {

std::string quotedWord(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string written(const Word& word) { return word.quoted ? quotedWord(word.text) : word.text; }

const char* verbText(Verb verb) {
    return verb == Verb::Get ? "get" : verb == Verb::Put ? "put" : "call";
}

bool sameStatement(const Statement& a, const Statement& b) {
    return a.verb == b.verb && a.name == b.name && a.arguments == b.arguments;
}

void checkValue(const Word& word) {
    VARIANT value;
    try {
        value = literalValue(word);
    } catch (const StatementError&) {
        return;  // bad hex digits
    }
    const std::string printed = formatValue(value);
    VARIANT again = literalValue(Word{printed, word.quoted});
    FUZZ_CHECK(V_VT(&again) == V_VT(&value));
    FUZZ_CHECK(formatValue(again) == printed);
    VariantClear(&again);
    VariantClear(&value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);

    std::vector<Word> words;
    try {
        words = splitWords(line);
    } catch (const StatementError&) {
    }
    if (!words.empty()) {
        std::string text;
        for (const Word& word : words) text += (text.empty() ? "" : " ") + written(word);
        FUZZ_CHECK(splitWords(text) == words);
    }

    std::optional<Statement> statement;
    try {
        statement = parseStatement(line);
    } catch (const StatementError&) {
        return 0;
    }
    if (!statement) return 0;
    std::string text = std::string(verbText(statement->verb)) + " " + quotedWord(statement->name);
    for (const Word& word : statement->arguments) text += " " + written(word);
    const auto again = parseStatement(text);
    FUZZ_CHECK(again && sameStatement(*again, *statement));
    for (const Word& word : statement->arguments) checkValue(word);
    return 0;
}
