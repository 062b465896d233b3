#include "einvoice/csr_builder.h"

#include "einvoice/codec.h"
#include "einvoice/der.h"
#include "einvoice/errors.h"
#include "einvoice/keys.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace einvoice {
namespace {

CsrSubject subject(const QString& environment)
{
    return CsrSubject{"T1-POS01",        environment,       "retail", "Riyadh - Al Olaya", "Tavlo & Sons",
                      "فرع الرياض", "1-Tavlo|2-One|3-8e6000cf", "399999999900003"};
}

QString runOpenssl(const QStringList& args, int* exitCode)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    p.waitForFinished(30000);
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

TEST(CsrBuilderTest, OpensslAcceptsTheRequestOfEachEnvironment)
{
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        GTEST_SKIP() << "openssl command not installed";
    const KeyPair key = generateKeyPair();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const struct
    {
        const char* environment;
        const char* templateName;
    } envs[] = {{"developer_portal", "TSTZATCA-Code-Signing"},
                {"simulation", "PREZATCA-Code-Signing"},
                {"core", "ZATCA-Code-Signing"}};
    for (const auto& env : envs) {
        SCOPED_TRACE(env.environment);
        const QString csr = buildCsr(key.privateKeyPem, subject(QString::fromLatin1(env.environment)));
        const QByteArray pemText = base64Decode(csr.toLatin1());
        EXPECT_TRUE(pemText.startsWith("-----BEGIN CERTIFICATE REQUEST-----\n"));
        EXPECT_TRUE(pemText.endsWith("-----END CERTIFICATE REQUEST-----\n"));
        const QString path = tmp.filePath(QString::fromLatin1(env.environment) + ".csr");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pemText);
        f.close();

        int code = 0;
        const QString out = runOpenssl({"req", "-in", path, "-verify", "-noout", "-text", "-nameopt", "RFC2253,-esc_msb"}, &code);
        EXPECT_EQ(code, 0) << out.toStdString();
        EXPECT_TRUE(out.contains("verify OK") || out.contains("Certificate request self-signature verify OK"))
            << out.toStdString();
        EXPECT_TRUE(out.contains(QString::fromUtf8("Subject: CN=T1-POS01,O=Tavlo & Sons,OU=فرع الرياض,C=SA")))
            << out.toStdString();
        EXPECT_TRUE(out.contains(QString::fromLatin1(env.templateName))) << out.toStdString();
        EXPECT_TRUE(out.contains("X509v3 Subject Alternative Name")) << out.toStdString();
        EXPECT_TRUE(out.contains("title=0100")) << out.toStdString();
        EXPECT_TRUE(out.contains("UID=399999999900003")) << out.toStdString();
        EXPECT_TRUE(out.contains("1-Tavlo|2-One|3-8e6000cf")) << out.toStdString();
        EXPECT_TRUE(out.contains("registeredAddress=Riyadh - Al Olaya")) << out.toStdString();
        EXPECT_TRUE(out.contains("businessCategory=retail")) << out.toStdString();
        EXPECT_TRUE(out.contains("secp256k1")) << out.toStdString();
    }
}

TEST(CsrBuilderTest, StructureAndSignature)
{
    const KeyPair key = generateKeyPair();
    const QByteArray der = dePem(QString::fromUtf8(base64Decode(buildCsr(key.privateKeyPem, subject("simulation")).toLatin1())));
    const Asn1 req = parseDer(der);
    ASSERT_EQ(req.children.size(), 3u);
    const Asn1& info = req.children[0];
    const Asn1& subjectName = info.children[1];
    EXPECT_EQ(oidToString(subjectName.children[0].children[0].children[0].content()), "2.5.4.6");
    EXPECT_EQ(info.children[2].encoding(), spkiDer(publicKeyOf(readPrivateKey(key.privateKeyPem))));
    const QByteArray sig = req.children[2].content().sliced(1).toByteArray();
    EXPECT_TRUE(ecdsaVerify(info.children[2].encoding(), info.encoding(), sig));
    EXPECT_EQ(oidToString(req.children[1].children[0].content()), "1.2.840.10045.4.3.2");
    EXPECT_EQ(req.children[1].children.size(), 1u);
}

TEST(CsrBuilderTest, UnknownEnvironmentBuildsNothing)
{
    EXPECT_THROW(buildCsr(generateKeyPair().privateKeyPem, subject("production")), ArgumentError);
    EXPECT_THROW(buildCsr("not a key", subject("core")), FormatError);
}

} // namespace
} // namespace einvoice
