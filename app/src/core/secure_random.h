#pragma once

#include <QByteArray>

namespace pos {

// `count` bytes from the platform's cryptographically secure random source.
// Throws StateError when the source fails; never falls back to a weaker one.
QByteArray secureRandomBytes(int count);

} // namespace pos
