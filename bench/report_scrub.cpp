#include "t1_api/scrub.h"

#include <QString>

#include <benchmark/benchmark.h>

namespace {

// A full-length error text (8000 characters) as a failed back-office call
// produces it: URLs with queries, a bearer header, JSON with a password,
// phone numbers and long digit runs.
QString typicalErrorText()
{
    const QString sample = QStringLiteral(
        "POST https://api.t1.sa/v1/sales?device=abc&page=2 failed: Authorization: Bearer eyJhbGciOiJIUzI1.eyJzdWIiOiIx.abcdefghij "
        "{\"password\":\"x1\",\"phone\":\"0551234567\",\"card\":\"4111 1111 1111 1111\"} id 1012345678 ");
    QString text;
    while (text.size() < 8000)
        text += sample;
    return text.left(8000);
}

// Runs of digits and blanks make the card and phone rules try many starts.
QString digitRuns()
{
    return QStringLiteral("1 2-3 ").repeated(1400).left(8000);
}

void BM_ScrubTypicalErrorText(benchmark::State& state)
{
    const QString text = typicalErrorText();
    for (auto _ : state)
        benchmark::DoNotOptimize(t1api::scrubText(text));
}
BENCHMARK(BM_ScrubTypicalErrorText)->Unit(benchmark::kMicrosecond);

void BM_ScrubDigitRuns(benchmark::State& state)
{
    const QString text = digitRuns();
    for (auto _ : state)
        benchmark::DoNotOptimize(t1api::scrubText(text));
}
BENCHMARK(BM_ScrubDigitRuns)->Unit(benchmark::kMicrosecond);

} // namespace
