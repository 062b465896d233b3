/*
 * Maps two parallel enumerations to names and wire texts through one table, indexed by the
 * member's number. Names may use the whole table, while wireAt stops before its last entry, so
 * that entry has a name but no wire text. Reading a reply compares against the same wire texts
 * that sending uses, which keeps both directions in step.
 */
#include "t1_api/two_factor_method.h"

namespace t1api {
namespace {

// Both enumerations share their members and wire texts.
int index(TwoFactorMethod m) { return int(m); }
int index(AuthResultMethods m) { return int(m); }

// The order must follow both enumerations: sms has the number 2 and finds its text at index 2. A
// new member needs its text here and a look at the limit in wireAt.
const char* const kNames[] = {"totp", "whatsapp", "sms", "unknown"};

std::optional<QString> wireAt(int i)
{
    if (i < 0 || i > 2)
        return std::nullopt;
    return QString::fromLatin1(kNames[i]);
}

} // namespace

std::optional<QString> wireText(TwoFactorMethod method) { return wireAt(index(method)); }
std::optional<QString> wireText(AuthResultMethods method) { return wireAt(index(method)); }
QString memberName(TwoFactorMethod method) { return QString::fromLatin1(kNames[index(method)]); }
QString memberName(AuthResultMethods method) { return QString::fromLatin1(kNames[index(method)]); }

QString toString(TwoFactorMethod method)
{
    return QStringLiteral("TwoFactorMethod.") + memberName(method);
}

QString toString(AuthResultMethods method)
{
    return QStringLiteral("AuthResultMethods.") + memberName(method);
}

Json toJson(TwoFactorMethod method)
{
    const auto wire = wireText(method);
    return wire ? Json(utf8(*wire)) : Json();
}

Json toJson(AuthResultMethods method)
{
    const auto wire = wireText(method);
    return wire ? Json(utf8(*wire)) : Json();
}

AuthResultMethods authResultMethodFromJson(const Json& value)
{
    if (value.is_string()) {
        for (AuthResultMethods m : {AuthResultMethods::totp, AuthResultMethods::whatsapp, AuthResultMethods::sms}) {
            // Only members that have a wire text are in the list, so the optional is filled when
            // it is dereferenced.
            if (qstr(value.get<std::string>()) == *wireText(m))
                return m;
        }
    }
    return AuthResultMethods::unknown;
}

} // namespace t1api
