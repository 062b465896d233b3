#include "print/qr_code.h"

#include <qrencode.h>

#include <memory>

namespace pos {

QrCode::QrCode(int size, int version, QByteArray modules)
    : m_size(size)
    , m_version(version)
    , m_modules(std::move(modules))
{
}

std::optional<QrCode> QrCode::encode(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // Version 0 asks the encoder for the smallest version that holds the data;
    // it fails (null) when even version 40 cannot.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(utf8.size()), reinterpret_cast<const unsigned char*>(utf8.constData()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        return std::nullopt;
    const int n = code->width;
    QByteArray modules(qsizetype(n) * n, '\0');
    for (qsizetype i = 0; i < modules.size(); ++i)
        modules[i] = char(code->data[i] & 1);
    return QrCode(n, code->version, modules);
}

bool QrCode::dark(int row, int column) const
{
    if (row < 0 || column < 0 || row >= m_size || column >= m_size)
        return false;
    return m_modules[qsizetype(row) * m_size + column] != 0;
}

} // namespace pos
