// The tables screen: table states, the floor plan, the table panel and its
// dialogs: English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// Holds the wording for tables and their orders: the state names, the floor plan messages, the
// panel's buttons and the notices shown after a move, merge or split. Each row is a fixed set of
// five strings, found by its English text and passed on through tableRows(). Singular and plural
// are separate rows, since the table has no plural rule of its own; the code that shows a count
// has to choose the key.
const L10nRow kRows[] = {
    // Table states.
    {u"Free", u"خالی", u"खाली", u"খালি", u"Bakante"},
    {u"Occupied", u"مصروف", u"भरी हुई", u"ব্যস্ত", u"Okupado"},
    {u"Bill printed", u"بل پرنٹ ہو گیا", u"बिल प्रिंट हो गया", u"বিল প্রিন্ট হয়েছে", u"Naka-print na ang bill"},
    {u"Paid, still seated", u"ادائیگی ہو گئی، ابھی بیٹھے ہیں", u"भुगतान हो गया, अभी बैठे हैं", u"পরিশোধিত, এখনও বসে আছেন",
     u"Bayad na, nakaupo pa"},
    {u"Reserved", u"محفوظ", u"आरक्षित", u"সংরক্ষিত", u"Nakareserba"},
    {u"Table {0} · {1}", u"میز {0} · {1}", u"टेबल {0} · {1}", u"টেবিল {0} · {1}", u"Mesa {0} · {1}"},
    // The plan.
    {u"Could not load the tables", u"میزیں لوڈ نہیں ہو سکیں", u"टेबल लोड नहीं हो सकीं", u"টেবিল লোড করা যায়নি",
     u"Hindi ma-load ang mga mesa"},
    {u"No floor plan for this branch", u"اس برانچ کا کوئی فلور پلان نہیں", u"इस शाखा का कोई फ़्लोर प्लान नहीं",
     u"এই শাখার কোনো ফ্লোর প্ল্যান নেই", u"Walang floor plan ang branch na ito"},
    {u"Design the floor in the dashboard → POS → Tables.", u"فلور ڈیش بورڈ میں بنائیں ← POS ← میزیں۔",
     u"फ़्लोर डैशबोर्ड में बनाएँ → POS → टेबल।", u"ড্যাশবোর্ডে ফ্লোর সাজান → POS → টেবিল।",
     u"Idisenyo ang floor sa dashboard → POS → Mga mesa."},
    {u"The device is offline and has not loaded the plan yet.", u"ڈیوائس آف لائن ہے اور ابھی پلان لوڈ نہیں ہوا۔",
     u"डिवाइस ऑफ़लाइन है और अभी प्लान लोड नहीं हुआ है।", u"ডিভাইস অফলাইন এবং এখনও প্ল্যান লোড হয়নি।",
     u"Offline ang device at hindi pa nito na-load ang plan."},
    {u"{0} seats", u"{0} نشستیں", u"{0} सीटें", u"{0}টি আসন", u"{0} upuan"},
    {u"{0} seat", u"{0} نشست", u"{0} सीट", u"{0}টি আসন", u"{0} upuan"},
    {u"{0}m", u"{0} منٹ", u"{0} मि॰", u"{0} মি.", u"{0}m"},
    // The table panel.
    {u"Pick a table to see its order", u"آرڈر دیکھنے کے لیے میز منتخب کریں", u"ऑर्डर देखने के लिए टेबल चुनें",
     u"অর্ডার দেখতে একটি টেবিল বেছে নিন", u"Pumili ng mesa para makita ang order nito"},
    {u"Free · {0} seats", u"خالی · {0} نشستیں", u"खाली · {0} सीटें", u"খালি · {0}টি আসন", u"Bakante · {0} upuan"},
    {u"Free · {0} seat", u"خالی · {0} نشست", u"खाली · {0} सीट", u"খালি · {0}টি আসন", u"Bakante · {0} upuan"},
    {u"Move", u"منتقل کریں", u"स्थानांतरित करें", u"সরান", u"Ilipat"},
    {u"Merge", u"ملائیں", u"मिलाएँ", u"একত্র করুন", u"Pagsamahin"},
    {u"Print bill", u"بل پرنٹ کریں", u"बिल प्रिंट करें", u"বিল প্রিন্ট করুন", u"I-print ang bill"},
    {u"Split", u"تقسیم کریں", u"बाँटें", u"ভাগ করুন", u"Hatiin"},
    {u"Open the order", u"آرڈر کھولیں", u"ऑर्डर खोलें", u"অর্ডার খুলুন", u"Buksan ang order"},
    // Dialogs and notices.
    {u"Table {0} · how many guests?", u"میز {0} · کتنے مہمان؟", u"टेबल {0} · कितने मेहमान?", u"টেবিল {0} · কতজন অতিথি?",
     u"Mesa {0} · ilang bisita?"},
    {u"Move to table", u"میز پر منتقل کریں", u"टेबल पर ले जाएँ", u"টেবিলে সরান", u"Ilipat sa mesa"},
    {u"Merge with table", u"میز کے ساتھ ملائیں", u"टेबल के साथ मिलाएँ", u"টেবিলের সাথে একত্র করুন", u"Isama sa mesa"},
    {u"No free table", u"کوئی خالی میز نہیں", u"कोई खाली टेबल नहीं", u"কোনো খালি টেবিল নেই", u"Walang bakanteng mesa"},
    {u"No other occupied table", u"کوئی دوسری مصروف میز نہیں", u"कोई दूसरी भरी टेबल नहीं", u"আর কোনো ব্যস্ত টেবিল নেই",
     u"Walang ibang okupadong mesa"},
    {u"Order moved to table {0}", u"آرڈر میز {0} پر منتقل ہو گیا", u"ऑर्डर टेबल {0} पर चला गया",
     u"অর্ডার টেবিল {0}-এ সরানো হয়েছে", u"Nailipat ang order sa mesa {0}"},
    {u"Table {0}'s order joined this table", u"میز {0} کا آرڈر اس میز میں شامل ہو گیا",
     u"टेबल {0} का ऑर्डर इस टेबल में जुड़ गया", u"টেবিল {0}-এর অর্ডার এই টেবিলে যুক্ত হয়েছে",
     u"Naisama sa mesang ito ang order ng mesa {0}"},
    {u"Bill printed for the table", u"میز کا بل پرنٹ ہو گیا", u"टेबल का बिल प्रिंट हो गया", u"টেবিলের বিল প্রিন্ট হয়েছে",
     u"Naka-print na ang bill ng mesa"},
    {u"Split into {0} bills", u"{0} بلوں میں تقسیم ہو گیا", u"{0} बिलों में बँट गया", u"{0}টি বিলে ভাগ হয়েছে",
     u"Nahati sa {0} bill"},
};

} // namespace

// Gives access to the table above, where a count needs the right key: 1 belongs with "{0} seat"
// and 4 with "{0} seats", and the same pair exists again with "Free · " in front. Urdu and Hindi
// word the two differently, while Bengali and Filipino repeat one text, so those repeated strings
// are no reason to drop a row. The slot may move within the sentence: for table 7, "Table {0}'s
// order joined this table" starts with the number's phrase in English and ends with it in
// Filipino. In "{0}m" the m stands for minutes, as the Urdu column spells out.
L10nRows tableRows()
{
    // The array outlives every call, so the result can refer to its rows without a lifetime
    // concern. In the dashboard hint the Urdu text uses ← where the other languages use →, because
    // Urdu runs from right to left and the arrow has to point along the reading direction.
    return rowsOf(kRows);
}

} // namespace pos
