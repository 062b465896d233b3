#include "t1_ui/core/t1_format.h"
#include "t1_ui/core/t1_l10n.h"
#include "t1_ui/core/t1_translations.h"

#include <benchmark/benchmark.h>

namespace {

// Every amount on every screen goes through this on each repaint.
void BM_FormatMoney(benchmark::State& state)
{
    const t1ui::T1Format fmt(QStringLiteral("ar"), state.range(0) ? t1ui::T1Digits::arabicIndic : t1ui::T1Digits::latin);
    const QString amounts[] = {QStringLiteral("12.50"), QStringLiteral("1234567.891"), QStringLiteral("-0.005"),
                               QStringLiteral("99999.995")};
    for (auto _ : state)
        for (const QString& a : amounts)
            benchmark::DoNotOptimize(fmt.money(a));
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_FormatMoney)->Arg(0)->Arg(1);

// A pattern lookup answered from the cache, as a screen rebuild does.
void BM_TranslatePatternCached(benchmark::State& state)
{
    t1ui::T1Translations::shared().registerTable(QStringLiteral("fil"),
                                                 {{QStringLiteral("Last sync {0}."), QStringLiteral("Huling sync {0}.")}});
    const auto tr = t1ui::T1L10n::bind(QLocale(QStringLiteral("fil")));
    for (auto _ : state)
        benchmark::DoNotOptimize(tr(QStringLiteral("آخر مزامنة"), QStringLiteral("Last sync 5 min ago.")));
}
BENCHMARK(BM_TranslatePatternCached);

} // namespace
