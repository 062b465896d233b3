// The shift close page: English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// Watch the commas in rows that span several lines. C++ joins adjacent string literals, so a lost
// comma after the Urdu text of "Counted {0}. No more sales..." would merge it with the Hindi one
// and move Bengali and Filipino one column forward. "Counted" and the sentence with {0} are
// separate keys, one a bare label and one filled with the amount. The cash short and cash over
// messages are whole sentences as well, because the word that changes stands mid-sentence in Urdu
// and Hindi. The letters X and Z stay as they are in each language.
const L10nRow kRows[] = {
    {u"Close shift {0}", u"شفٹ بند کریں {0}", u"शिफ़्ट बंद करें {0}", u"শিফট বন্ধ করুন {0}", u"Isara ang shift {0}"},
    {u"No open shift", u"کوئی کھلی شفٹ نہیں", u"कोई खुली शिफ़्ट नहीं", u"কোনো খোলা শিফট নেই", u"Walang bukas na shift"},
    {u"Close the shift?", u"شفٹ بند کریں؟", u"शिफ़्ट बंद करें?", u"শিফট বন্ধ করবেন?", u"Isara ang shift?"},
    {u"Counted {0}. No more sales on this shift after closing.",
     u"گنا گیا {0}۔ بند کرنے کے بعد اس شفٹ پر مزید فروخت نہیں ہو سکتی۔",
     u"गिना गया {0}। बंद करने के बाद इस शिफ़्ट पर और बिक्री नहीं हो सकती।",
     u"গণনা {0}। বন্ধ করার পর এই শিফটে আর বিক্রি করা যাবে না।",
     u"Nabilang {0}. Wala nang benta sa shift na ito pagkatapos isara."},
    {u"Count the cash", u"نقدی گنیں", u"नकद गिनें", u"নগদ গুনুন", u"Bilangin ang cash"},
    {u"Blind count: the expected amount stays hidden until you finish.",
     u"بلائنڈ گنتی: متوقع رقم آپ کے ختم کرنے تک چھپی رہتی ہے۔",
     u"ब्लाइंड गिनती: अपेक्षित राशि आपके पूरा करने तक छिपी रहती है।",
     u"ব্লাইন্ড গণনা: আপনি শেষ না করা পর্যন্ত প্রত্যাশিত পরিমাণ লুকানো থাকে।",
     u"Blind count: nakatago ang inaasahang halaga hanggang matapos ka."},
    {u"Counted", u"گنا گیا", u"गिना गया", u"গণনা করা", u"Nabilang"},
    {u"Shift", u"شفٹ", u"शिफ़्ट", u"শিফট", u"Shift"},
    {u"{0} · Float {1}", u"{0} · فلوٹ {1}", u"{0} · फ़्लोट {1}", u"{0} · ফ্লোট {1}", u"{0} · Float {1}"},
    {u"Offline: the close is saved and synced; the server confirms the final figures.",
     u"آف لائن: بندش محفوظ ہو کر مطابقت پذیری میں بھیجی جاتی ہے؛ حتمی اعداد سرور تصدیق کرتا ہے۔",
     u"ऑफ़लाइन: बंद करना सहेजा जाता है और सिंक होता है; अंतिम आंकड़े सर्वर पुष्टि करता है।",
     u"অফলাইন: বন্ধ করা সংরক্ষিত হয় ও সিঙ্ক হয়; চূড়ান্ত হিসাব সার্ভার নিশ্চিত করে।",
     u"Offline: naka-save ang pagsasara at isi-sync; kukumpirmahin ng server ang huling mga numero."},
    {u"Print X", u"X پرنٹ کریں", u"X प्रिंट करें", u"X প্রিন্ট করুন", u"I-print ang X"},
    {u"Close & print Z", u"بند کریں اور Z پرنٹ کریں", u"बंद करें और Z प्रिंट करें", u"বন্ধ করুন ও Z প্রিন্ট করুন",
     u"Isara at i-print ang Z"},
    {u"After the count", u"گنتی کے بعد", u"गिनती के बाद", u"গণনার পরে", u"Pagkatapos ng bilang"},
    {u"Expected", u"متوقع", u"अपेक्षित", u"প্রত্যাশিত", u"Inaasahan"},
    {u"Balanced", u"برابر", u"बराबर", u"মিলেছে", u"Balanse"},
    {u"Short", u"کمی", u"कमी", u"ঘাটতি", u"Kulang"},
    {u"Over", u"زیادہ", u"अधिक", u"বেশি", u"Sobra"},
    {u"The difference posts automatically to cash short.",
     u"فرق خود بخود نقدی کی کمی کے کھاتے میں درج ہوتا ہے۔",
     u"अंतर अपने आप नकद कमी खाते में दर्ज होता है।",
     u"পার্থক্য স্বয়ংক্রিয়ভাবে নগদ ঘাটতি খাতায় যায়।",
     u"Awtomatikong naitatala ang diperensya sa cash short."},
    {u"The difference posts automatically to cash over.",
     u"فرق خود بخود نقدی کی زیادتی کے کھاتے میں درج ہوتا ہے۔",
     u"अंतर अपने आप नकद अधिकता खाते में दर्ज होता है।",
     u"পার্থক্য স্বয়ংক্রিয়ভাবে নগদ উদ্বৃত্ত খাতায় যায়।",
     u"Awtomatikong naitatala ang diperensya sa cash over."},
    {u"Computed on the device — waiting for the server.", u"ڈیوائس پر حساب کیا گیا — سرور کا انتظار ہے۔",
     u"डिवाइस पर गणना की गई — सर्वर की प्रतीक्षा है।", u"ডিভাইসে হিসাব করা — সার্ভারের অপেক্ষায়।",
     u"Kinuwenta sa device — hinihintay ang server."},
    {u"Print Z", u"Z پرنٹ کریں", u"Z प्रिंट करें", u"Z প্রিন্ট করুন", u"I-print ang Z"},
};

} // namespace

// Reads nothing but the constant table, so it keeps no state and can be called again with the same
// result. A caller gets the texts with their slots still open: "Close shift {0}" leaves here
// unfilled, and the shift has to be put in afterwards.
L10nRows closeShiftRows()
{
    // kRows has static storage duration, so the strings are still there after this function
    // returns. Moving the array into the function as a plain local would end that, and would
    // matter to a result that refers to the rows instead of copying them.
    return rowsOf(kRows);
}

} // namespace pos
