// The card charge flow and the gift card and approval code prompts: English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// Supplies the wording for charging a card, for a terminal that gives no answer or declines, for
// voiding a charge and for the gift card prompt; cardRows passes it on. The texts tell staff what
// has happened to the money, so the difference between a decline (no money taken) and a charge
// that must first be voided has to survive any rewording. "void / refund" and "RRN" stay in Latin
// letters in the four translations. "Terminal reconciliation" is translated in Urdu, Hindi and
// Bengali but left in English in Filipino, so a change of that name touches this row too.
const L10nRow kRows[] = {
    {u"A card payment is already under way. Finish it before charging again.",
     u"کارڈ کی ایک ادائیگی پہلے سے جاری ہے۔ دوبارہ چارج کرنے سے پہلے اسے مکمل کریں۔",
     u"एक कार्ड भुगतान पहले से चल रहा है। दोबारा चार्ज करने से पहले उसे पूरा करें।",
     u"একটি কার্ড পেমেন্ট আগে থেকেই চলছে। আবার চার্জ করার আগে সেটি শেষ করুন।",
     u"May card payment na kasalukuyang isinasagawa. Tapusin muna ito bago mag-charge ulit."},
    {u"Charge {0} on the card terminal, then type the approval code or RRN from its slip.",
     u"کارڈ ٹرمینل پر {0} چارج کریں، پھر اس کی رسید سے منظوری کوڈ یا RRN لکھیں۔",
     u"कार्ड टर्मिनल पर {0} चार्ज करें, फिर उसकी पर्ची से अनुमोदन कोड या RRN लिखें।",
     u"কার্ড টার্মিনালে {0} চার্জ করুন, তারপর তার স্লিপ থেকে অনুমোদন কোড বা RRN লিখুন।",
     u"I-charge ang {0} sa card terminal, saka i-type ang approval code o RRN mula sa slip nito."},
    {u"Check again", u"دوبارہ چیک کریں", u"फिर से जाँचें", u"আবার যাচাই করুন", u"Suriin ulit"},
    {u"Check balance", u"بیلنس چیک کریں", u"बैलेंस जाँचें", u"ব্যালেন্স যাচাই করুন", u"Tingnan ang balanse"},
    {u"Gift card number", u"گفٹ کارڈ نمبر", u"गिफ़्ट कार्ड नंबर", u"গিফট কার্ড নম্বর", u"Numero ng gift card"},
    {u"It failed", u"یہ ناکام ہوا", u"यह विफल रहा", u"এটি ব্যর্থ হয়েছে", u"Hindi ito natuloy"},
    {u"It went through — type its reference", u"یہ کامیاب ہوا — اس کا حوالہ لکھیں", u"यह सफल रहा — इसका संदर्भ लिखें",
     u"এটি সফল হয়েছে — এর রেফারেন্স লিখুন", u"Natuloy ito — i-type ang reference nito"},
    {u"No answer from the terminal", u"ٹرمینل سے کوئی جواب نہیں", u"टर्मिनल से कोई जवाब नहीं", u"টার্মিনাল থেকে কোনো উত্তর নেই",
     u"Walang sagot mula sa terminal"},
    {u"No card payment was added. The transaction stays in «Terminal reconciliation» for the manager.",
     u"کارڈ کی کوئی ادائیگی شامل نہیں کی گئی۔ یہ ٹرانزیکشن مینیجر کے لیے «ٹرمینل مطابقت» میں رہتی ہے۔",
     u"कोई कार्ड भुगतान नहीं जोड़ा गया। यह लेन-देन मैनेजर के लिए «टर्मिनल मिलान» में रहता है।",
     u"কোনো কার্ড পেমেন্ট যোগ করা হয়নি। লেনদেনটি ম্যানেজারের জন্য «টার্মিনাল মিলান»-এ থাকে।",
     u"Walang naidagdag na card payment. Mananatili ang transaksyon sa «Terminal reconciliation» para sa manager."},
    {u"Paid", u"ادائیگی ہو گئی", u"भुगतान हो गया", u"পরিশোধিত", u"Bayad na"},
    {u"Remove the card payment?", u"کارڈ کی ادائیگی ہٹائیں؟", u"कार्ड भुगतान हटाएँ?", u"কার্ড পেমেন্ট সরাবেন?",
     u"Alisin ang card payment?"},
    {u"Scan the card barcode or type its number.", u"کارڈ کا بارکوڈ اسکین کریں یا اس کا نمبر لکھیں۔",
     u"कार्ड का बारकोड स्कैन करें या उसका नंबर लिखें।", u"কার্ডের বারকোড স্ক্যান করুন বা এর নম্বর লিখুন।",
     u"I-scan ang barcode ng card o i-type ang numero nito."},
    {u"Terminal approval code", u"ٹرمینل کا منظوری کوڈ", u"टर्मिनल अनुमोदन कोड", u"টার্মিনাল অনুমোদন কোড",
     u"Approval code ng terminal"},
    {u"The card was charged. Void it on the terminal first (void / refund), then confirm here.",
     u"کارڈ سے رقم کٹ چکی ہے۔ پہلے ٹرمینل پر اسے منسوخ کریں (void / refund)، پھر یہاں تصدیق کریں۔",
     u"कार्ड से राशि कट चुकी है। पहले टर्मिनल पर इसे रद्द करें (void / refund), फिर यहाँ पुष्टि करें।",
     u"কার্ড থেকে টাকা কাটা হয়েছে। আগে টার্মিনালে এটি বাতিল করুন (void / refund), তারপর এখানে নিশ্চিত করুন।",
     u"Na-charge na ang card. I-void muna ito sa terminal (void / refund), saka kumpirmahin dito."},
    {u"The terminal declined — no money taken, no invoice.", u"ٹرمینل نے مسترد کر دیا — کوئی رقم نہیں کٹی، کوئی انوائس نہیں۔",
     u"टर्मिनल ने अस्वीकार किया — कोई राशि नहीं कटी, कोई इनवॉइस नहीं।",
     u"টার্মিনাল প্রত্যাখ্যান করেছে — কোনো টাকা কাটা হয়নি, কোনো ইনভয়েস নেই।",
     u"Tinanggihan ng terminal — walang perang nakuha, walang invoice."},
    {u"Voided on the terminal", u"ٹرمینل پر منسوخ کر دیا", u"टर्मिनल पर रद्द कर दिया", u"টার্মিনালে বাতিল করেছি",
     u"Na-void na sa terminal"},
};

} // namespace

// Gives out the 16 rows by pointer and count without copying them; the pointer stays good for the
// whole run because the array and its literals are static. Only the "Charge {0}" row takes a
// value, and Urdu, Hindi and Bengali name the terminal before the amount, so the marker moves
// within the sentence.
L10nRows cardRows()
{
    // rowsOf binds to the array by reference, which keeps its length in the type: N = 16 here. An
    // emptied table could not go through it, as C++ has no arrays of length zero; a default
    // L10nRows, null with count 0, stands for no rows.
    return rowsOf(kRows);
}

} // namespace pos
