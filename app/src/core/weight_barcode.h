#pragma once

#include <QString>

#include <optional>

namespace pos {

// A scale label: an EAN-13 of the in-store range 20-29 carrying a 5-digit
// item code and the weight in grams.
struct WeightBarcode {
    QString itemCode; // 5 digits, leading zeros kept
    QString kg;       // kilograms with 3 places
    std::optional<QString> price = {}; // never set by parseWeightBarcode

    bool operator==(const WeightBarcode& other) const = default;
    // "WeightBarcode(<item>, kg=<kg>, price=<price or null>)"
    QString toString() const;
};

size_t qHash(const WeightBarcode& barcode, size_t seed = 0);

// The label a scanned text encodes, or no value when it is not exactly 13
// ASCII digits with prefix 20-29 and a correct check digit. Never throws;
// the text is not trimmed.
std::optional<WeightBarcode> parseWeightBarcode(const QString& text);

// The EAN-13 check digit (0-9) of the given digits (normally the first 12).
// Throws ArgumentError when the text holds anything but ASCII digits.
int ean13CheckDigit(const QString& digits);

} // namespace pos
