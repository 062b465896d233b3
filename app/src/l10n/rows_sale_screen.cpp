// The sale screen with its banners and line menu: English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// Supplies prompts, notices and menu words through saleScreenRows(), with whole sentences stored
// as single entries. A slot may move within a sentence: "No product with barcode {0}" ends with
// the code in English, while Urdu, Hindi and Bengali put it earlier, so text must not be built by
// adding the code at the end. The notice that names "Recall order" quotes that label as
// rows_sale_layouts.cpp translates it, for example "Ibalik ang order" in Filipino. If the label
// changes there, the quoted words here have to follow, or the notice points to a label the user
// can't find.
const L10nRow kRows[] = {
    {u"Add products in the dashboard, then refresh.", u"ڈیش بورڈ میں پروڈکٹس شامل کریں، پھر فہرست تازہ کریں۔",
     u"डैशबोर्ड में उत्पाद जोड़ें, फिर सूची रीफ़्रेश करें।", u"ড্যাশবোর্ডে পণ্য যোগ করুন, তারপর তালিকা রিফ্রেশ করুন।",
     u"Magdagdag ng mga produkto sa dashboard, saka i-refresh."},
    {u"Back", u"واپس", u"वापस", u"ফিরে যান", u"Bumalik"},
    {u"Change batch", u"بیچ بدلیں", u"बैच बदलें", u"ব্যাচ বদলান", u"Palitan ang batch"},
    {u"Change quantity", u"مقدار بدلیں", u"मात्रा बदलें", u"পরিমাণ বদলান", u"Palitan ang dami"},
    {u"Clear", u"صاف کریں", u"साफ़ करें", u"মুছুন", u"I-clear"},
    {u"In other branches", u"دوسری برانچوں میں", u"दूसरी शाखाओं में", u"অন্য শাখায়", u"Sa ibang sangay"},
    {u"Line discount", u"آئٹم پر رعایت", u"आइटम पर छूट", u"আইটেমে ছাড়", u"Diskwento sa item"},
    {u"Look up", u"تلاش کریں", u"खोजें", u"খুঁজুন", u"Hanapin"},
    {u"New sale", u"نئی فروخت", u"नई बिक्री", u"নতুন বিক্রি", u"Bagong benta"},
    {u"No previous receipt on this device.", u"اس ڈیوائس پر کوئی پچھلی رسید نہیں۔", u"इस डिवाइस पर कोई पिछली रसीद नहीं।",
     u"এই ডিভাইসে আগের কোনো রসিদ নেই।", u"Walang naunang resibo sa device na ito."},
    {u"No product with barcode {0}", u"بارکوڈ {0} والی کوئی پروڈکٹ نہیں", u"बारकोड {0} वाला कोई उत्पाद नहीं",
     u"বারকোড {0}-এর কোনো পণ্য নেই", u"Walang produkto na may barcode na {0}"},
    {u"No product with this code", u"اس کوڈ کی کوئی پروڈکٹ نہیں", u"इस कोड का कोई उत्पाद नहीं", u"এই কোডের কোনো পণ্য নেই",
     u"Walang produkto na may ganitong code"},
    {u"No products on this device", u"اس ڈیوائس پر کوئی پروڈکٹ نہیں", u"इस डिवाइस पर कोई उत्पाद नहीं",
     u"এই ডিভাইসে কোনো পণ্য নেই", u"Walang produkto sa device na ito"},
    {u"Order held. Recall it from \"Recall order\".", u"آرڈر روک لیا گیا۔ اسے «آرڈر واپس لائیں» سے واپس لائیں۔",
     u"ऑर्डर होल्ड हो गया। इसे «ऑर्डर वापस लाएँ» से वापस लाएँ।", u"অর্ডার হোল্ড হয়েছে। «অর্ডার ফিরিয়ে আনুন» থেকে ফিরিয়ে আনুন।",
     u"Naka-hold ang order. Ibalik ito mula sa \"Ibalik ang order\"."},
    {u"Order held. Recall it from the menu → \"Held orders\".",
     u"آرڈر روک لیا گیا۔ اسے مینو ← «روکے گئے آرڈرز» سے واپس لائیں۔",
     u"ऑर्डर होल्ड हो गया। इसे मेनू → «होल्ड किए गए ऑर्डर» से वापस लाएँ।",
     u"অর্ডার হোল্ড হয়েছে। মেনু → «স্থগিত অর্ডার» থেকে ফিরিয়ে আনুন।",
     u"Naka-hold ang order. Ibalik ito mula sa menu → \"Mga naka-hold na order\"."},
    {u"Price check", u"قیمت معلوم کریں", u"कीमत जाँच", u"দাম যাচাই", u"Tingnan ang presyo"},
    {u"Print", u"پرنٹ کریں", u"प्रिंट करें", u"প্রিন্ট করুন", u"I-print"},
    {u"Quantity · {0}", u"مقدار · {0}", u"मात्रा · {0}", u"পরিমাণ · {0}", u"Dami · {0}"},
    {u"Refresh products", u"پروڈکٹس تازہ کریں", u"उत्पाद रीफ़्रेश करें", u"পণ্য রিফ্রেশ করুন", u"I-refresh ang mga produkto"},
    {u"Remove item", u"آئٹم ہٹائیں", u"आइटम हटाएँ", u"আইটেম সরান", u"Alisin ang item"},
    {u"Scan a barcode or type a product name...", u"بارکوڈ اسکین کریں یا پروڈکٹ کا نام لکھیں...",
     u"बारकोड स्कैन करें या उत्पाद का नाम लिखें...", u"বারকোড স্ক্যান করুন বা পণ্যের নাম লিখুন...",
     u"I-scan ang barcode o i-type ang pangalan ng produkto..."},
    {u"Scan the barcode or type the code.", u"بارکوڈ اسکین کریں یا کوڈ لکھیں۔", u"बारकोड स्कैन करें या कोड लिखें।",
     u"বারকোড স্ক্যান করুন বা কোড লিখুন।", u"I-scan ang barcode o i-type ang code."},
    {u"Search", u"تلاش", u"खोजें", u"খুঁজুন", u"Maghanap"},
    {u"Serial numbers", u"سیریل نمبر", u"सीरियल नंबर", u"সিরিয়াল নম্বর", u"Mga serial number"},
    {u"The device is offline and has not loaded products yet. Connect once.",
     u"ڈیوائس آف لائن ہے اور ابھی پروڈکٹس لوڈ نہیں ہوئیں۔ ایک بار انٹرنیٹ سے جڑیں۔",
     u"डिवाइस ऑफ़लाइन है और अभी उत्पाद लोड नहीं हुए। एक बार इंटरनेट से जुड़ें।",
     u"ডিভাইস অফলাইনে আছে এবং এখনও পণ্য লোড হয়নি। একবার ইন্টারনেটে যুক্ত হন।",
     u"Offline ang device at hindi pa nakapag-load ng mga produkto. Kumonekta nang isang beses."},
    {u"The items are removed from the cart. No invoice was issued yet.",
     u"آئٹمز کارٹ سے ہٹ جائیں گے۔ ابھی کوئی انوائس جاری نہیں ہوا۔", u"आइटम कार्ट से हट जाएँगे। अभी कोई इनवॉइस जारी नहीं हुआ।",
     u"আইটেমগুলো কার্ট থেকে সরে যাবে। এখনও কোনো ইনভয়েস দেওয়া হয়নি।",
     u"Aalisin ang mga item sa cart. Wala pang naibigay na invoice."},
    {u"Unit (carton / piece)", u"یونٹ (کارٹن / عدد)", u"इकाई (कार्टन / पीस)", u"একক (কার্টন / পিস)", u"Unit (karton / piraso)"},
    {u"Void order", u"آرڈر منسوخ کریں", u"ऑर्डर रद्द करें", u"অর্ডার বাতিল করুন", u"I-void ang order"},
    {u"Void this order?", u"یہ آرڈر منسوخ کریں؟", u"यह ऑर्डर रद्द करें?", u"এই অর্ডার বাতিল করবেন?", u"I-void ang order na ito?"},
    {u"X report", u"X رپورٹ", u"X रिपोर्ट", u"X রিপোর্ট", u"X report"},
};

} // namespace

// Gives the whole table in one call, with no state and nothing to set up first. The name kRows is
// used again in the other row files. The unnamed namespace gives each file its own, so this
// function returns the rows above and not those of a neighbour, and the function's own name has to
// stay unique within pos.
L10nRows saleScreenRows()
{
    // kRows has static storage, so it lasts until the program ends, and a pointer into it stays
    // valid after this call. Moving the table into the function as a plain local would break that.
    // "Back" and "Refresh products" also have rows in settingsRows(), so a change of wording here
    // does not reach the entries there.
    return rowsOf(kRows);
}

} // namespace pos
