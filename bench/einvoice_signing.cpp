// Cost of the invoice hash and of signing on the till: the tax authority's
// sample simplified invoice (read from the shared test vectors beside the
// project; skipped when absent), and writing plus signing invoices of 5, 50
// and 500 lines, which should grow linearly: through a parse of the written
// text (the yardstick) and with the canonical form the writer already knows
// (what the till does). The floor beside them: one bare secp256k1 signature
// of a 32-byte digest, the one step no signing can leave out.
#include "einvoice/cert_info.h"
#include "einvoice/e_invoice_input.h"
#include "einvoice/invoice_signer.h"
#include "einvoice/keys.h"
#include "einvoice/ubl_writer.h"
#include "einvoice/written_invoice.h"
#include "sample_input.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>
#include <openssl/rand.h>
#include <secp256k1.h>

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

// Only the certificate's texts and bytes are used while signing.
einvoice::CertInfo benchCertificate()
{
    einvoice::CertInfo cert;
    cert.certificateText = QString(1400, u'A');
    cert.serialNumber = QStringLiteral("379112742831380471835263969587287663520528387");
    cert.issuerName = QStringLiteral("CN=PRZEINVOICESCA4-CA, DC=extgazt, DC=gov, DC=local");
    cert.publicKey = QByteArray(88, '\x30');
    cert.certificateSignature = QByteArray(71, '\x30');
    return cert;
}

void BM_WriteAndSignInvoice_Parsed(benchmark::State& state)
{
    const einvoice::InputMap map = einvoice::test::sampleInputMap(int(state.range(0)));
    const QString key = einvoice::generateKeyPair().privateKeyPem;
    const einvoice::CertInfo cert = benchCertificate();
    for (auto _ : state) {
        const QString xml = einvoice::buildInvoiceXml(einvoice::EInvoiceInput::fromJson(map));
        benchmark::DoNotOptimize(einvoice::signInvoice(xml, cert, key, QStringLiteral("2024-03-01T10:05:00"), true));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteAndSignInvoice_Parsed)->Arg(5)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

void BM_WriteAndSignInvoice(benchmark::State& state)
{
    const einvoice::InputMap map = einvoice::test::sampleInputMap(int(state.range(0)));
    const QString key = einvoice::generateKeyPair().privateKeyPem;
    const einvoice::CertInfo cert = benchCertificate();
    for (auto _ : state) {
        const einvoice::WrittenInvoice written = einvoice::writeInvoice(einvoice::EInvoiceInput::fromJson(map));
        benchmark::DoNotOptimize(einvoice::signWrittenInvoiceUtf8(written, cert, key, QStringLiteral("2024-03-01T10:05:00"), true));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteAndSignInvoice)->Arg(5)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

void BM_Floor_Secp256k1Sign(benchmark::State& state)
{
    secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_SIGN);
    unsigned char key[32];
    unsigned char digest[32];
    do {
        RAND_bytes(key, sizeof key);
    } while (!secp256k1_ec_seckey_verify(ctx, key));
    RAND_bytes(digest, sizeof digest);
    for (auto _ : state) {
        secp256k1_ecdsa_signature sig;
        benchmark::DoNotOptimize(secp256k1_ecdsa_sign(ctx, &sig, digest, key, secp256k1_nonce_function_rfc6979, nullptr));
        benchmark::DoNotOptimize(sig);
        ++digest[0];
    }
    secp256k1_context_destroy(ctx);
}
BENCHMARK(BM_Floor_Secp256k1Sign)->Unit(benchmark::kMicrosecond);

} // namespace
