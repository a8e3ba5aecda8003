// libFuzzer target: arbitrary bytes read as an .xls workbook. FreeXL reads from a path, so
// the bytes go through a file of this process's own.
//
// Run: FUZZ_SECONDS=60 scripts/setup.sh fuzz
//  or: build-fuzz/fuzz/fuzz_xlsreader -max_total_time=60 fuzz/corpus/xls
#include "fuzzcheck.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QString path = QDir::tempPath() + QStringLiteral("/fuzz_xlsreader_%1.xls").arg(getpid());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    try {
        checkTable(qv::table::readXls(path));
    } catch (const qv::table::ReadError &error) {
        checkError(error);
    }
    return 0;
}
