// libFuzzer target: arbitrary bytes read as an .xls workbook. FreeXL reads from a path, so
// the bytes go through a file of this process's own.
//
// The workbook is read in a child process (see xlsreader.cpp): FreeXL is known to run off its
// buffers on damaged files, and that is why it runs apart. What is fuzzed here is this side:
// whatever the child does, reading ends in a table within the limits or a ReadError. A fault
// inside the child is its designed end, so the child leaves quietly instead of reporting it
// as this process's crash.
//
// Run: FUZZ_SECONDS=60 scripts/setup.sh fuzz
//  or: build-fuzz/fuzz/fuzz_xlsreader -max_total_time=60 fuzz/corpus/xls
#include "fuzzcheck.h"

#include <QDir>
#include <QFile>

#include <sanitizer/common_interface_defs.h>

#include <cstdint>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

void quietChild()
{
    __sanitizer_set_death_callback(nullptr);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDERR_FILENO);
        close(null);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    pthread_atfork(nullptr, nullptr, quietChild);
    return 0;
}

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
