// The journal of the last transfer, which the undo reads from the user's state folder
// (anything may have written it): reading never fails on any bytes, and the entries
// read, written and read again are the same entries.

#include "core/transferjournal.h"
#include "fuzzcheck.h"

namespace {

void checkRoundTrip(const QByteArray& text)
{
    const ParsedJournal first = parseTransferJournal(text);
    if (!first.recognized) {
        FUZZ_CHECK(first.entries.isEmpty() && !first.finished, "entries read from no journal");
        return;
    }
    const QByteArray written = transferJournalText(first.entries, first.finished);
    FUZZ_CHECK(isStrictUtf8(written), "a journal that is not UTF-8 text");
    FUZZ_CHECK(written.count('\n') == first.entries.size() + 1 + (first.finished ? 1 : 0),
               "an entry spread over more than one line");
    const ParsedJournal second = parseTransferJournal(written);
    FUZZ_CHECK(second.recognized, "a written journal is not recognized");
    FUZZ_CHECK(second.damaged == 0, "a written journal has damaged lines");
    FUZZ_CHECK(second.finished == first.finished, "the end mark changed on the round trip");
    FUZZ_CHECK(second.entries == first.entries, "entries read, written and read again differ");
    FUZZ_CHECK(transferJournalText(second.entries, second.finished) == written,
               "writing a journal is not stable");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text = fuzzBytes(data, size);
    checkRoundTrip(text);
    // The same bytes as the lines after a valid first line, so that every input reaches
    // the entry reader.
    checkRoundTrip("tobrin transfer journal 1\n" + text);
    return 0;
}
