// The scale label reader: never throws, and what it accepts is exactly a
// 13-digit in-store EAN with a correct check digit, read back consistently.
#include "core/weight_barcode.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64)
        return 0;
    const QString text = t1fuzz::text(data, size);
    const std::optional<pos::WeightBarcode> label = pos::parseWeightBarcode(text);

    bool plain = text.size() == 13;
    for (QChar c : text)
        plain = plain && c >= u'0' && c <= u'9';
    const bool shouldAccept = plain && text.at(0) == u'2' && pos::ean13CheckDigit(text.left(12)) == text.at(12).digitValue();
    if (label.has_value() != shouldAccept)
        t1fuzz::fail(label ? "label accepted:" : "label refused:", text);
    if (!label)
        return 0;
    if (label->itemCode.size() != 5 || !text.mid(2).startsWith(label->itemCode))
        t1fuzz::fail("item code", label->itemCode);
    const QString grams = QString::number(text.mid(7, 5).toInt());
    const QString kg = label->kg;
    const qsizetype point = kg.indexOf(QLatin1Char('.'));
    if (point < 0 || kg.size() - point - 1 != 3
        || (kg.left(point) + kg.mid(point + 1)).toInt() != text.mid(7, 5).toInt())
        t1fuzz::fail("weight", kg + QStringLiteral(" for ") + grams + QStringLiteral(" g"));
    if (label->price.has_value())
        t1fuzz::fail("price set by the reader");
    return 0;
}
