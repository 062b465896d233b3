/*
 * Builds fixed sample data for printing: a till's settings, three stored documents, a shift with
 * its figures, a pre-bill order and a QR text. The functions keep no state, so repeated calls with
 * the same arguments give equal results. sampleSale and sampleRefund both embed the text from
 * sampleInvoiceQr, and the refund names the sale's number as its original. The three documents
 * carry the local id that sampleShift gives its shift. Amounts are written out by hand rather than
 * computed, so changing one means changing the figures that go with it.
 */
#include "sample_docs.h"

#include "einvoice/qr_data.h"

namespace pos::test {

namespace {

std::string s(const QString& text)
{
    return text.toStdString();
}

} // namespace

// The flag changes only the tenant and branch names in the settings JSON. In English mode the
// English text still goes under nameAr, so code reading that key needs no second path. Device
// name, the device's branch name and cashier stay Arabic either way.
ReceiptSource sampleSource(bool arabic)
{
    ReceiptSource source;
    source.posSettings = Json::parse(arabic ? R"({"tenant": {"nameAr": "مقهى الندى", "vatNumber": "310122393500003"},
                                                 "branch": {"nameAr": "فرع العليا — الرياض"}})"
                                            : R"({"tenant": {"nameAr": "Nada Cafe", "vatNumber": "310122393500003"},
                                                 "branch": {"nameAr": "Olaya branch, Riyadh"}})");
    DeviceInfo device;
    device.code = QStringLiteral("N01-D02");
    device.name = QStringLiteral("كاشير 1");
    device.branchNameAr = QStringLiteral("فرع العليا");
    source.device = device;
    source.printer.kind = PrinterKind::network;
    source.cashierName = QStringLiteral("سارة");
    return source;
}

// Fields are appended in tag order 1 to 8 and the joined bytes are encoded once at the end. Tags 4
// and 5 repeat the payable and VAT of sampleSale, 126.50 and 16.50, so a change there belongs here
// too.
QString sampleInvoiceQr()
{
    QByteArray tlv;
    tlv += einvoice::qrField(1, QByteArrayLiteral("مقهى الندى"));
    tlv += einvoice::qrField(2, QByteArrayLiteral("310122393500003"));
    tlv += einvoice::qrField(3, QByteArrayLiteral("2026-03-05T13:07:00"));
    tlv += einvoice::qrField(4, QByteArrayLiteral("126.50"));
    tlv += einvoice::qrField(5, QByteArrayLiteral("16.50"));
    // The last three fields are one letter repeated. They give the symbol its bulk, and nothing
    // can be verified against them.
    tlv += einvoice::qrField(6, QByteArray(44, 'h'));
    tlv += einvoice::qrField(7, QByteArray(96, 's'));
    tlv += einvoice::qrField(8, QByteArray(88, 'k'));
    // Base64 output is plain ASCII, so reading it as Latin-1 loses nothing, even though the seller
    // name inside is UTF-8.
    return QString::fromLatin1(tlv.toBase64());
}

LocalDoc sampleSale(bool arabic, int lines)
{
    const char* const namesAr[] = {"قهوة عربية", "كرواسون زعتر", "ماء معدني 330 مل", "كيكة التمر", "لاتيه بارد"};
    const char* const namesEn[] = {"Arabic coffee", "Zaatar croissant", "Mineral water 330 ml", "Date cake", "Iced latte"};
    Json lineList = Json::array();
    for (int i = 0; i < lines; ++i) {
        Json line = Json::object();
        line["nameAr"] = arabic ? namesAr[i % 5] : namesEn[i % 5];
        line["quantity"] = i % 3 == 0 ? "2.000" : i % 3 == 1 ? "1.500" : "1";
        line["total"] = i % 3 == 0 ? "46.00" : i % 3 == 1 ? "27.00" : "3.50";
        line["shown"] = line["total"];
        // Both branches are wrapped in Json because the conditional operator needs one common type
        // for text and null. The unit goes with the 1.500 quantities.
        line["unitLabel"] = i % 3 == 1 ? Json(arabic ? "كجم" : "kg") : Json(nullptr);
        // The discount sits on the first line and the note on the third, so a sale of one or two
        // lines has no note.
        line["discount"] = i == 0 ? Json("4") : Json(nullptr);
        line["note"] = i == 2 ? Json(arabic ? "بدون سكر" : "no sugar") : Json(nullptr);
        lineList.push_back(line);
    }
    Json j = Json::object();
    j["payload"] = {{"localNumber", "N01-D02-000123"}};
    j["orderNo"] = 57;
    j["cashier"] = arabic ? "سارة" : "Sarah";
    j["customer"] = arabic ? "محمد العتيبي" : "Mohammed Alotaibi";
    j["lines"] = lineList;
    j["subtotal"] = "110.00";
    j["discountShown"] = "4.00";
    j["documentDiscount"] = "0.00";
    // Payable is subtotal plus VAT: 110.00 + 16.50 = 126.50. The tenders below come to 130.00,
    // which leaves the 3.50 of change.
    j["payable"] = "126.50";
    j["vat"] = "16.50";
    j["tenders"] = Json::parse(R"([{"method": "cash", "amount": "100.00"},
                                   {"method": "gift_card", "amount": "30.00", "ref": "GC-7Q2M-4KD9-X81P"}])");
    j["settled"] = Json::array();
    j["change"] = "3.50";
    j["qr"] = s(sampleInvoiceQr());
    j["signed"] = true;
    j["pricesIncludeTax"] = true;
    j["offline"] = true;
    return LocalDoc{QStringLiteral("N01-D02-000123"), QStringLiteral("sale"), QStringLiteral("shift-1"),
                    QStringLiteral("2026-03-05T13:07:00.000+03:00"), j, std::nullopt};
}

LocalDoc sampleRefund(bool arabic)
{
    Json j = Json::object();
    j["payload"] = {{"localNumber", "N01-D02-R00007"}};
    j["cashier"] = arabic ? "سارة" : "Sarah";
    j["original"] = "N01-D02-000123";
    j["reason"] = arabic ? "المنتج تالف" : "Damaged item";
    // The two lines add up to the amounts below: 23.00 + 3.50 = 26.50, with VAT included at 15 %:
    // 26.50 × 15 / 115 = 3.46. One line is damaged and the other is not, so both cases get
    // printed.
    j["refundLines"] = Json::array({
        {{"lineNo", 1}, {"nameAr", arabic ? "قهوة عربية" : "Arabic coffee"}, {"quantity", "1.000"}, {"total", "23.00"}, {"damaged", true}},
        {{"lineNo", 3}, {"nameAr", arabic ? "ماء معدني 330 مل" : "Mineral water 330 ml"}, {"quantity", "1"}, {"total", "3.50"}, {"damaged", false}},
    });
    j["subtotal"] = "26.50";
    j["documentDiscount"] = "0.00";
    j["payable"] = "26.50";
    j["vat"] = "3.46";
    j["tenders"] = Json::parse(R"([{"method": "cash", "amount": "26.50"}])");
    // Copies the cash tender set just above, so this line has to come after it. The sample sale
    // leaves the same key as an empty array.
    j["settled"] = j["tenders"];
    j["change"] = "0.00";
    j["qr"] = s(sampleInvoiceQr());
    j["signed"] = true;
    j["offline"] = false;
    return LocalDoc{QStringLiteral("N01-D02-R00007"), QStringLiteral("refund"), QStringLiteral("shift-1"),
                    QStringLiteral("2026-03-05T18:40:00.000+03:00"), j, QStringLiteral("9911")};
}

// Unlike the sale and the refund, this document has no VAT, QR or signed entry. The two cards,
// 100.00 and 50.00, make the 150.00 paid by card.
LocalDoc samplePrepaid(bool arabic)
{
    Json j = Json::object();
    j["prepaidKind"] = "gift_card_sale";
    j["cashier"] = arabic ? "سارة" : "Sarah";
    j["customer"] = nullptr;
    j["lines"] = Json::array({
        {{"nameAr", arabic ? "بطاقة هدية 100" : "Gift card 100"}, {"amount", "100.00"}, {"masked", "GC-••••-••••-X81P"}, {"expiresAt", "2027-03-05"}},
        {{"nameAr", arabic ? "بطاقة هدية 50" : "Gift card 50"}, {"amount", "50.00"}, {"masked", "GC-••••-••••-B3LZ"}, {"expiresAt", "2027-03-05"}},
    });
    // Same order as the lines above: each code ends in the four characters that its masked form
    // leaves visible.
    j["codes"] = Json::array({"GC-7Q2M-4KD9-X81P", "GC-9WQ3-2HJK-B3LZ"});
    j["payable"] = "150.00";
    j["tenders"] = Json::parse(R"([{"method": "card", "amount": "150.00"}])");
    j["change"] = "0.00";
    return LocalDoc{QStringLiteral("N01-D02-P00004"), QStringLiteral("prepaid"), QStringLiteral("shift-1"),
                    QStringLiteral("2026-03-05T10:15:00.000+03:00"), j, std::nullopt};
}

LocalShift sampleShift()
{
    LocalShift shift;
    shift.localId = QStringLiteral("shift-1");
    shift.userId = QStringLiteral("u1");
    shift.userName = QStringLiteral("سارة");
    shift.openedAt = QStringLiteral("2026-03-05T08:00:00.000+03:00");
    shift.closedAt = QStringLiteral("2026-03-05T22:10:00.000+03:00");
    shift.status = QStringLiteral("closed");
    return shift;
}

// The figures agree with each other. Cash 5200 and card 7145.75 make the sales total 12345.75, and
// the VAT amounts are 15/115 of their totals: 230.5 gives 30.07.
ShiftFigures sampleFigures()
{
    ShiftFigures f;
    f.openingFloat = Dec::parse("500");
    f.salesCount = 84;
    f.salesTotal = Dec::parse("12345.75");
    f.salesVat = Dec::parse("1610.32");
    f.discounts = Dec::parse("120");
    f.refundsTotal = Dec::parse("230.5");
    f.refundsVat = Dec::parse("30.07");
    f.methods = {MethodTotal{QStringLiteral("cash"), Dec::parse("5200"), Dec::parse("230.5"), Dec::parse("150")},
                 MethodTotal{QStringLiteral("card"), Dec::parse("7145.75"), Dec(), Dec()}};
    f.cashIn = Dec::parse("200");
    f.cashOut = Dec();
    f.payOut = Dec::parse("45");
    f.drops = Dec::parse("3000");
    // Float 500 + cash sales 5200 + prepaid 150 − refunds 230.5 + cash in 200 − pay-out 45 − drops
    // 3000 = 2774.5. Change one of these and this must change as well.
    f.expectedCash = Dec::parse("2774.5");
    f.giftCards = PrepaidTotal{2, Dec::parse("150")};
    f.walletTopups = PrepaidTotal{0, Dec()};
    return f;
}

// Items differ on purpose in what they carry: one has an extra, one a note, one no VAT, and the
// last sets a trailing flag that the others leave at its default. VAT is part of the price, as in
// 115 with 15.
PreBillOrder samplePreBill()
{
    PreBillOrder order;
    order.number = QStringLiteral("T-118");
    order.guests = 3;
    order.items = {
        PreBillItem{QStringLiteral("مندي لحم"), Dec::parse("1"), Dec::parse("115"), Dec::parse("15"), {QStringLiteral("أرز إضافي")}, std::nullopt},
        PreBillItem{QStringLiteral("عصير برتقال"), Dec::parse("2"), Dec::parse("23"), Dec::parse("3"), {}, QStringLiteral("بدون ثلج")},
        PreBillItem{QStringLiteral("ماء"), Dec::parse("3"), Dec::parse("6"), Dec(), {}, std::nullopt}, // zero-rated
        PreBillItem{QStringLiteral("سلطة"), Dec::parse("1"), Dec::parse("20"), Dec::parse("2.61"), {}, std::nullopt, true},
    };
    return order;
}

} // namespace pos::test
