// The sync and e-invoicing card, the settings card and the language and
// appearance page: English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// Feeds the settings texts to settingsRows(), from one-word labels to long explanations. Long
// cells are split into neighbouring literals that the compiler joins with nothing between them, so
// the space before the closing quote matters: "encrypted on " and "this device only." need it to
// stay apart. A comma ends a cell. Leaving one out would join two languages into one cell and move
// the rest of the row a column to the left. The order is close to alphabetical but "Online" stands
// before "Offline", so a binary search by key can't rely on it.
const L10nRow kRows[] = {
    {u"App version", u"ایپ ورژن", u"ऐप संस्करण", u"অ্যাপ সংস্করণ", u"Bersyon ng app"},
    {u"Appearance", u"ظاہری شکل", u"रूप-रंग", u"চেহারা", u"Itsura"},
    {u"Arabic-Indic ١٢٣", u"عربی-ہندی ١٢٣", u"अरबी-भारतीय ١٢٣", u"আরবি-ভারতীয় ١٢٣", u"Arabic-Indic ١٢٣"},
    {u"Auto", u"خودکار", u"स्वचालित", u"স্বয়ংক্রিয়", u"Awtomatiko"},
    {u"Back", u"واپس", u"वापस", u"ফিরে যান", u"Bumalik"},
    {u"Batches", u"بیچ", u"बैच", u"ব্যাচ", u"Mga batch"},
    {u"Cancel", u"منسوخ کریں", u"रद्द करें", u"বাতিল", u"Kanselahin"},
    {u"Catalog update", u"کیٹلاگ کی تازہ کاری", u"कैटलॉग अपडेट", u"ক্যাটালগ হালনাগাদ", u"Update ng catalog"},
    {u"Classic", u"کلاسیکی", u"क्लासिक", u"ক্লাসিক", u"Klasiko"},
    {u"Clock offset", u"گھڑی کا فرق", u"घड़ी का अंतर", u"ঘড়ির পার্থক্য", u"Agwat ng orasan"},
    {u"Connection", u"کنکشن", u"कनेक्शन", u"সংযোগ", u"Koneksyon"},
    {u"Contrast", u"کنٹراسٹ", u"कंट्रास्ट", u"কনট্রাস্ট", u"Contrast"},
    {u"Customers", u"گاہک", u"ग्राहक", u"গ্রাহক", u"Mga customer"},
    {u"Dark", u"گہرا", u"गहरा", u"গাঢ়", u"Madilim"},
    {u"Developer", u"ڈیولپر", u"डेवलपर", u"ডেভেলপার", u"Developer"},
    {u"Device", u"آلہ", u"डिवाइस", u"ডিভাইস", u"Device"},
    {u"Digits", u"ہندسے", u"अंक", u"অঙ্ক", u"Mga digit"},
    {u"Environment", u"ماحول", u"परिवेश", u"পরিবেশ", u"Environment"},
    {u"Everything is on the server", u"سب کچھ سرور پر پہنچ گیا", u"सब कुछ सर्वर पर पहुँच गया",
     u"সবকিছু সার্ভারে পৌঁছে গেছে", u"Nasa server na ang lahat"},
    {u"First translation — review pending", u"ابتدائی ترجمہ — جائزہ باقی ہے", u"प्रारंभिक अनुवाद — समीक्षा बाकी",
     u"প্রাথমিক অনুবাদ — পর্যালোচনা বাকি", u"Unang salin — hinihintay ang pagsusuri"},
    {u"Fix rejected", u"مسترد شدہ درست کریں", u"अस्वीकृत ठीक करें", u"প্রত্যাখ্যাতগুলো ঠিক করুন",
     u"Ayusin ang mga tinanggihan"},
    {u"Generate an OTP in the Fatoora portal and type it here. The device key is generated and stays encrypted on "
     u"this device only.",
     u"Fatoora پورٹل سے OTP بنائیں اور یہاں لکھیں۔ آلے کی کلید بنتی ہے اور صرف اسی آلے پر خفیہ رہتی ہے۔",
     u"Fatoora पोर्टल में OTP बनाएँ और यहाँ लिखें। डिवाइस की कुंजी बनती है और केवल इसी डिवाइस पर एन्क्रिप्टेड रहती है।",
     u"Fatoora পোর্টালে একটি OTP তৈরি করে এখানে লিখুন। ডিভাইসের কী তৈরি হয় এবং শুধু এই ডিভাইসেই এনক্রিপ্ট করা থাকে।",
     u"Gumawa ng OTP sa Fatoora portal at i-type ito dito. Gagawin ang key ng device at mananatili itong naka-encrypt "
     u"sa device na ito lamang."},
    {u"Held up", u"رکا ہوا", u"रुका हुआ", u"আটকে আছে", u"Naantala"},
    {u"High contrast", u"زیادہ کنٹراسٹ", u"उच्च कंट्रास्ट", u"উচ্চ কনট্রাস্ট", u"Mataas na contrast"},
    {u"Interface language", u"انٹرفیس کی زبان", u"इंटरफ़ेस की भाषा", u"ইন্টারফেসের ভাষা", u"Wika ng interface"},
    {u"Language", u"زبان", u"भाषा", u"ভাষা", u"Wika"},
    {u"Language & appearance", u"زبان اور ظاہری شکل", u"भाषा और रूप-रंग", u"ভাষা ও চেহারা", u"Wika at itsura"},
    {u"Last sync", u"آخری ہم آہنگی", u"अंतिम सिंक", u"শেষ সিঙ্ক", u"Huling sync"},
    {u"Latin 123", u"لاطینی 123", u"लैटिन 123", u"ল্যাটিন 123", u"Latin 123"},
    {u"Light", u"ہلکا", u"हल्का", u"হালকা", u"Maliwanag"},
    {u"Local device data is removed and a new pairing code is needed.",
     u"آلے کا مقامی ڈیٹا حذف ہو جاتا ہے اور نیا جوڑنے کا کوڈ درکار ہوگا۔",
     u"डिवाइस का स्थानीय डेटा हट जाता है और नया जोड़ने का कोड चाहिए होगा।",
     u"ডিভাইসের স্থানীয় ডেটা মুছে যায় এবং নতুন পেয়ারিং কোড লাগবে।",
     u"Matatanggal ang lokal na data ng device at kakailanganin ng bagong pairing code."},
    {u"Needs renewal", u"تجدید درکار", u"नवीनीकरण ज़रूरी", u"নবায়ন প্রয়োজন", u"Kailangang i-renew"},
    {u"Not onboarded", u"منسلک نہیں", u"जुड़ा नहीं", u"যুক্ত নয়", u"Hindi naka-onboard"},
    {u"On the server", u"سرور پر پہنچ گئی", u"सर्वर पर पहुँची", u"সার্ভারে পৌঁছেছে", u"Nasa server na"},
    {u"Onboard", u"منسلک کریں", u"जोड़ें", u"যুক্ত করুন", u"I-onboard"},
    {u"Onboard with ZATCA", u"ZATCA سے منسلک کریں", u"ZATCA से जोड़ें", u"ZATCA-র সাথে যুক্ত করুন",
     u"I-onboard sa ZATCA"},
    {u"Onboarded", u"منسلک", u"जुड़ी हुई", u"যুক্ত", u"Naka-onboard"},
    {u"Online", u"آن لائن", u"ऑनलाइन", u"অনলাইন", u"Online"},
    {u"Offline", u"آف لائن", u"ऑफ़लाइन", u"অফলাইন", u"Offline"},
    {u"Photos", u"تصاویر", u"तस्वीरें", u"ছবি", u"Mga larawan"},
    {u"Price lists", u"قیمتوں کی فہرستیں", u"मूल्य सूचियाँ", u"মূল্য তালিকা", u"Mga listahan ng presyo"},
    {u"Prices are refreshed and the same receipt is sent again with its number. If it is refused again, fix the "
     u"cause in the dashboard.",
     u"قیمتیں تازہ ہوتی ہیں پھر وہی رسید اپنے نمبر کے ساتھ دوبارہ بھیجی جاتی ہے۔ اگر پھر مسترد ہو تو وجہ ڈیش بورڈ میں "
     u"درست کریں۔",
     u"कीमतें ताज़ा होती हैं, फिर वही रसीद अपने नंबर के साथ दोबारा भेजी जाती है। फिर से अस्वीकार हो तो कारण डैशबोर्ड "
     u"में ठीक करें।",
     u"দাম হালনাগাদ হয়, তারপর একই রসিদ তার নম্বরসহ আবার পাঠানো হয়। আবার প্রত্যাখ্যাত হলে কারণটি ড্যাশবোর্ডে ঠিক "
     u"করুন।",
     u"Ina-update ang mga presyo at ipinapadala muli ang parehong resibo na may numero nito. Kung tanggihan ulit, "
     u"ayusin ang dahilan sa dashboard."},
    {u"Production", u"پروڈکشن", u"प्रोडक्शन", u"প্রোডাকশন", u"Production"},
    {u"Products", u"مصنوعات", u"उत्पाद", u"পণ্য", u"Mga produkto"},
    {u"Promotions", u"پروموشنز", u"प्रचार", u"প্রচার", u"Mga promo"},
    {u"Reasons", u"وجوہات", u"कारण", u"কারণ", u"Mga dahilan"},
    {u"Refresh products", u"مصنوعات تازہ کریں", u"उत्पाद ताज़ा करें", u"পণ্য হালনাগাদ করুন", u"I-refresh ang mga produkto"},
    {u"Rejected", u"مسترد", u"अस्वीकृत", u"প্রত্যাখ্যাত", u"Tinanggihan"},
    {u"Rows from the server left out as unreadable: {0}", u"سرور کی ناقابلِ مطالعہ قطاریں چھوڑ دی گئیں: {0}",
     u"सर्वर की न पढ़ी जा सकने वाली पंक्तियाँ छोड़ी गईं: {0}", u"সার্ভারের অপাঠযোগ্য সারি বাদ দেওয়া হয়েছে: {0}",
     u"Mga hilera mula sa server na hindi mabasa at iniwan: {0}"},
    {u"Rows left out", u"قطاریں چھوڑی گئیں", u"पंक्तियाँ छोड़ी गईं", u"সারি বাদ পড়েছে", u"May mga hilerang iniwan"},
    {u"Sale screen", u"فروخت کی اسکرین", u"बिक्री स्क्रीन", u"বিক্রির স্ক্রিন", u"Screen ng benta"},
    {u"Server: {0}", u"سرور: {0}", u"सर्वर: {0}", u"সার্ভার: {0}", u"Server: {0}"},
    {u"Settings", u"ترتیبات", u"सेटिंग्स", u"সেটিংস", u"Mga setting"},
    {u"Signed & synced", u"دستخط شدہ اور پہنچ گئی", u"हस्ताक्षरित और पहुँची", u"স্বাক্ষরিত ও পৌঁছেছে",
     u"Napirmahan at na-sync"},
    {u"Simulation", u"سمولیشن", u"सिमुलेशन", u"সিমুলেশন", u"Simulation"},
    {u"Sync & ZATCA", u"ہم آہنگی اور ZATCA", u"सिंक और ZATCA", u"সিঙ্ক ও ZATCA", u"Sync at ZATCA"},
    {u"Sync now", u"ابھی ہم آہنگ کریں", u"अभी सिंक करें", u"এখনই সিঙ্ক করুন", u"I-sync ngayon"},
    {u"Sync progress", u"ہم آہنگی کی پیش رفت", u"सिंक की प्रगति", u"সিঙ্কের অগ্রগতি", u"Progreso ng sync"},
    {u"Syncing… {0} / {1}", u"ہم آہنگی جاری… {0} / {1}", u"सिंक हो रहा है… {0} / {1}", u"সিঙ্ক হচ্ছে… {0} / {1}",
     u"Nagsi-sync… {0} / {1}"},
    {u"The unit is not onboarded with ZATCA — invoices are signed on the server after sync.",
     u"یونٹ ZATCA سے منسلک نہیں — رسیدوں پر دستخط ہم آہنگی کے بعد سرور پر ہوتے ہیں۔",
     u"यूनिट ZATCA से जुड़ी नहीं है — चालानों पर हस्ताक्षर सिंक के बाद सर्वर पर होते हैं।",
     u"ইউনিটটি ZATCA-র সাথে যুক্ত নয় — সিঙ্কের পরে সার্ভারে চালান স্বাক্ষরিত হয়।",
     u"Hindi naka-onboard sa ZATCA ang unit — pinipirmahan ang mga invoice sa server pagkatapos ng sync."},
    {u"Theme", u"تھیم", u"थीम", u"থিম", u"Tema"},
    {u"Units", u"اکائیاں", u"इकाइयाँ", u"একক", u"Mga unit"},
    {u"Unpair", u"جوڑ ختم کریں", u"जोड़ हटाएँ", u"পেয়ারিং বাতিল করুন", u"I-unpair"},
    {u"Unpair device", u"آلے کا جوڑ ختم کریں", u"डिवाइस का जोड़ हटाएँ", u"ডিভাইসের পেয়ারিং বাতিল করুন",
     u"I-unpair ang device"},
    {u"Unpair this device?", u"اس آلے کا جوڑ ختم کریں؟", u"इस डिवाइस का जोड़ हटाएँ?", u"এই ডিভাইসের পেয়ারিং বাতিল করবেন?",
     u"I-unpair ang device na ito?"},
    {u"Variants", u"اقسام", u"वेरिएंट", u"ভ্যারিয়েন্ট", u"Mga variant"},
    {u"Waiting to sync", u"ہم آہنگی کا انتظار", u"सिंक की प्रतीक्षा", u"সিঙ্কের অপেক্ষায়", u"Naghihintay ng sync"},
    {u"ZATCA unit", u"ZATCA یونٹ", u"ZATCA यूनिट", u"ZATCA ইউনিট", u"Unit sa ZATCA"},
    {u"s", u"سیکنڈ", u"से.", u"সে.", u"s"},
    {u"{0} waiting for the connection", u"{0} کنکشن کے انتظار میں", u"{0} कनेक्शन की प्रतीक्षा में",
     u"{0} সংযোগের অপেক্ষায়", u"{0} naghihintay ng koneksyon"},
    {u"{0}: held up at a page from the server that cannot be read", u"{0}: سرور کے ایک ناقابلِ مطالعہ صفحے پر رکا ہوا",
     u"{0}: सर्वर के एक न पढ़े जा सकने वाले पृष्ठ पर रुका हुआ", u"{0}: সার্ভারের একটি অপাঠযোগ্য পৃষ্ঠায় আটকে আছে",
     u"{0}: naantala sa isang pahina mula sa server na hindi mabasa"},
};

} // namespace

// Returns entries in which some parts stay the same in every language. ZATCA, Fatoora and OTP keep
// their Latin letters, and the digit choices keep their samples: "Arabic-Indic ١٢٣" and "Latin
// 123" show the same three numerals in both scripts, so translating the digits would spoil the
// example. The key "s" is the short form for seconds, as its Urdu cell spells out. "Syncing… {0} /
// {1}" needs both slots in this order: with 40 and 200 it reads "Syncing… 40 / 200". Its dots are
// one character, not three full stops, and a key typed with three would be a different string.
L10nRows settingsRows()
{
    // Each key stands alone, and no text is derived from another. "Unpair", "Unpair device" and
    // "Unpair this device?" are three rows, as are "Onboard", "Onboarded" and "Not onboarded", so
    // a new term for one of these ideas has to be entered in each row that uses it. "Rejected",
    // "Waiting to sync" and "On the server" also appear in sheetRows(), and "Back" and "Refresh
    // products" in saleScreenRows(). Those are separate entries with their own translations, so
    // check both places before changing the wording.
    return rowsOf(kRows);
}

} // namespace pos
