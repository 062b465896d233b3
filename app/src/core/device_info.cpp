/*
 * Converts the device record from JSON and back. Both directions use the same keys and the same
 * nested branch object, so a key renamed in one must be renamed in the other.
 */
#include "core/device_info.h"

#include "core/json_read.h"

namespace pos {

DeviceInfo DeviceInfo::fromPair(const Json& json)
{
    DeviceInfo d;
    d.deviceId = rows::jsonTextAt(json, "deviceId");
    d.tenantId = rows::jsonTextAt(json, "tenantId");
    d.code = rows::jsonTextAt(json, "code");
    // Only a missing or null name falls back; an empty text stays empty. The fallback needs
    // d.code, so the code is read first.
    d.name = rows::optionalTextAt(json, "name").value_or(d.code);
    d.mode = rows::optionalTextAt(json, "mode").value_or(QStringLiteral("cashier"));
    // A branch that is missing or not an object reads as an empty one.
    const Json& branch = rows::field(json, "branch");
    // Without a branch, each lookup in it finds null: the optional fields get no value, and the id
    // takes null's JSON text.
    d.branchId = rows::jsonTextAt(branch, "id");
    d.branchNameAr = rows::optionalTextAt(branch, "nameAr").value_or(QString());
    d.branchNameEn = rows::optionalTextAt(branch, "nameEn");
    d.branchCode = rows::optionalTextAt(branch, "code");
    d.warehouseId = rows::optionalTextAt(json, "warehouseId");
    d.cashBoxId = rows::optionalTextAt(json, "cashBoxId");
    return d;
}

Json DeviceInfo::toJson() const
{
    Json branch = Json::object();
    branch["id"] = utf8(branchId);
    branch["nameAr"] = utf8(branchNameAr);
    // An absent value is written as null and its key is kept, so the saved object has the same
    // keys each time.
    branch["nameEn"] = textOrNull(branchNameEn);
    branch["code"] = textOrNull(branchCode);

    Json json = Json::object();
    json["deviceId"] = utf8(deviceId);
    json["tenantId"] = utf8(tenantId);
    json["code"] = utf8(code);
    json["name"] = utf8(name);
    json["mode"] = utf8(mode);
    json["branch"] = std::move(branch);
    json["warehouseId"] = textOrNull(warehouseId);
    json["cashBoxId"] = textOrNull(cashBoxId);
    return json;
}

} // namespace pos
