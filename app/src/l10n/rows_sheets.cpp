// The customer, held orders and receipts sheets: English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// Collects the sheet texts for sheetRows(), grouped by sheet and not sorted by key, so a new row
// belongs under the comment for its sheet. In "{0} · {1} items" the Bengali cell joins its
// counting suffix straight to {1}: with 7 and 3 it reads "7 · 3টি আইটেম", and a space put in there
// would split the word. "Rejected" and "Rejected by ZATCA" are different keys for different states
// and can't stand in for each other.
const L10nRow kRows[] = {
    // The customer sheet and its quick add.
    {u"Remove customer", u"گاہک ہٹائیں", u"ग्राहक हटाएँ", u"গ্রাহক সরান", u"Alisin ang customer"},
    {u"Search by name, mobile or code", u"نام، موبائل یا کوڈ سے تلاش کریں", u"नाम, मोबाइल या कोड से खोजें",
     u"নাম, মোবাইল বা কোড দিয়ে খুঁজুন", u"Maghanap ayon sa pangalan, mobile o code"},
    {u"Blocked", u"معطل", u"रोका गया", u"স্থগিত", u"Naka-block"},
    {u"No customer matches", u"کوئی گاہک نہیں ملا", u"कोई ग्राहक नहीं मिला", u"কোনো গ্রাহক মেলেনি",
     u"Walang tugmang customer"},
    {u"The customer list on this device is empty.", u"اس ڈیوائس پر گاہکوں کی فہرست خالی ہے۔",
     u"इस डिवाइस पर ग्राहकों की सूची खाली है।", u"এই ডিভাইসে গ্রাহকের তালিকা খালি।",
     u"Walang laman ang listahan ng customer sa device na ito."},
    {u"Quick add customer", u"فوری گاہک شامل کریں", u"जल्दी ग्राहक जोड़ें", u"দ্রুত গ্রাহক যোগ করুন",
     u"Mabilis na magdagdag ng customer"},
    {u"Adding a customer needs a connection.", u"نیا گاہک شامل کرنے کے لیے کنکشن چاہیے۔",
     u"नया ग्राहक जोड़ने के लिए कनेक्शन चाहिए।", u"নতুন গ্রাহক যোগ করতে সংযোগ লাগবে।",
     u"Kailangan ng koneksyon para magdagdag ng customer."},
    {u"Adding customers needs the customers permission.", u"گاہک شامل کرنے کے لیے گاہکوں کی اجازت چاہیے۔",
     u"ग्राहक जोड़ने के लिए ग्राहकों की अनुमति चाहिए।", u"গ্রাহক যোগ করতে গ্রাহক অনুমতি লাগবে।",
     u"Kailangan ang pahintulot sa mga customer para magdagdag ng customer."},
    {u"Customer name", u"گاہک کا نام", u"ग्राहक का नाम", u"গ্রাহকের নাম", u"Pangalan ng customer"},
    {u"Mobile (optional)", u"موبائل (اختیاری)", u"मोबाइल (वैकल्पिक)", u"মোবাইল (ঐচ্ছিক)", u"Mobile (opsyonal)"},
    {u"Save and select", u"محفوظ کریں اور منتخب کریں", u"सहेजें और चुनें", u"সংরক্ষণ করে বেছে নিন",
     u"I-save at piliin"},
    // The held orders sheet.
    {u"Held order", u"روکا گیا آرڈر", u"होल्ड किया गया ऑर्डर", u"স্থগিত অর্ডার", u"Naka-hold na order"},
    {u"{0} · {1} items", u"{0} · {1} اشیاء", u"{0} · {1} आइटम", u"{0} · {1}টি আইটেম", u"{0} · {1} item"},
    {u"No held orders", u"کوئی روکا گیا آرڈر نہیں", u"कोई होल्ड ऑर्डर नहीं", u"কোনো স্থগিত অর্ডার নেই",
     u"Walang naka-hold na order"},
    {u"Hold the current order to serve another customer, then recall it here.",
     u"دوسرے گاہک کو سروس دینے کے لیے موجودہ آرڈر روکیں، پھر اسے یہاں سے واپس لائیں۔",
     u"दूसरे ग्राहक को सेवा देने के लिए मौजूदा ऑर्डर होल्ड करें, फिर उसे यहाँ से वापस लाएँ।",
     u"অন্য গ্রাহককে সেবা দিতে বর্তমান অর্ডার স্থগিত রাখুন, পরে এখান থেকে ফিরিয়ে আনুন।",
     u"I-hold ang kasalukuyang order para mapagsilbihan ang ibang customer, saka ito ibalik dito."},
    // The receipts sheet.
    {u"Rejected", u"مسترد", u"अस्वीकृत", u"প্রত্যাখ্যাত", u"Tinanggihan"},
    {u"Waiting to sync", u"سنک کا انتظار", u"सिंक की प्रतीक्षा", u"সিঙ্কের অপেক্ষায়", u"Naghihintay ng sync"},
    {u"Reported to ZATCA", u"ZATCA کو رپورٹ ہو گئی", u"ZATCA को रिपोर्ट की गई", u"ZATCA-তে রিপোর্ট করা হয়েছে",
     u"Naiulat sa ZATCA"},
    {u"Accepted with warnings", u"انتباہات کے ساتھ قبول", u"चेतावनियों के साथ स्वीकृत", u"সতর্কতাসহ গৃহীত",
     u"Tinanggap nang may babala"},
    {u"Rejected by ZATCA", u"ZATCA نے مسترد کر دی", u"ZATCA ने अस्वीकार की", u"ZATCA প্রত্যাখ্যান করেছে",
     u"Tinanggihan ng ZATCA"},
    {u"On the server", u"سرور پر موجود", u"सर्वर पर पहुँची", u"সার্ভারে পৌঁছেছে", u"Nasa server na"},
    {u"No receipts on this device yet", u"اس ڈیوائس پر ابھی کوئی رسید نہیں", u"इस डिवाइस पर अभी कोई रसीद नहीं",
     u"এই ডিভাইসে এখনও কোনো রসিদ নেই", u"Wala pang resibo sa device na ito"},
};

} // namespace

// Hands out the three groups as one table. The group comments leave no mark in the data, so a
// reader of the result can't tell which sheet a row came from and has to go by the key.
L10nRows sheetRows()
{
    // Passing the array itself keeps its length in the type, which a plain pointer to the first
    // row would lose. "Remove customer" is also a key in saleLayoutRows(), and "Rejected",
    // "Waiting to sync" and "On the server" are keys in settingsRows(), so a change to one of
    // these here leaves the other table as it was.
    return rowsOf(kRows);
}

} // namespace pos
