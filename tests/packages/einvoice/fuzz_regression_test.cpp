#include "fuzz/fuzz_entries.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace einvoice {
namespace {

// Inputs the fuzzers once crashed on, kept per target; each must now be
// answered with the package's own error or a result.
TEST(FuzzRegressionTest, KeptInputsRunClean)
{
    const struct
    {
        const char* folder;
        void (*run)(const uint8_t*, size_t);
    } targets[] = {{"der", &fuzz::derInput}, {"pem", &fuzz::pemInput}, {"xml", &fuzz::xmlInput}};
    int inputs = 0;
    for (const auto& t : targets) {
        const QDir dir(QStringLiteral(EINVOICE_FUZZ_REGRESSIONS) + u'/' + QString::fromLatin1(t.folder));
        for (const QString& name : dir.entryList(QDir::Files)) {
            if (name.startsWith(u'.'))
                continue;
            SCOPED_TRACE((QString::fromLatin1(t.folder) + u'/' + name).toStdString());
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            EXPECT_NO_THROW(t.run(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
            ++inputs;
        }
    }
    RecordProperty("inputs", inputs);
}

} // namespace
} // namespace einvoice
