// The update server's version file: any answer gives a version number, read from the
// leading digits and commas only.

#include "info/updatecheck.h"
#include "fuzzcheck.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body = fuzzBytes(data, size);
    const double version = ServerVersionNumber(body);
    FUZZ_CHECK(std::isfinite(version) && version >= 0, "a version that is no number");
    qsizetype run = 0;
    while (run < body.size() && (std::isdigit(uchar(body[run])) || body[run] == ','))
        ++run;
    FUZZ_CHECK(ServerVersionNumber(body.left(run)) == version,
               "what follows the number changed the version");
    if (run == 0)
        FUZZ_CHECK(version == 1.0, "a version file without a number is not 1.0");
    return 0;
}
