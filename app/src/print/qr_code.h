#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pos {

// A QR Code symbol (ISO/IEC 18004) as a square matrix of modules: the text as
// UTF-8 in one byte-mode segment, error correction level M, the smallest
// version that holds it, the mask with the lowest penalty (earlier wins a tie).
class QrCode {
public:
    // Nothing when the text does not fit version 40 at level M.
    static std::optional<QrCode> encode(const QString& text);

    // Modules per side (21 for version 1, 177 for version 40).
    int size() const { return m_size; }
    int version() const { return m_version; }
    bool dark(int row, int column) const;

private:
    QrCode(int size, int version, QByteArray modules);

    int m_size = 0;
    int m_version = 0;
    QByteArray m_modules; // size x size, row by row, 1 = dark
};

} // namespace pos
