// Inputs the fuzzers once failed on, kept per target under
// regressions/<target>/: each must now run clean through the same harness
// (a broken property aborts, as it does under libFuzzer).
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

extern "C" {
// These declarations are written by hand and C linkage carries no parameter types, so the linker
// will not notice a signature that differs from the harness's definition.
int t1_fuzz_dec(const uint8_t*, size_t);
int t1_fuzz_weight_label(const uint8_t*, size_t);
int t1_fuzz_catalog(const uint8_t*, size_t);
int t1_fuzz_product_text(const uint8_t*, size_t);
int t1_fuzz_stored_records(const uint8_t*, size_t);
int t1_fuzz_shift_report(const uint8_t*, size_t);
int t1_fuzz_refund_lookup(const uint8_t*, size_t);
int t1_fuzz_restaurant_records(const uint8_t*, size_t);
int t1_fuzz_lan_frames(const uint8_t*, size_t);
int t1_fuzz_kitchen_hub(const uint8_t*, size_t);
int t1_fuzz_api_replies(const uint8_t*, size_t);
int t1_fuzz_scrub(const uint8_t*, size_t);
}

namespace {

TEST(FuzzRegressionTest, KeptInputsRunClean)
{
    // Pairs each regression folder with its harness. A new target needs a row here as well as a
    // declaration above, or its kept inputs are not run.
    const struct {
        const char* folder;
        int (*run)(const uint8_t*, size_t);
    } targets[] = {
        {"dec", &t1_fuzz_dec},
        {"weight_label", &t1_fuzz_weight_label},
        {"catalog", &t1_fuzz_catalog},
        {"product_text", &t1_fuzz_product_text},
        {"stored_records", &t1_fuzz_stored_records},
        {"shift_report", &t1_fuzz_shift_report},
        {"refund_lookup", &t1_fuzz_refund_lookup},
        {"restaurant_records", &t1_fuzz_restaurant_records},
        {"lan_frames", &t1_fuzz_lan_frames},
        {"kitchen_hub", &t1_fuzz_kitchen_hub},
        {"api_replies", &t1_fuzz_api_replies},
        {"scrub", &t1_fuzz_scrub},
    };
    int inputs = 0;
    for (const auto& t : targets) {
        const QDir dir(QStringLiteral(T1_FUZZ_REGRESSIONS) + u'/' + QString::fromLatin1(t.folder));
        // A folder that is missing or empty gives an empty list, so a target without kept inputs
        // passes.
        for (const QString& name : dir.entryList(QDir::Files)) {
            if (name.startsWith(u'.'))
                continue;
            SCOPED_TRACE((QString::fromLatin1(t.folder) + u'/' + name).toStdString());
            QFile f(dir.filePath(name));
            // A file that cannot be opened ends the whole test here, leaving later inputs and
            // targets unrun.
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            // An escaped exception fails the test but lets the next input run, while an abort from
            // a broken property ends the process at once.
            EXPECT_NO_THROW(t.run(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
            ++inputs;
        }
    }
    RecordProperty("inputs", inputs);
}

} // namespace
