// Cost of the invoice hash and of signing on the till: the tax authority's
// sample simplified invoice (read from the shared test vectors beside the
// project; skipped when absent), and writing plus signing invoices of 5, 50
// and 500 lines, which should grow linearly.
#include "einvoice/cert_info.h"
#include "einvoice/e_invoice_input.h"
#include "einvoice/invoice_signer.h"
#include "einvoice/keys.h"
#include "einvoice/ubl_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <string>

namespace {

QString vectorsDir()
{
    QString shared = qEnvironmentVariable("T1_SHARED_DIR");
    if (shared.isEmpty())
        shared = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../shared");
    const QString dir = QDir(shared).filePath(QStringLiteral("vectors/einvoice"));
    return QFile::exists(dir) ? dir : QString();
}

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The sample as it was before the tax authority's tool signed it: the
// signature extension and the QR reference taken out (neither is hashed).
QString unsignedSample(const QString& signedXml)
{
    QString xml = signedXml;
    const qsizetype extStart = xml.indexOf(QStringLiteral("<ext:UBLExtensions>"));
    const QString extEnd = QStringLiteral("</ext:UBLExtensions>");
    if (extStart >= 0)
        xml.remove(extStart, xml.indexOf(extEnd) + extEnd.size() - extStart);
    const qsizetype qrId = xml.indexOf(QStringLiteral("<cbc:ID>QR</cbc:ID>"));
    if (qrId >= 0) {
        const QString open = QStringLiteral("<cac:AdditionalDocumentReference>");
        const QString close = QStringLiteral("</cac:AdditionalDocumentReference>");
        const qsizetype start = xml.lastIndexOf(open, qrId);
        xml.remove(start, xml.indexOf(close, qrId) + close.size() - start);
    }
    return xml;
}

struct SdkSample
{
    bool ok = false;
    QString signedXml;
    QString unsignedXml;
    einvoice::CertInfo cert;
    QString key;
};

const SdkSample& sdkSample()
{
    static const SdkSample sample = [] {
        SdkSample s;
        const QString dir = vectorsDir();
        if (dir.isEmpty())
            return s;
        s.signedXml = readText(dir + QStringLiteral("/sdk-3.4/samples/Simplified_Invoice.xml"));
        s.unsignedXml = unsignedSample(s.signedXml);
        s.cert = einvoice::parseCertificate(readText(dir + QStringLiteral("/sdk-3.4/cert.pem")));
        s.key = readText(dir + QStringLiteral("/sdk-3.4/private_key_sec1.pem"));
        s.ok = !s.signedXml.isEmpty() && !s.key.isEmpty();
        return s;
    }();
    return sample;
}

void BM_InvoiceHash_SdkSample(benchmark::State& state)
{
    const SdkSample& s = sdkSample();
    if (!s.ok) {
        state.SkipWithError("shared e-invoicing vectors not found");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(einvoice::invoiceHash(s.signedXml));
    state.SetBytesProcessed(state.iterations() * s.signedXml.toUtf8().size());
}
BENCHMARK(BM_InvoiceHash_SdkSample)->Unit(benchmark::kMicrosecond);

void BM_SignInvoice_SdkSample(benchmark::State& state)
{
    const SdkSample& s = sdkSample();
    if (!s.ok) {
        state.SkipWithError("shared e-invoicing vectors not found");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(einvoice::signInvoice(s.unsignedXml, s.cert, s.key, QStringLiteral("2025-07-22T15:51:28"), true));
}
BENCHMARK(BM_SignInvoice_SdkSample)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

einvoice::InputMap inputWithLines(int lines)
{
    einvoice::InputMap m;
    m["number"] = "SME00010";
    m["uuid"] = "8e6000cf-1a98-4174-b3e7-b5d5954bc10d";
    m["issueDate"] = "2024-03-01";
    m["issueTime"] = "10:05:00";
    m["typeCode"] = "388";
    m["subtype"] = "02";
    m["currency"] = "SAR";
    m["pih"] = "NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ==";
    m["icv"] = 10;
    m["seller"] = {{"name", "Tavlo Trading"},
                   {"vatNumber", "399999999900003"},
                   {"otherId", {{"scheme", "CRN"}, {"value", "1010010000"}}},
                   {"address", {{"street", "King Fahd Road"}, {"city", "Riyadh"}, {"postalCode", "12211"}, {"country", "SA"}}}};
    m["paymentMeans"] = einvoice::InputMap::array({{{"code", "10"}}});
    einvoice::InputMap arr = einvoice::InputMap::array();
    for (int i = 0; i < lines; ++i) {
        arr.push_back({{"id", std::to_string(i + 1)},
                       {"name", "Item " + std::to_string(i + 1)},
                       {"quantity", "1.0000"},
                       {"netUnitPrice", "10.00"},
                       {"net", "10.00"},
                       {"vat", "1.50"},
                       {"total", "11.50"},
                       {"taxCategory", "S"},
                       {"taxRate", "15"},
                       {"sku", "SKU-" + std::to_string(i + 1)}});
    }
    m["lines"] = arr;
    const std::string net = std::to_string(lines * 10) + ".00";
    const std::string vat = std::to_string(lines * 3 / 2) + (lines % 2 ? ".50" : ".00");
    const std::string gross = std::to_string(lines * 23 / 2) + (lines % 2 ? ".50" : ".00");
    m["totals"] = {{"lineExtension", net}, {"allowanceTotal", "0"}, {"chargeTotal", "0"}, {"taxExclusive", net},
                   {"taxTotal", vat},      {"taxTotalSar", vat},    {"taxInclusive", gross}, {"prepaid", "0"},
                   {"rounding", "0"},      {"payable", gross},
                   {"subtotals", einvoice::InputMap::array({{{"category", "S"}, {"rate", "15"}, {"taxable", net}, {"tax", vat}}})}};
    return m;
}

void BM_WriteAndSignInvoice(benchmark::State& state)
{
    const einvoice::InputMap map = inputWithLines(int(state.range(0)));
    const QString key = einvoice::generateKeyPair().privateKeyPem;
    // Only the certificate's texts and bytes are used while signing.
    einvoice::CertInfo cert;
    cert.certificateText = QString(1400, u'A');
    cert.serialNumber = QStringLiteral("379112742831380471835263969587287663520528387");
    cert.issuerName = QStringLiteral("CN=PRZEINVOICESCA4-CA, DC=extgazt, DC=gov, DC=local");
    cert.publicKey = QByteArray(88, '\x30');
    cert.certificateSignature = QByteArray(71, '\x30');
    for (auto _ : state) {
        const QString xml = einvoice::buildInvoiceXml(einvoice::EInvoiceInput::fromJson(map));
        benchmark::DoNotOptimize(einvoice::signInvoice(xml, cert, key, QStringLiteral("2024-03-01T10:05:00"), true));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteAndSignInvoice)->Arg(5)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

} // namespace
