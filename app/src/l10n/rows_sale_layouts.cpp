// The sale screen's layouts: English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// Holds fixed wording as UTF-16 literals, which saleLayoutRows() below hands out as one table. The
// cells are told apart by position alone, so two languages swapped in a row would show no error
// here. {0} and {1} are slots for values, and each translation has to carry the same slots as its
// key. Filled with 3 and 12.50, "{0} items · Pay {1}" reads "3 items · Pay 12.50", and in Filipino
// "3 item · Magbayad 12.50". The rows run in code unit order of the key, so "kg" comes after
// "Weighed" and "{0} items" comes last.
const L10nRow kRows[] = {
    {u"B2B invoice", u"کاروباری انوائس", u"B2B इनवॉइस", u"B2B ইনভয়েস", u"B2B invoice"},
    {u"B2B invoice ✓", u"کاروباری انوائس ✓", u"B2B इनवॉइस ✓", u"B2B ইনভয়েস ✓", u"B2B invoice ✓"},
    {u"Barcode", u"بارکوڈ", u"बारकोड", u"বারকোড", u"Barcode"},
    {u"Camera scan", u"کیمرے سے اسکین", u"कैमरा स्कैन", u"ক্যামেরা স্ক্যান", u"I-scan gamit ang camera"},
    {u"Cart is empty", u"کارٹ خالی ہے", u"कार्ट खाली है", u"কার্ট খালি", u"Walang laman ang cart"},
    {u"Choose customer", u"گاہک منتخب کریں", u"ग्राहक चुनें", u"গ্রাহক বাছুন", u"Pumili ng customer"},
    {u"Credit limit {0}", u"ادھار کی حد {0}", u"उधार सीमा {0}", u"বাকির সীমা {0}", u"Credit limit {0}"},
    {u"Discounts", u"رعایتیں", u"छूटें", u"ছাড়সমূহ", u"Mga diskwento"},
    {u"Drawer", u"دراز", u"दराज़", u"ড্রয়ার", u"Drawer"},
    {u"Hold", u"روکیں", u"होल्ड करें", u"হোল্ড", u"I-hold"},
    {u"Including VAT {0}", u"VAT سمیت {0}", u"VAT सहित {0}", u"VAT সহ {0}", u"Kasama ang VAT {0}"},
    {u"No products here", u"یہاں کوئی پروڈکٹ نہیں", u"यहाँ कोई उत्पाद नहीं", u"এখানে কোনো পণ্য নেই", u"Walang produkto rito"},
    {u"No results for \"{0}\"", u"«{0}» کے لیے کوئی نتیجہ نہیں", u"«{0}» के लिए कोई परिणाम नहीं", u"«{0}»-এর কোনো ফল নেই",
     u"Walang resulta para sa \"{0}\""},
    {u"On account", u"ادھار", u"उधार पर", u"বাকিতে", u"Sa account"},
    {u"Pay", u"ادائیگی", u"भुगतान", u"পরিশোধ", u"Magbayad"},
    {u"Pay · F12", u"ادائیگی · F12", u"भुगतान · F12", u"পরিশোধ · F12", u"Magbayad · F12"},
    {u"Pay · {0}", u"ادائیگی · {0}", u"भुगतान · {0}", u"পরিশোধ · {0}", u"Magbayad · {0}"},
    {u"Price", u"قیمت", u"कीमत", u"দাম", u"Presyo"},
    {u"Price check", u"قیمت معلوم کریں", u"कीमत जाँच", u"দাম যাচাই", u"Tingnan ang presyo"},
    {u"Product", u"پروڈکٹ", u"उत्पाद", u"পণ্য", u"Produkto"},
    {u"Qty", u"مقدار", u"मात्रा", u"পরিমাণ", u"Dami"},
    {u"Quantity", u"مقدار", u"मात्रा", u"পরিমাণ", u"Dami"},
    {u"Quick item", u"فوری آئٹم", u"त्वरित आइटम", u"দ্রুত আইটেম", u"Mabilis na item"},
    {u"Quote", u"کوٹیشن", u"कोटेशन", u"কোটেশন", u"Quote"},
    {u"Recall order", u"آرڈر واپس لائیں", u"ऑर्डर वापस लाएँ", u"অর্ডার ফিরিয়ে আনুন", u"Ibalik ang order"},
    {u"Remove customer", u"گاہک ہٹائیں", u"ग्राहक हटाएँ", u"গ্রাহক সরান", u"Alisin ang customer"},
    {u"Reprint", u"دوبارہ پرنٹ", u"फिर से प्रिंट", u"আবার প্রিন্ট", u"I-print muli"},
    {u"Rounding", u"راؤنڈنگ فرق", u"पूर्णांकन अंतर", u"রাউন্ডিং পার্থক্য", u"Pag-round"},
    {u"Scan the first item", u"پہلا آئٹم اسکین کریں", u"पहला आइटम स्कैन करें", u"প্রথম আইটেম স্ক্যান করুন",
     u"I-scan ang unang item"},
    {u"Search or scan", u"تلاش یا اسکین کریں", u"खोजें या स्कैन करें", u"খুঁজুন বা স্ক্যান করুন", u"Maghanap o mag-scan"},
    {u"Search or scan a barcode", u"تلاش کریں یا بارکوڈ اسکین کریں", u"खोजें या बारकोड स्कैन करें",
     u"খুঁজুন বা বারকোড স্ক্যান করুন", u"Maghanap o mag-scan ng barcode"},
    {u"Subtotal · {0} pcs", u"ذیلی کل · {0} عدد", u"उप-योग · {0} नग", u"উপমোট · {0} পিস", u"Subtotal · {0} piraso"},
    {u"The scanner adds items directly, or search by name.", u"اسکینر آئٹم سیدھے شامل کرتا ہے، یا نام سے تلاش کریں۔",
     u"स्कैनर आइटम सीधे जोड़ता है, या नाम से खोजें।", u"স্ক্যানার সরাসরি আইটেম যোগ করে, অথবা নাম দিয়ে খুঁজুন।",
     u"Direktang nagdadagdag ng item ang scanner, o maghanap ayon sa pangalan."},
    {u"Total", u"کل", u"कुल", u"মোট", u"Kabuuan"},
    {u"Void", u"منسوخ", u"रद्द करें", u"বাতিল", u"I-void"},
    {u"Weighed", u"تولا گیا", u"तौला गया", u"ওজন করা", u"Tinimbang"},
    {u"kg", u"کلو", u"किलो", u"কেজি", u"kg"},
    {u"{0} items · Pay {1}", u"{0} آئٹم · ادائیگی {1}", u"{0} आइटम · भुगतान {1}", u"{0} আইটেম · পরিশোধ {1}",
     u"{0} item · Magbayad {1}"},
};

} // namespace

// Sits outside the unnamed namespace because kRows is private to this source file, and this
// function is the way for other files to reach it. It takes no language: the result covers all
// four translations, and the choice between them is left to whoever reads the rows.
L10nRows saleLayoutRows()
{
    // The table is passed by name with no row count beside it, so a row added to kRows needs no
    // change here. "Price check" also has a row in saleScreenRows() and "Remove customer" one in
    // sheetRows(), so new wording for either has to go into both tables.
    return rowsOf(kRows);
}

} // namespace pos
