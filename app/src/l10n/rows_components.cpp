// Texts with values of the shared components (order panel and lines, product
// cards, amounts, the top bar's cashier chip, counts), and the scale
// protocols of the device settings: English key, then Urdu, Hindi, Bengali,
// Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

const L10nRow kRows[] = {
    // The denomination counter's buttons, read out with their denomination.
    {u"Less {0}", u"کم کریں {0}", u"कम करें {0}", u"কমান {0}", u"Bawasan ang {0}"},
    {u"More {0}", u"بڑھائیں {0}", u"बढ़ाएँ {0}", u"বাড়ান {0}", u"Dagdagan ang {0}"},
    {u"Pieces of {0}", u"{0} کے نوٹ / سکے", u"{0} के नोट / सिक्के", u"{0}-এর নোট / কয়েন", u"Piraso ng {0}"},
    // The order panel and its lines.
    {u"Order #{0}", u"آرڈر #{0}", u"ऑर्डर #{0}", u"অর্ডার #{0}", u"Order #{0}"},
    {u"Customer {0}", u"گاہک {0}", u"ग्राहक {0}", u"গ্রাহক {0}", u"Customer {0}"},
    {u"Subtotal · {0} item", u"ذیلی میزان · {0} آئٹم", u"उप-योग · {0} आइटम", u"উপমোট · {0}টি আইটেম",
     u"Subtotal · {0} item"},
    {u"Subtotal · {0} items", u"ذیلی میزان · {0} آئٹمز", u"उप-योग · {0} आइटम", u"উপমোট · {0}টি আইটেম",
     u"Subtotal · {0} na item"},
    {u"VAT {0}", u"VAT {0}", u"VAT {0}", u"VAT {0}", u"VAT {0}"},
    {u"Includes {0}:", u"شامل {0}:", u"शामिल {0}:", u"অন্তর্ভুক্ত {0}:", u"Kasama ang {0}:"},
    {u"Edit {0}", u"{0} میں ترمیم کریں", u"{0} संपादित करें", u"{0} সম্পাদনা করুন", u"I-edit ang {0}"},
    {u"Remove {0}", u"{0} ہٹائیں", u"{0} हटाएँ", u"{0} সরান", u"Alisin ang {0}"},
    {u"{0}, quantity {1}", u"{0}، مقدار {1}", u"{0}, मात्रा {1}", u"{0}, পরিমাণ {1}", u"{0}, dami {1}"},
    // Product cards and amounts as a screen reader reads them.
    {u"{0} in cart", u"ٹوکری میں {0}", u"कार्ट में {0}", u"কার্টে {0}", u"{0} sa cart"},
    {u"{0} Saudi riyals", u"{0} سعودی ریال", u"{0} सऊदी रियाल", u"{0} সৌদি রিয়াল", u"{0} Saudi riyal"},
    // The top bar's cashier chip.
    {u"Switch cashier · {0}", u"کیشیئر بدلیں · {0}", u"कैशियर बदलें · {0}", u"ক্যাশিয়ার বদলান · {0}",
     u"Palitan ang cashier · {0}"},
    // Counts of one.
    {u"{0} · {1} item", u"{0} · {1} آئٹم", u"{0} · {1} आइटम", u"{0} · {1}টি আইটেম", u"{0} · {1} item"},
    {u"Subtotal · {0} pc", u"ذیلی کل · {0} عدد", u"उप-योग · {0} नग", u"উপমোট · {0}টি", u"Subtotal · {0} piraso"},
    {u"{0} item · Pay {1}", u"{0} آئٹم · ادائیگی {1}", u"{0} आइटम · भुगतान {1}", u"{0}টি আইটেম · পরিশোধ {1}",
     u"{0} item · Magbayad {1}"},
    {u"{0} operation", u"{0} عمل", u"{0} कार्य", u"{0}টি কাজ", u"{0} operasyon"},
    {u"{0} operations", u"{0} عمل", u"{0} कार्य", u"{0}টি কাজ", u"{0} na operasyon"},
    // The scale protocols of the device settings (model names stay as written).
    {u"Continuous (Toledo / Mettler / CAS)", u"مسلسل (Toledo / Mettler / CAS)", u"लगातार (Toledo / Mettler / CAS)",
     u"অবিরাম (Toledo / Mettler / CAS)", u"Tuloy-tuloy (Toledo / Mettler / CAS)"},
    {u"Mettler-Toledo SICS", u"Mettler-Toledo SICS", u"Mettler-Toledo SICS", u"Mettler-Toledo SICS",
     u"Mettler-Toledo SICS"},
    {u"NCI / Toledo 8217", u"NCI / Toledo 8217", u"NCI / Toledo 8217", u"NCI / Toledo 8217", u"NCI / Toledo 8217"},
    {u"Dibal", u"Dibal", u"Dibal", u"Dibal", u"Dibal"},
};

} // namespace

L10nRows componentRows()
{
    return rowsOf(kRows);
}

} // namespace pos
