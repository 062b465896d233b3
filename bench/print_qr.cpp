#include "print/qr_code.h"

#include <QString>

#include <benchmark/benchmark.h>

namespace {

// An invoice QR text is base64 of TLV fields; 700 characters is a signed
// simplified invoice with its hash, signature and key.
void BM_QrOfInvoiceText(benchmark::State& state)
{
    QByteArray tlv;
    for (int i = 0; tlv.toBase64().size() < 700; ++i)
        tlv.append(char((i * 131 + 7) & 0xff));
    const QString text = QString::fromLatin1(tlv.toBase64().left(700));
    for (auto _ : state)
        benchmark::DoNotOptimize(pos::QrCode::encode(text));
}
BENCHMARK(BM_QrOfInvoiceText)->Unit(benchmark::kMicrosecond);

} // namespace
