// The sale screen's status bands: English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// Supplies the wording for sync, sign-in and ZATCA reporting notices as a constant array, which
// bannerRows hands out as a pointer and a count. A row is keyed by its English text, so a key has
// to stay identical to the text at the call site, dashes and spaces included. The key with two
// spaces after "of" is the {0} sentence with nothing in place of the marker; closing that gap
// makes it a different key. Its translations speak of a staff member instead of leaving a hole.
// Rows are not sorted: "OK" follows the keys that start with a marker.
const L10nRow kRows[] = {
    {u"Less than an hour is left of the 24-hour ZATCA reporting window. Connect now and sync.",
     u"ZATCA کو رپورٹ کرنے کی 24 گھنٹے کی مہلت میں ایک گھنٹے سے کم باقی ہے۔ ابھی انٹرنیٹ سے جڑیں اور مطابقت کریں۔",
     u"ZATCA को रिपोर्ट करने की 24 घंटे की समय-सीमा में एक घंटे से कम बचा है। अभी इंटरनेट से जुड़ें और सिंक करें।",
     u"ZATCA-তে রিপোর্ট করার 24 ঘণ্টার সময়সীমার এক ঘণ্টারও কম বাকি। এখনই ইন্টারনেটে যুক্ত হয়ে সিঙ্ক করুন।",
     u"Wala nang isang oras ang natitira sa 24 na oras na palugit ng pag-uulat sa ZATCA. Kumonekta na at mag-sync."},
    {u"Offline — receipts are saved and sent automatically", u"آف لائن — رسیدیں محفوظ ہو کر خود بخود بھیجی جاتی ہیں",
     u"ऑफ़लाइन — रसीदें सहेजी जाती हैं और अपने आप भेजी जाती हैं", u"অফলাইন — রসিদ সংরক্ষিত হয় এবং নিজে থেকে পাঠানো হয়",
     u"Offline — nase-save ang mga resibo at kusang ipinapadala"},
    {u"Open", u"کھولیں", u"खोलें", u"খুলুন", u"Buksan"},
    // Every id waiting for a sign-in is unknown to the staff list.
    {u"Operations of  wait for them to sign in online so they are sent under their name.",
     u"کچھ عمل ملازم کے آن لائن سائن اِن کے منتظر ہیں تاکہ اس کے نام سے بھیجے جائیں۔",
     u"कुछ संचालन कर्मचारी के ऑनलाइन साइन इन की प्रतीक्षा में हैं ताकि उनके नाम से भेजे जाएँ।",
     u"কিছু কাজ কর্মীর অনলাইনে সাইন ইনের অপেক্ষায়, যাতে তাঁর নামে পাঠানো যায়।",
     u"May mga operasyong naghihintay na mag-sign in online ang staff para maipadala sa kanyang pangalan."},
    {u"Operations of {0} wait for them to sign in online so they are sent under their name.",
     u"{0} کے عمل ان کے آن لائن سائن اِن کے منتظر ہیں تاکہ ان کے نام سے بھیجے جائیں۔",
     u"{0} के संचालन उनके ऑनलाइन साइन इन की प्रतीक्षा में हैं ताकि उनके नाम से भेजे जाएँ।",
     u"{0}-এর কাজগুলো তাঁর অনলাইনে সাইন ইনের অপেক্ষায়, যাতে তাঁর নামে পাঠানো যায়।",
     u"Hinihintay ng mga operasyon ni {0} na mag-sign in siya online para maipadala sa kanyang pangalan."},
    {u"Receipts not sent for {0} hours", u"{0} گھنٹوں سے رسیدیں نہیں بھیجی گئیں", u"{0} घंटों से रसीदें नहीं भेजी गईं",
     u"{0} ঘণ্টা ধরে রসিদ পাঠানো হয়নি", u"{0} oras nang hindi naipapadala ang mga resibo"},
    {u"Selling is blocked", u"فروخت رکی ہوئی ہے", u"बिक्री रुकी हुई है", u"বিক্রি বন্ধ আছে", u"Naka-block ang pagbebenta"},
    {u"Sign-in needed", u"سائن اِن درکار", u"साइन इन ज़रूरी", u"সাইন ইন দরকার", u"Kailangang mag-sign in"},
    {u"The server refused them — open device status to see why and fix them.",
     u"سرور نے انہیں مسترد کر دیا — وجہ جاننے اور درست کرنے کے لیے ڈیوائس کی حالت کھولیں۔",
     u"सर्वर ने इन्हें अस्वीकार किया — कारण देखने और ठीक करने के लिए डिवाइस की स्थिति खोलें।",
     u"সার্ভার এগুলো প্রত্যাখ্যান করেছে — কারণ দেখতে ও ঠিক করতে ডিভাইসের অবস্থা খুলুন।",
     u"Tinanggihan sila ng server — buksan ang status ng device para makita kung bakit at maayos ang mga ito."},
    {u"ZATCA reporting is due within 24 hours — {0} h left. Connect so the receipts are sent.",
     u"ZATCA کو رپورٹ 24 گھنٹوں میں لازم ہے — {0} گھنٹے باقی۔ انٹرنیٹ سے جڑیں تاکہ رسیدیں پہنچ جائیں۔",
     u"ZATCA को रिपोर्ट 24 घंटे में ज़रूरी है — {0} घंटे बचे हैं। इंटरनेट से जुड़ें ताकि रसीदें पहुँचें।",
     u"ZATCA-তে রিপোর্ট 24 ঘণ্টার মধ্যে করতে হবে — {0} ঘণ্টা বাকি। ইন্টারনেটে যুক্ত হন যাতে রসিদ পৌঁছায়।",
     u"Dapat maiulat sa ZATCA sa loob ng 24 na oras — {0} oras na lang. Kumonekta para maipadala ang mga resibo."},
    {u"{0} rejected", u"{0} مسترد", u"{0} अस्वीकृत", u"{0}টি প্রত্যাখ্যাত", u"{0} tinanggihan"},
    {u"{0} waiting to sync.", u"{0} مطابقت کے منتظر۔", u"{0} सिंक की प्रतीक्षा में।", u"{0} সিঙ্কের অপেক্ষায়।",
     u"{0} naghihintay ng sync."},
    {u"{0} waiting to sync. Last sync {1}.", u"{0} مطابقت کے منتظر۔ آخری مطابقت {1}۔",
     u"{0} सिंक की प्रतीक्षा में। आख़िरी सिंक {1}।", u"{0} সিঙ্কের অপেক্ষায়। শেষ সিঙ্ক {1}।",
     u"{0} naghihintay ng sync. Huling sync {1}."},
    {u"OK", u"ٹھیک ہے", u"ठीक है", u"ঠিক আছে", u"OK"},
    // The kitchen hub names a device of the branch that sent no name.
    {u"a device without a name", u"بغیر نام کا آلہ", u"बिना नाम का डिवाइस", u"নামহীন একটি ডিভাইস", u"isang device na walang pangalan"},
};

} // namespace

// The array has internal linkage, so other files can use the name kRows too, and this function is
// the way to reach this one. The view it returns owns nothing: it points at static storage, stays
// valid for the whole run and must not be freed. The rows hold only pointers to literals, so they
// are set up before any dynamic initialisation and the call has no start-up order to respect.
L10nRows bannerRows()
{
    // The count comes from the array's type, so it follows the table: the 15 rows give N = 15 and
    // the result {kRows, 15}. This works only while kRows is an array; a plain pointer has no N to
    // deduce and would not compile.
    return rowsOf(kRows);
}

} // namespace pos
