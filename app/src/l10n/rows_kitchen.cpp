// The kitchen display: English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// The bump bar row lists physical keys, so 1–9, ↵, R, S and P stay the same in each translation
// and just the words after them change. Translating R would name a key that does something else or
// nothing. Waiting and ready times have a fixed row for 1 minute and a slot for other counts: 5
// gives "Waiting 5 minutes", whereas 1 put into that row would read "Waiting 1 minutes". Likewise
// "{0} ticket · avg {1}" is there for the English singular, and its four translations equal those
// of the plural row.
const L10nRow kRows[] = {
    {u"Ticket #{0} · {1}", u"ٹکٹ #{0} · {1}", u"टिकट #{0} · {1}", u"টিকিট #{0} · {1}", u"Tiket #{0} · {1}"},
    {u"Priority", u"ترجیح", u"प्राथमिकता", u"অগ্রাধিকার", u"Priyoridad"},
    {u"table {0}", u"میز {0}", u"टेबल {0}", u"টেবিল {0}", u"mesa {0}"},
    {u"course {0}", u"کورس {0}", u"कोर्स {0}", u"কোর্স {0}", u"kurso {0}"},
    {u"seat {0}", u"نشست {0}", u"सीट {0}", u"আসন {0}", u"upuan {0}"},
    {u"{0} · ready", u"{0} · تیار", u"{0} · तैयार", u"{0} · প্রস্তুত", u"{0} · handa na"},
    {u"{0} · void", u"{0} · منسوخ", u"{0} · रद्द", u"{0} · বাতিল", u"{0} · void"},
    {u"{0} · with {1}", u"{0} · ساتھ {1}", u"{0} · साथ में {1}", u"{0} · সাথে {1}", u"{0} · kasama ang {1}"},
    {u"{0} · note: {1}", u"{0} · نوٹ: {1}", u"{0} · नोट: {1}", u"{0} · নোট: {1}", u"{0} · tala: {1}"},
    {u"Recall", u"واپس لائیں", u"वापस लाएँ", u"ফিরিয়ে আনুন", u"Ibalik"},
    {u"Start", u"شروع کریں", u"शुरू करें", u"শুরু করুন", u"Simulan"},
    {u"Refresh tickets", u"ٹکٹ تازہ کریں", u"टिकट रीफ़्रेश करें", u"টিকিট রিফ্রেশ করুন", u"I-refresh ang mga tiket"},
    {u"Expo", u"ایکسپو", u"एक्सपो", u"এক্সপো", u"Expo"},
    {u"Kitchen screen", u"کچن اسکرین", u"किचन स्क्रीन", u"রান্নাঘরের স্ক্রিন", u"Screen ng kusina"},
    {u"Bumped", u"مکمل شدہ", u"पूरे हुए", u"সম্পন্ন", u"Tapos na"},
    {u"{0} tickets", u"{0} ٹکٹ", u"{0} टिकट", u"{0}টি টিকিট", u"{0} tiket"},
    {u"{0} tickets · avg {1}", u"{0} ٹکٹ · اوسط {1}", u"{0} टिकट · औसत {1}", u"{0}টি টিকিট · গড় {1}",
     u"{0} tiket · avg {1}"},
    {u"{0} ticket · avg {1}", u"{0} ٹکٹ · اوسط {1}", u"{0} टिकट · औसत {1}", u"{0}টি টিকিট · গড় {1}",
     u"{0} tiket · avg {1}"},
    {u"All-day count", u"دن بھر کی گنتی", u"दिन भर की गिनती", u"সারাদিনের হিসাব", u"Bilang sa buong araw"},
    {u"No kitchen stations for this branch", u"اس برانچ کے لیے کوئی کچن اسٹیشن نہیں",
     u"इस शाखा के लिए कोई किचन स्टेशन नहीं", u"এই শাখার জন্য কোনো রান্নাঘর স্টেশন নেই",
     u"Walang kitchen station para sa branch na ito"},
    {u"Add stations in the dashboard → POS → Kitchen.", u"ڈیش بورڈ → POS → کچن میں اسٹیشن شامل کریں۔",
     u"डैशबोर्ड → POS → किचन में स्टेशन जोड़ें।", u"ড্যাশবোর্ড → POS → রান্নাঘরে স্টেশন যোগ করুন।",
     u"Magdagdag ng station sa dashboard → POS → Kusina."},
    {u"The kitchen screen is not enabled", u"کچن اسکرین فعال نہیں ہے", u"किचन स्क्रीन चालू नहीं है",
     u"রান্নাঘরের স্ক্রিন চালু নেই", u"Hindi naka-enable ang screen ng kusina"},
    {u"Could not load the tickets", u"ٹکٹ لوڈ نہیں ہو سکے", u"टिकट लोड नहीं हो सके", u"টিকিট লোড করা যায়নি",
     u"Hindi ma-load ang mga tiket"},
    {u"No bumped tickets", u"کوئی مکمل شدہ ٹکٹ نہیں", u"कोई पूरा हुआ टिकट नहीं", u"কোনো সম্পন্ন টিকিট নেই",
     u"Walang tapos na tiket"},
    {u"No tickets — all quiet", u"کوئی ٹکٹ نہیں — سب پرسکون", u"कोई टिकट नहीं — सब शांत", u"কোনো টিকিট নেই — সব শান্ত",
     u"Walang tiket — tahimik ang lahat"},
    {u"Bump bar: 1–9 pick a ticket · ↵ done · R recall · S start · space ready · P priority",
     u"بمپ بار: 1–9 ٹکٹ چنیں · ↵ مکمل · R واپس · S شروع · اسپیس تیار · P ترجیح",
     u"बम्प बार: 1–9 टिकट चुनें · ↵ पूरा · R वापस · S शुरू · स्पेस तैयार · P प्राथमिकता",
     u"বাম্প বার: 1–9 টিকিট বাছুন · ↵ সম্পন্ন · R ফেরত · S শুরু · স্পেস প্রস্তুত · P অগ্রাধিকার",
     u"Bump bar: 1–9 pumili ng tiket · ↵ tapos · R ibalik · S simulan · space handa · P priyoridad"},
    {u"Alert sound on", u"الرٹ کی آواز آن", u"अलर्ट ध्वनि चालू", u"সতর্ক শব্দ চালু", u"Naka-on ang tunog ng alerto"},
    {u"Alert sound off", u"الرٹ کی آواز بند", u"अलर्ट ध्वनि बंद", u"সতর্ক শব্দ বন্ধ", u"Naka-off ang tunog ng alerto"},
    {u"Waiting 1 minute", u"1 منٹ سے انتظار میں", u"1 मिनट से प्रतीक्षा में", u"1 মিনিট ধরে অপেক্ষায়",
     u"Naghihintay nang 1 minuto"},
    {u"Waiting {0} minutes", u"{0} منٹ سے انتظار میں", u"{0} मिनट से प्रतीक्षा में", u"{0} মিনিট ধরে অপেক্ষায়",
     u"Naghihintay nang {0} minuto"},
    {u"Ready after 1 minute", u"1 منٹ میں تیار", u"1 मिनट में तैयार", u"1 মিনিটে প্রস্তুত", u"Handa pagkalipas ng 1 minuto"},
    {u"Ready after {0} minutes", u"{0} منٹ میں تیار", u"{0} मिनट में तैयार", u"{0} মিনিটে প্রস্তুত",
     u"Handa pagkalipas ng {0} minuto"},
    {u"Bump bar key: {0}", u"بمپ بار کی کلید: {0}", u"बम्प बार कुंजी: {0}", u"বাম্প বার কী: {0}",
     u"Key sa bump bar: {0}"},
};

} // namespace

// Supplies small pieces as well as sentences. "table {0}", "course {0}" and "seat {0}" begin in
// lower case, which makes them different keys from the capitalised ones in the cashier rows. Their
// Filipino texts are in lower case too, and the one for the course even uses another word, so the
// two sets cannot be swapped.
L10nRows kitchenRows()
{
    // Rows such as "{0} · note: {1}" and "{0} · with {1}" come back with both slots open, and the
    // order of the values matters: {0} is the text being extended and {1} the addition. With
    // "Burger" and "no onions" the first reads "Burger · note: no onions". Swapped values would
    // still fill the slots but turn the meaning round.
    return rowsOf(kRows);
}

} // namespace pos
