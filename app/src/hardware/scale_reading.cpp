/*
 * Builds the overload reading, the text forms and the scale errors. Errors are made through
 * ScaleException::of, which maps a code to its Arabic and English texts, so throwing code needs to
 * know only the code.
 */
#include "hardware/scale_reading.h"

namespace pos {

// The zero weight is a placeholder: callers must test overload before they use kg, as readStable
// does.
ScaleReading ScaleReading::overloaded()
{
    return ScaleReading{Dec::zero(), false, QStringLiteral("kg"), true};
}

QString ScaleReading::toString() const
{
    // The first test asks whether a flag is present, not whether it is true. An overloaded reading
    // prints as "ScaleReading(0.000 kg, stable: false, OL)".
    const QString flag = !stable ? QStringLiteral("null") : (*stable ? QStringLiteral("true") : QStringLiteral("false"));
    return QStringLiteral("ScaleReading(%1 kg, stable: %2%3)")
        .arg(kg.toFixed(3), flag, overload ? QStringLiteral(", OL") : QString());
}

// m_what is declared last and so initialised last, when toString() can already read the code and
// English text. Storing the bytes keeps the pointer returned by what() valid as long as the
// exception lives.
ScaleException::ScaleException(QString code, QString messageAr, QString messageEn)
    : m_code(std::move(code))
    , m_messageAr(std::move(messageAr))
    , m_messageEn(std::move(messageEn))
    , m_what(toString().toUtf8())
{
}

// The result's code() can differ from the argument, because an unknown code is replaced by
// "scale.no_data" and not kept.
ScaleException ScaleException::of(const QString& code)
{
    if (code == u"scale.unavailable")
        return ScaleException(code,
                              QStringLiteral("الميزان المتصل يعمل على أجهزة أندرويد فقط. استخدم باركود الوزن أو اكتب الوزن."),
                              QStringLiteral("A connected scale works on Android devices only. Use the weight barcode or type the weight."));
    if (code == u"scale.unstable")
        return ScaleException(code,
                              QStringLiteral("الوزن ما ثبت. خلّ الصنف ثابت على الميزان ثم أعد القراءة، أو اكتب الوزن يدويًا."),
                              QStringLiteral("The weight did not settle. Keep the item still on the scale and read again, or type the weight."));
    if (code == u"scale.overload")
        return ScaleException(code, QStringLiteral("الوزن فوق سعة الميزان. قسّم الصنف أو استخدم ميزانًا أكبر."),
                              QStringLiteral("Over the scale capacity. Split the item or use a bigger scale."));
    // "scale.no_data", and any code we do not know, reads as a silent scale.
    return ScaleException(QStringLiteral("scale.no_data"),
                          QStringLiteral("الميزان ما يرسل قراءة. تأكد إنه شغّال وموصول (الكيبل أو البلوتوث) وأن السرعة والبروتوكول صحيحة في إعدادات الجهاز، أو اكتب الوزن يدويًا."),
                          QStringLiteral("The scale sends no reading. Check it is on and connected (cable or Bluetooth) and that the baud rate and protocol are right in the device settings, or type the weight."));
}

QString ScaleException::toString() const
{
    return QStringLiteral("ScaleException(%1: %2)").arg(m_code, m_messageEn);
}

} // namespace pos
