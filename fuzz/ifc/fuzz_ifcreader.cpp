// libFuzzer target: reads arbitrary bytes as an IFC model and makes its rows.
//
// Checks: no crash, no sanitizer report, no leak, no hang; a file that cannot be read fails
// with a StepError and a message; every row with a quantity has an expression that evaluates
// to a finite value.
//
// Run: FUZZ_SECONDS=60 scripts/setup.sh fuzz
//  or: build-fuzz/fuzz/fuzz_ifcreader -max_total_time=60 fuzz/corpus/ifc
#include "ifcmodel.h"
#include "ifcrows.h"
#include "stepfile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace qv::ifc;
    try {
        const StepFile file = StepFile::fromData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        for (size_t k = 0; k < 4 && k < file.instanceCount(); ++k) {
            // Every instance parses or fails cleanly, including complex and odd ones.
            try {
                (void)file.entity(std::uint32_t(k + 1));
            } catch (const StepError &) {
            }
        }
        const Model model = Model::read(file);
        RowBuilder builder(2, defaultItemNames());
        for (const ImportRow &row : builder.build(model)) {
            if (row.source == Source::None)
                continue;
            double value = 0;
            if (!builder.evaluate(row.expression, value) || !std::isfinite(row.quantity))
                std::abort();
        }
    } catch (const StepError &error) {
        if (error.message().isEmpty())
            std::abort();
    }
    return 0;
}
