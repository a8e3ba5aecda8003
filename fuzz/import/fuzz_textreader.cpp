// libFuzzer target: arbitrary bytes read as a .csv/.txt file, detected and in every encoding.
//
// Run: FUZZ_SECONDS=60 scripts/setup.sh fuzz
//  or: build-fuzz/fuzz/fuzz_textreader -max_total_time=60 fuzz/corpus/text
#include "fuzzcheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace qv::table;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const ReadOptions options[] = {{}, {Encoding::Gbk, QChar(u';')}, {Encoding::Utf16Le, QChar(u'\t')}};
    for (const ReadOptions &o : options) {
        try {
            checkTable(readText(bytes, QStringLiteral("fuzz"), o));
        } catch (const ReadError &error) {
            checkError(error);
        }
    }
    return 0;
}
