#pragma once

#include "core/dec.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

namespace pos {

// One weight read from the scale.
struct ScaleReading {
    Dec kg;                     // kilograms, 3 decimals
    std::optional<bool> stable; // none when the frame carries no stability flag
    QString unit = QStringLiteral("kg");
    bool overload = false;

    static ScaleReading overloaded();
    // "ScaleReading(1.250 kg, stable: true)" / "…, stable: null, OL)"
    QString toString() const;

    bool operator==(const ScaleReading&) const = default;
};

// The scale's error, with a stable code and texts for the cashier.
class ScaleException : public std::exception {
public:
    // One of the four known codes: "scale.unavailable", "scale.no_data",
    // "scale.unstable", "scale.overload"; texts come from the table.
    static ScaleException of(const QString& code);

    const QString& code() const { return m_code; }
    const QString& messageAr() const { return m_messageAr; }
    const QString& messageEn() const { return m_messageEn; }
    // "ScaleException(<code>: <en>)"
    QString toString() const;
    const char* what() const noexcept override { return m_what.constData(); }

private:
    ScaleException(QString code, QString messageAr, QString messageEn);

    QString m_code;
    QString m_messageAr;
    QString m_messageEn;
    QByteArray m_what;
};

} // namespace pos
