// Card records (user id and template laid over the data blocks of a card), as read from a card.
// Properties: a record that parses has the length field it reports and carries its template
// bytes where the layout puts them; a whole record built again from what was read parses to the
// same values; a template and user id written to a record read back the same.
#include "control/card/CardRecord.h"

#include <algorithm>

#include "control/card/CardError.h"
#include "fuzz/FuzzCheck.h"

using namespace lumo::card;

namespace {

std::int32_t userIdAsRead(std::int32_t userId, bool extended) {
    return extended ? userId
                    : static_cast<std::int32_t>(static_cast<std::uint32_t>(userId) & 0xFFFF);
}

void checkWritten(std::span<const std::uint8_t> templateBytes, std::int32_t userId, bool extended) {
    CardRecord record;
    try {
        record = BuildCardRecord(templateBytes, userId, extended);
    } catch (const CardError&) {
        FUZZ_CHECK(templateBytes.size() > static_cast<std::size_t>(kTemplateBufferSize));
        return;
    }
    const int header = recordHeaderSize(extended);
    FUZZ_CHECK(record.length ==
               recordLength(static_cast<std::uint32_t>(templateBytes.size()), extended));
    FUZZ_CHECK(record.blocks == recordBlockCount(record.length));
    FUZZ_CHECK(std::all_of(record.bytes.begin() + record.length, record.bytes.end(),
                           [](std::uint8_t b) { return b == 0; }));
    const auto parsed = ParseCardRecord(record.bytes, extended);
    FUZZ_CHECK(parsed.has_value());
    FUZZ_CHECK(parsed->userId == userIdAsRead(userId, extended));
    FUZZ_CHECK(parsed->length == templateBytes.size());
    const std::size_t fits =
        std::min(templateBytes.size(), static_cast<std::size_t>(kRecordCapacity - header));
    FUZZ_CHECK(parsed->templateBytes.size() == fits);
    FUZZ_CHECK(std::equal(parsed->templateBytes.begin(), parsed->templateBytes.end(),
                          templateBytes.begin()));
    FUZZ_CHECK(recordLengthField(record.bytes, extended) == parsed->length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lumo::fuzz::InputReader in(data, size);
    const bool extended = in.flag();
    const std::int32_t userId = static_cast<std::int32_t>(in.u32());
    const std::vector<std::uint8_t> bytes = in.rest();

    // The bytes as a record read from a card.
    const auto parsed = ParseCardRecord(bytes, extended);
    const auto lengthField = recordLengthField(bytes, extended);
    FUZZ_CHECK(parsed.has_value() ==
               (lengthField.has_value() && *lengthField <= kTemplateBufferSize));
    if (parsed) {
        const std::size_t header = static_cast<std::size_t>(recordHeaderSize(extended));
        FUZZ_CHECK(parsed->length == *lengthField);
        FUZZ_CHECK(parsed->templateBytes.size() <= parsed->length);
        FUZZ_CHECK(parsed->templateBytes.size() <= bytes.size() - header);
        FUZZ_CHECK(std::equal(parsed->templateBytes.begin(), parsed->templateBytes.end(),
                              bytes.begin() + static_cast<std::ptrdiff_t>(header)));
        if (!parsed->isCut()) checkWritten(parsed->templateBytes, parsed->userId, extended);
    }

    // The bytes as a template written with the user id.
    checkWritten(bytes, userId, extended);

    const int blocks = static_cast<int>(bytes.size() % 64);
    const auto transfers = recordTransfers(blocks);
    FUZZ_CHECK(!transfers.empty() && transfers.size() <= 16);
    return 0;
}
