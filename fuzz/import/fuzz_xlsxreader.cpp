// libFuzzer target: arbitrary bytes read as an .xlsx workbook.
//
// Run: FUZZ_SECONDS=60 scripts/setup.sh fuzz
//  or: build-fuzz/fuzz/fuzz_xlsxreader -max_total_time=60 fuzz/corpus/xlsx
#include "fuzzcheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        checkTable(qv::table::readXlsx(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))));
    } catch (const qv::table::ReadError &error) {
        checkError(error);
    }
    return 0;
}
