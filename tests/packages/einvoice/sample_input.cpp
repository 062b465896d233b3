/*
 * Builds the JSON input of a simplified SAR invoice whose amounts agree with each other for a
 * given number of lines. Amounts are counted in whole halalas and turned into two-decimal text
 * only when stored. With two lines the nets are 10.00 and 20.50, the VAT 1.50 and 3.07, and the
 * payable amount 35.07.
 */
#include "sample_input.h"

#include <QString>

#include <cmath>
#include <string>

namespace einvoice::test {

InputMap sampleInputMap(int lines)
{
    InputMap m;
    m["number"] = "SME00010";
    m["uuid"] = "8e6000cf-1a98-4174-b3e7-b5d5954bc10d";
    m["issueDate"] = "2024-03-01";
    m["issueTime"] = "10:05:00";
    m["typeCode"] = "388";
    m["subtype"] = "02";
    m["currency"] = "SAR";
    m["pih"] = "NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ==";
    m["icv"] = 10;
    m["seller"] = {{"name", "شركة تافلو | Tavlo Trading & Sons"},
                   {"vatNumber", "399999999900003"},
                   {"otherId", {{"scheme", "CRN"}, {"value", "1010010000"}}},
                   {"address",
                    {{"street", "King Fahd Road"},
                     {"buildingNumber", "1234"},
                     {"district", "Al Olaya"},
                     {"city", "Riyadh"},
                     {"postalCode", "12211"},
                     {"country", "SA"}}}};
    // The outer braces are the list, the next the object, the inner ones its pair; with one level
    // fewer the pair itself would become an array.
    m["paymentMeans"] = InputMap::array({{{"code", "10"}}});
    InputMap arr = InputMap::array();
    long long net = 0;
    for (int i = 0; i < lines; ++i) {
        const long long price = 1000 + 25 * i; // in halalas
        const int qty = 1 + i % 3;
        const long long lineNet = price * qty;
        // Integer division drops the fraction: 2050 * 15 / 100 gives 307, not 307.5.
        const long long vat = lineNet * 15 / 100;
        net += lineNet;
        const auto money = [](long long h) { return QString::number(h / 100.0, 'f', 2).toStdString(); };
        arr.push_back({{"id", std::to_string(i + 1)},
                       {"name", "Item " + std::to_string(i + 1)},
                       {"quantity", std::to_string(qty) + ".0000"},
                       {"netUnitPrice", money(price)},
                       {"net", money(lineNet)},
                       {"vat", money(vat)},
                       {"total", money(lineNet + vat)},
                       {"taxCategory", "S"},
                       {"taxRate", "15"},
                       {"sku", "SKU-" + std::to_string(i + 1)}});
    }
    m["lines"] = arr;
    long long vatTotal = 0;
    // Adds up the VAT as printed on the lines, so the total matches them even where 15% of the
    // whole net would differ. llround is needed because a text such as 3.07 times 100 may land
    // just below 307.
    for (const auto& l : arr)
        vatTotal += llround(std::stod(l["vat"].get<std::string>()) * 100);
    const auto money = [](long long h) { return QString::number(h / 100.0, 'f', 2).toStdString(); };
    // One subtotal is enough because each line has category S at 15%. Prepaid and rounding are
    // zero, so payable equals taxInclusive; a test that changes one amount must keep the others in
    // step itself.
    m["totals"] = {{"lineExtension", money(net)},
                   {"allowanceTotal", "0"},
                   {"chargeTotal", "0"},
                   {"taxExclusive", money(net)},
                   {"taxTotal", money(vatTotal)},
                   {"taxTotalSar", money(vatTotal)},
                   {"taxInclusive", money(net + vatTotal)},
                   {"prepaid", "0"},
                   {"rounding", "0"},
                   {"payable", money(net + vatTotal)},
                   {"subtotals",
                    InputMap::array({{{"category", "S"}, {"rate", "15"}, {"taxable", money(net)}, {"tax", money(vatTotal)}}})}};
    return m;
}

} // namespace einvoice::test
