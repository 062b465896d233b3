// The drawer dialog and the prepaid (gift card and wallet top-up) dialog: English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// Supplies the wording for cash drawer movements and for selling gift cards or topping up wallets,
// and cashRows makes it reachable. Rows are grouped by dialog and not sorted by key, so a reader
// that needs key order has to sort them. Several messages promise what a retry does: the card
// payment, amount and recipient are kept, and the same sale is sent again. Such texts have to
// change together with the dialog's behaviour. Filipino repeats the English for "Cash in" and
// "Cash out"; the field is filled in all the same, as a pointer left out would be null.
const L10nRow kRows[] = {
    // Drawer dialog.
    {u"Drop to safe", u"سیف میں جمع", u"तिजोरी में जमा", u"সেফে জমা", u"Ihulog sa safe"},
    {u"Cash in", u"نقد جمع", u"नकद जमा", u"নগদ জমা", u"Cash in"},
    {u"Cash out", u"نقد نکالیں", u"नकद निकासी", u"নগদ উত্তোলন", u"Cash out"},
    {u"Pay-out", u"دراز سے ادائیگی", u"दराज़ से भुगतान", u"ড্রয়ার থেকে পরিশোধ", u"Bayad mula sa drawer"},
    {u"No sale", u"بغیر فروخت", u"बिना बिक्री", u"বিক্রি ছাড়া", u"Walang benta"},
    {u"Opens the drawer and records it in the audit log, with no entry.",
     u"دراز کھولتا ہے اور اسے آڈٹ لاگ میں درج کرتا ہے، بغیر کسی اندراج کے۔",
     u"दराज़ खोलता है और इसे ऑडिट लॉग में दर्ज करता है, बिना किसी प्रविष्टि के।",
     u"ড্রয়ার খোলে এবং অডিট লগে লিখে রাখে, কোনো এন্ট্রি ছাড়া।",
     u"Binubuksan ang drawer at itinatala ito sa audit log, nang walang entry."},
    {u"Expense account", u"اخراجات کا کھاتہ", u"व्यय खाता", u"খরচের হিসাব", u"Account ng gastos"},
    {u"Accounts load from the server — connect once.", u"کھاتے سرور سے آتے ہیں — ایک بار انٹرنیٹ سے جڑیں۔",
     u"खाते सर्वर से आते हैं — एक बार इंटरनेट से जुड़ें।", u"হিসাবগুলো সার্ভার থেকে আসে — একবার ইন্টারনেটে যুক্ত হন।",
     u"Galing sa server ang mga account — kumonekta nang isang beses."},
    {u"Reason (required)", u"وجہ (لازمی)", u"कारण (ज़रूरी)", u"কারণ (আবশ্যক)", u"Dahilan (kailangan)"},
    {u"Note", u"نوٹ", u"नोट", u"নোট", u"Tala"},
    {u"Taking cash out of the drawer needs supervisor approval.", u"دراز سے نقد نکالنے کے لیے سپروائزر کی منظوری چاہیے۔",
     u"दराज़ से नकद निकालने के लिए सुपरवाइज़र की मंज़ूरी चाहिए।", u"ড্রয়ার থেকে নগদ নিতে সুপারভাইজারের অনুমোদন লাগে।",
     u"Kailangan ng pag-apruba ng supervisor para maglabas ng cash sa drawer."},
    {u"Recorded.", u"درج ہو گیا۔", u"दर्ज हो गया।", u"লিপিবদ্ধ হয়েছে।", u"Naitala na."},
    // Prepaid dialog.
    {u"Top up customer wallet", u"گاہک کا والیٹ ری چارج کریں", u"ग्राहक का वॉलेट रिचार्ज करें", u"গ্রাহকের ওয়ালেট রিচার্জ করুন",
     u"Mag-top up ng wallet ng customer"},
    {u"Recipient name (optional)", u"وصول کنندہ کا نام (اختیاری)", u"प्राप्तकर्ता का नाम (वैकल्पिक)", u"প্রাপকের নাম (ঐচ্ছিক)",
     u"Pangalan ng tatanggap (opsyonal)"},
    {u"A receipt without VAT — the tax invoice is issued when the balance is spent.",
     u"بغیر VAT کی رسید — ٹیکس انوائس بیلنس خرچ ہونے پر جاری ہوتی ہے۔",
     u"बिना VAT की रसीद — टैक्स इनवॉइस बैलेंस खर्च होने पर जारी होती है।",
     u"VAT ছাড়া রসিদ — ব্যালেন্স খরচ হলে ট্যাক্স ইনভয়েস দেওয়া হয়।",
     u"Resibo na walang VAT — ilalabas ang tax invoice kapag ginastos ang balanse."},
    {u"Sell card", u"کارڈ فروخت کریں", u"कार्ड बेचें", u"কার্ড বিক্রি করুন", u"Ibenta ang card"},
    {u"Top up", u"ری چارج کریں", u"रिचार्ज करें", u"রিচার্জ করুন", u"Mag-top up"},
    {u"Card value", u"کارڈ کی قیمت", u"कार्ड का मूल्य", u"কার্ডের মূল্য", u"Halaga ng card"},
    {u"Top-up amount", u"ری چارج کی رقم", u"रिचार्ज राशि", u"রিচার্জের পরিমাণ", u"Halaga ng top-up"},
    {u"Enter the amount.", u"رقم لکھیں۔", u"राशि लिखें।", u"পরিমাণ লিখুন।", u"Ilagay ang halaga."},
    {u"Choose the customer whose wallet you top up.", u"وہ گاہک منتخب کریں جس کا والیٹ آپ ری چارج کر رہے ہیں۔",
     u"वह ग्राहक चुनें जिसका वॉलेट आप रिचार्ज कर रहे हैं।", u"যে গ্রাহকের ওয়ালেট রিচার্জ করছেন তাকে বেছে নিন।",
     u"Piliin ang customer na ang wallet ay ito-top up mo."},
    {u"The card was charged {0} — finish with that amount or void it on the terminal.",
     u"کارڈ سے {0} وصول ہو چکے — اسی رقم سے مکمل کریں یا ٹرمینل پر منسوخ کریں۔",
     u"कार्ड से {0} लिए जा चुके हैं — उसी राशि से पूरा करें या टर्मिनल पर रद्द करें।",
     u"কার্ডে {0} চার্জ হয়েছে — ওই পরিমাণেই শেষ করুন বা টার্মিনালে বাতিল করুন।",
     u"Na-charge na ang card ng {0} — tapusin sa halagang iyon o i-void ito sa terminal."},
    {u"The card payment is kept — retry without charging again.",
     u"کارڈ کی ادائیگی محفوظ ہے — دوبارہ چارج کیے بغیر پھر کوشش کریں۔",
     u"कार्ड भुगतान सुरक्षित है — दोबारा चार्ज किए बिना फिर कोशिश करें।",
     u"কার্ড পেমেন্ট রাখা আছে — আবার চার্জ না করে পুনরায় চেষ্টা করুন।",
     u"Nakatabi ang bayad sa card — subukan ulit nang hindi muling nagcha-charge."},
    {u"The amount and recipient are kept — a retry sends the same sale.",
     u"رقم اور وصول کنندہ محفوظ ہیں — دوبارہ کوشش وہی فروخت بھیجتی ہے۔",
     u"राशि और प्राप्तकर्ता सुरक्षित हैं — दोबारा कोशिश वही बिक्री भेजती है।",
     u"পরিমাণ ও প্রাপক রাখা আছে — আবার চেষ্টা করলে একই বিক্রি পাঠানো হয়।",
     u"Nakatabi ang halaga at tatanggap — ang muling pagsubok ay magpapadala ng parehong benta."},
    {u"The card payment is still kept. Void it on the terminal before leaving, or complete the sale.",
     u"کارڈ کی ادائیگی ابھی محفوظ ہے۔ جانے سے پہلے اسے ٹرمینل پر منسوخ کریں، یا فروخت مکمل کریں۔",
     u"कार्ड भुगतान अभी भी सुरक्षित है। जाने से पहले इसे टर्मिनल पर रद्द करें, या बिक्री पूरी करें।",
     u"কার্ড পেমেন্ট এখনও রাখা আছে। বের হওয়ার আগে টার্মিনালে বাতিল করুন, অথবা বিক্রি শেষ করুন।",
     u"Nakatabi pa rin ang bayad sa card. I-void ito sa terminal bago umalis, o tapusin ang benta."},
    // Prepaid done view.
    {u"Completed", u"مکمل", u"पूरा हुआ", u"সম্পন্ন", u"Tapos na"},
    {u"Balance now {0}", u"اب بیلنس {0}", u"अब बैलेंस {0}", u"এখন ব্যালেন্স {0}", u"Balanse ngayon {0}"},
    {u"This card was already recorded and its code is shown only once. If it did not print, block the card in the "
     u"dashboard and issue a replacement.",
     u"یہ کارڈ پہلے درج ہو چکا ہے اور اس کا کوڈ صرف ایک بار دکھایا جاتا ہے۔ اگر پرنٹ نہیں ہوا تو ڈیش بورڈ سے کارڈ بند کریں اور "
     u"متبادل جاری کریں۔",
     u"यह कार्ड पहले ही दर्ज हो चुका है और इसका कोड सिर्फ़ एक बार दिखता है। अगर प्रिंट नहीं हुआ, तो डैशबोर्ड में कार्ड ब्लॉक करें "
     u"और नया जारी करें।",
     u"এই কার্ডটি আগেই লিপিবদ্ধ হয়েছে এবং এর কোড শুধু একবার দেখানো হয়। প্রিন্ট না হলে ড্যাশবোর্ডে কার্ডটি বন্ধ করে নতুন একটি দিন।",
     u"Naitala na ang card na ito at isang beses lang ipinapakita ang code nito. Kung hindi ito na-print, i-block ang card sa "
     u"dashboard at maglabas ng kapalit."},
};

} // namespace

// Returns a view that stays valid for the whole run and owns nothing. The last row of the table
// has texts split over two source lines, which the compiler joins with nothing in between, so the
// space ending the first piece is needed: without it the key would read "thedashboard" and be a
// different key. A comma between the pieces would give the row too many initialisers, which does
// not compile. "Completed" has the same translations here as in the bookings table; change both
// together, or the word shown depends on which row is used.
L10nRows cashRows()
{
    // N is 28: 12 drawer rows, 13 prepaid rows and 3 for the done view. The group comments inside
    // the array add no element, so the caller sees one run from rows[0], "Drop to safe", to
    // rows[27], the notice about a card already recorded. Nothing in a row says which dialog it
    // belongs to, so a text that two dialogs share, such as a plain "Note", can have only one
    // translation per language. Where the meaning differs, the English key has to differ as well,
    // as with "Top up" and "Top-up amount".
    return rowsOf(kRows);
}

} // namespace pos
