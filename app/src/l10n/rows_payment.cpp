// The payment dialog, its done view and the card charge flow: English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// Gives the payment dialog, its closing view and the card charge their texts, among them the
// warnings that keep a cashier from leaving with a card payment still listed or from charging
// twice while the terminal has not answered. These are words only: the conditions that call for a
// warning are not tested here. paymentRows passes the table to rowsOf and returns what it gets.
const L10nRow kRows[] = {
    {u"A card payment is still in the list. Void it on the terminal before leaving, or complete the sale.",
     u"کارڈ کی ادائیگی ابھی فہرست میں ہے۔ جانے سے پہلے اسے ٹرمینل پر منسوخ کریں، یا فروخت مکمل کریں۔",
     u"कार्ड भुगतान अभी सूची में है। जाने से पहले इसे टर्मिनल पर रद्द करें, या बिक्री पूरी करें।",
     u"কার্ড পেমেন্ট এখনও তালিকায় আছে। বের হওয়ার আগে টার্মিনালে এটি বাতিল করুন, অথবা বিক্রি সম্পন্ন করুন।",
     u"May bayad sa card pa sa listahan. I-void ito sa terminal bago umalis, o tapusin ang benta."},
    {u"A card charge is waiting for the terminal. Wait for its result before charging again.",
     u"کارڈ کی ایک ادائیگی ٹرمینل کے جواب کی منتظر ہے۔ دوبارہ چارج کرنے سے پہلے اس کا نتیجہ آنے دیں۔",
     u"एक कार्ड भुगतान टर्मिनल के जवाब की प्रतीक्षा में है। दोबारा चार्ज करने से पहले उसका नतीजा आने दें।",
     u"একটি কার্ড পেমেন্ট টার্মিনালের উত্তরের অপেক্ষায় আছে। আবার চার্জ করার আগে তার ফলাফলের অপেক্ষা করুন।",
     u"May card charge na naghihintay ng sagot ng terminal. Hintayin ang resulta bago mag-charge ulit."},
    {u"A credit sale needs a customer.", u"ادھار فروخت کے لیے گاہک منتخب کرنا ضروری ہے۔",
     u"उधार बिक्री के लिए ग्राहक चुनना ज़रूरी है।", u"বাকিতে বিক্রির জন্য গ্রাহক বেছে নিতে হবে।",
     u"Kailangan ng customer ang bentang pautang."},
    {u"Add", u"شامل کریں", u"जोड़ें", u"যোগ করুন", u"Idagdag"},
    {u"Amount", u"رقم", u"राशि", u"পরিমাণ", u"Halaga"},
    {u"Amount due", u"واجب الادا رقم", u"देय राशि", u"প্রদেয় পরিমাণ", u"Babayaran"},
    {u"Back", u"واپس", u"वापस", u"ফিরে যান", u"Bumalik"},
    {u"Change", u"بقایا", u"बाकी पैसे", u"ফেরত", u"Sukli"},
    {u"Change due", u"واپس کی جانے والی رقم", u"लौटाने की राशि", u"ফেরতের পরিমাণ", u"Sukling ibibigay"},
    {u"Choose customer", u"گاہک منتخب کریں", u"ग्राहक चुनें", u"গ্রাহক বাছুন", u"Pumili ng customer"},
    {u"Choose the customer first.", u"پہلے گاہک منتخب کریں۔", u"पहले ग्राहक चुनें।", u"আগে গ্রাহক বাছুন।",
     u"Pumili muna ng customer."},
    {u"Complete sale", u"فروخت مکمل کریں", u"बिक्री पूरी करें", u"বিক্রি সম্পন্ন করুন", u"Tapusin ang benta"},
    {u"Gift receipt", u"تحفے کی رسید", u"उपहार रसीद", u"উপহার রসিদ", u"Gift receipt"},
    {u"Including VAT ", u"ویلیو ایڈڈ ٹیکس سمیت ", u"वैट सहित ", u"ভ্যাট সহ ", u"Kasama ang VAT "},
    {u"Including a tip of ", u"جس میں ٹپ شامل ہے ", u"जिसमें टिप शामिल है ", u"যার মধ্যে টিপ ", u"Kasama ang tip na "},
    {u"Issued offline — it syncs automatically when the connection returns.",
     u"انٹرنیٹ کے بغیر جاری ہوئی — کنکشن بحال ہونے پر خود بخود سرور کو بھیج دی جائے گی۔",
     u"बिना इंटरनेट के जारी हुई — कनेक्शन लौटने पर अपने आप सर्वर पर भेजी जाएगी।",
     u"ইন্টারনেট ছাড়া জারি হয়েছে — সংযোগ ফিরলে নিজে থেকেই সার্ভারে পাঠানো হবে।",
     u"Inisyu nang offline — kusa itong magsi-sync pagbalik ng koneksyon."},
    {u"Needs a connection", u"کنکشن درکار ہے", u"कनेक्शन ज़रूरी है", u"সংযোগ দরকার", u"Kailangan ng koneksyon"},
    {u"New sale", u"نئی فروخت", u"नई बिक्री", u"নতুন বিক্রি", u"Bagong benta"},
    {u"No permission", u"اجازت نہیں", u"अनुमति नहीं", u"অনুমতি নেই", u"Walang pahintulot"},
    {u"Not enough balance.", u"بیلنس کافی نہیں۔", u"बैलेंस पर्याप्त नहीं है।", u"পর্যাপ্ত ব্যালেন্স নেই।",
     u"Kulang ang balanse."},
    {u"Payment", u"ادائیگی", u"भुगतान", u"পেমেন্ট", u"Bayad"},
    {u"Paying from the wallet or with points needs the customer.",
     u"والٹ یا پوائنٹس سے ادائیگی کے لیے گاہک منتخب کرنا ضروری ہے۔",
     u"वॉलेट या पॉइंट्स से भुगतान के लिए ग्राहक चुनना ज़रूरी है।",
     u"ওয়ালেট বা পয়েন্ট দিয়ে পেমেন্টের জন্য গ্রাহক বেছে নিতে হবে।",
     u"Kailangan ang customer para magbayad mula sa wallet o gamit ang points."},
    {u"Print receipt", u"رسید پرنٹ کریں", u"रसीद प्रिंट करें", u"রসিদ প্রিন্ট করুন", u"I-print ang resibo"},
    {u"Received", u"وصول شدہ", u"प्राप्त", u"প্রাপ্ত", u"Natanggap"},
    {u"Remaining", u"باقی", u"शेष", u"বাকি", u"Natitira"},
    {u"Remove", u"ہٹائیں", u"हटाएँ", u"সরান", u"Alisin"},
    {u"Sale complete", u"فروخت مکمل", u"बिक्री पूरी", u"বিক্রি সম্পন্ন", u"Tapos ang benta"},
    {u"{0} · balance {1}", u"{0} · بیلنس {1}", u"{0} · बैलेंस {1}", u"{0} · ব্যালেন্স {1}", u"{0} · balanse {1}"},
    {u"{0}: {1} points = {2}", u"{0}: {1} پوائنٹس = {2}", u"{0}: {1} पॉइंट = {2}", u"{0}: {1} পয়েন্ট = {2}",
     u"{0}: {1} puntos = {2}"},
};

} // namespace

// Where a text has several marks, the numbers fix which value goes where: "{0}: {1} points = {2}"
// with Points, 200 and 10.00 gives "Points: 200 points = 10.00". A translation may move the marks
// around but must not renumber them.
L10nRows paymentRows()
{
    // "Amount" stands in the table of prompts too, and "Back" in the refund table, each with the
    // same translations as here, so a correction to one of them belongs in both files.
    return rowsOf(kRows);
}

} // namespace pos
