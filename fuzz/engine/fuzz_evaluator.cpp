// libFuzzer target: evaluates arbitrary bytes with a random parameter table.
//
// Input layout: byte 0 = number of parameters p (mod 8), then p entries of
// [name length (mod 6)] [name bytes] [8 bytes of a double]; byte flags: bit 0 messages on,
// bit 1 an ask callback, bit 2 start the table at slot 1; the rest is the expression
// (UTF-8, or Latin-1 when bit 3 is set).
//
// Checks: no crash, no sanitizer report, no leak; a failed evaluation gives 0; every value is
// finite; evaluating the same text again with a fresh object and with the same object gives
// the same value and flags (nothing is left behind), also after a failing evaluation.
//
// Run: FUZZ_SECONDS=60 scripts/setup.sh fuzz
//  or: build-fuzz/fuzz/fuzz_evaluator -max_total_time=60 fuzz/corpus/evaluator
#include "evaluator.h"
#include "numberformat.h"
#include "texthelpers.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct Outcome
{
    double value;
    bool failed;
    bool undeclared;
    bool operator==(const Outcome &o) const
    {
        return std::memcmp(&value, &o.value, sizeof value) == 0 && failed == o.failed &&
               undeclared == o.undeclared;
    }
};

struct Setup
{
    int count = 0;
    QString names[8];
    double values[8] = {};
    bool messages = false;
    bool ask = false;
    int firstSlot = 2;
};

void apply(qv::Evaluator &f, const Setup &s, int &messageCount)
{
    f.setShowsMessages(s.messages);
    f.onMessage = [&messageCount](const QString &t) {
        if (t.isEmpty())
            std::abort();
        ++messageCount;
    };
    for (int i = 0; i < s.count; ++i)
        f.setParam(s.firstSlot + i, s.names[i], s.values[i]);
    if (s.ask)
        f.onUnknownName = [](const QString &name, bool &found, double &value) {
            found = name.size() % 2 == 0;
            value = double(name.size());
        };
}

Outcome run(qv::Evaluator &f, const QString &text)
{
    f.setExpression(text);
    const double v = f.calculate();
    return {v, f.failed(), f.undeclared()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::size_t pos = 0;
    auto byte = [&]() -> std::uint8_t { return pos < size ? data[pos++] : 0; };

    Setup s;
    s.count = byte() % 8;
    for (int i = 0; i < s.count; ++i) {
        const int len = byte() % 6;
        const std::size_t start = pos;
        pos = std::min(size, pos + std::size_t(len));
        s.names[i] = QString::fromLatin1(reinterpret_cast<const char *>(data + start),
                                         qsizetype(pos - start));
        std::uint8_t raw[8] = {};
        for (auto &b : raw)
            b = byte();
        std::memcpy(&s.values[i], raw, sizeof(double));
    }
    const std::uint8_t flags = byte();
    s.messages = flags & 1;
    s.ask = flags & 2;
    s.firstSlot = (flags & 4) ? 1 : 2;
    const char *rest = reinterpret_cast<const char *>(data + pos);
    const qsizetype restSize = qsizetype(size - pos);
    const QString text = (flags & 8) ? QString::fromLatin1(rest, restSize)
                                     : QString::fromUtf8(rest, restSize);

    int messages = 0;
    qv::Evaluator f;
    apply(f, s, messages);
    const Outcome first = run(f, text);
    if (first.failed && first.value != 0)
        std::abort();
    if (!std::isfinite(first.value))
        std::abort();
    if (!s.messages && messages != 0)
        std::abort();

    // the same text again on a fresh object
    int messages2 = 0;
    qv::Evaluator g;
    apply(g, s, messages2);
    if (!(run(g, text) == first))
        std::abort();

    // a failing evaluation in between leaves nothing behind
    run(f, QStringLiteral("1(1)(1)(1)(1)(1)(1)(1)(1)(1)(1)(1)(1)(1)(1)(1)(1)(1)(1)(1)(1)(1)(1)")
               .repeated(1) + QStringLiteral("*") + QString(210, u'('));
    if (!(run(f, text) == first))
        std::abort();
    // and the rewritten text is still readable
    (void)f.expression();

    // the number formats read back as the value, within the rounding of their decimals
    for (int d : {0, 1, 2, 3, 7}) {
        const double v = first.value;
        const double half = 0.5 * std::pow(10.0, -d);
        for (const QString &t : {qv::formatQuantity(v, d), qv::formatFixed(v, d)}) {
            bool ok = false;
            const double back = t.toDouble(&ok);
            if (!ok || std::fabs(back - v) > half * (1 + 1e-9) + std::fabs(v) * 1e-14)
                std::abort();
            if (t.startsWith(QLatin1String("-0")) && back == 0)
                std::abort(); // "-0" never appears
        }
    }
    {
        bool ok = false;
        const double back = qv::formatGeneral(first.value).toDouble(&ok);
        if (!ok || std::fabs(back - first.value) > std::fabs(first.value) * 1e-14)
            std::abort();
    }
    // the normalisation keeps the length and leaves nothing of its table behind
    const QString half = qv::ToHalfWidth(text);
    if (half.size() != text.size())
        std::abort();
    for (QChar c : half)
        if (qv::halfWidthOf(c.unicode()))
            std::abort();
    return 0;
}
