// The branch network screen:
// English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// Supplies the wording of the branch network screen in five languages: the connection states, the
// form that picks and saves the device's role, the choice of cashier screen, and the messages for
// a hub that could not start or an address that was mistyped. The texts sit in one constant table,
// where a row is one text and a cell's position decides its language. Control takes a single step:
// lanRows passes the table to rowsOf and returns the result. No text is looked up, filled in or
// changed on the way, so marks such as {0} leave here as they are written.
const L10nRow kRows[] = {
    {u"No branch network — everything through the cloud", u"برانچ نیٹ ورک نہیں — سب کچھ کلاؤڈ کے ذریعے", u"शाखा नेटवर्क नहीं — सब कुछ क्लाउड से", u"শাখা নেটওয়ার্ক নেই — সবকিছু ক্লাউডের মাধ্যমে", u"Walang branch network — lahat ay sa cloud"},
    {u"Connecting to the main device…", u"مرکزی ڈیوائس سے جڑ رہا ہے…", u"मुख्य डिवाइस से जुड़ रहा है…", u"মূল ডিভাইসের সাথে সংযোগ হচ্ছে…", u"Kumokonekta sa main device…"},
    {u"Connected to the main device", u"مرکزی ڈیوائس سے جڑا ہوا", u"मुख्य डिवाइस से जुड़ा है", u"মূল ডিভাইসের সাথে সংযুক্ত", u"Nakakonekta sa main device"},
    {u"Lost the connection to the main device", u"مرکزی ڈیوائس سے رابطہ ٹوٹ گیا", u"मुख्य डिवाइस से कनेक्शन टूट गया", u"মূল ডিভাইসের সাথে সংযোগ বিচ্ছিন্ন", u"Nawala ang koneksyon sa main device"},
    {u"This device's kitchen hub could not start: port {0} is taken by another program. Close that program, or set T1_LAN_PORT to a free port on every device of the branch, then save again.",
     u"اس ڈیوائس کا کچن ہب شروع نہیں ہو سکا: پورٹ {0} کسی دوسرے پروگرام کے پاس ہے۔ وہ پروگرام بند کریں، یا برانچ کی ہر ڈیوائس پر T1_LAN_PORT میں خالی پورٹ رکھیں، پھر دوبارہ محفوظ کریں۔",
     u"इस डिवाइस का किचन हब शुरू नहीं हो सका: पोर्ट {0} किसी दूसरे प्रोग्राम के पास है। वह प्रोग्राम बंद करें, या शाखा के हर डिवाइस पर T1_LAN_PORT में खाली पोर्ट रखें, फिर दोबारा सेव करें।",
     u"এই ডিভাইসের কিচেন হাব চালু হয়নি: পোর্ট {0} অন্য একটি প্রোগ্রাম ব্যবহার করছে। সেই প্রোগ্রামটি বন্ধ করুন, অথবা শাখার প্রতিটি ডিভাইসে T1_LAN_PORT-এ একটি খালি পোর্ট দিন, তারপর আবার সেভ করুন।",
     u"Hindi nagsimula ang kitchen hub ng device na ito: ang port {0} ay hawak ng ibang program. Isara ang program na iyon, o itakda ang T1_LAN_PORT sa isang bakanteng port sa bawat device ng branch, saka i-save muli."},
    {u"This device's kitchen hub could not start on port {0}. The port is set by T1_LAN_PORT; the error report has the details.",
     u"اس ڈیوائس کا کچن ہب پورٹ {0} پر شروع نہیں ہو سکا۔ پورٹ T1_LAN_PORT سے طے ہوتا ہے؛ تفصیل خرابی کی رپورٹ میں ہے۔",
     u"इस डिवाइस का किचन हब पोर्ट {0} पर शुरू नहीं हो सका। पोर्ट T1_LAN_PORT से तय होता है; विवरण त्रुटि रिपोर्ट में है।",
     u"এই ডিভাইসের কিচেন হাব পোর্ট {0}-এ চালু হয়নি। পোর্ট T1_LAN_PORT দিয়ে ঠিক হয়; বিস্তারিত ত্রুটি রিপোর্টে আছে।",
     u"Hindi nagsimula ang kitchen hub ng device na ito sa port {0}. Ang port ay itinatakda ng T1_LAN_PORT; nasa error report ang detalye."},
    {u"This is the main device · {0} devices connected", u"یہ مرکزی ڈیوائس ہے · {0} ڈیوائسز جڑی ہیں", u"यह मुख्य डिवाइस है · {0} डिवाइस जुड़े हैं", u"এটি মূল ডিভাইস · {0}টি ডিভাইস সংযুক্ত", u"Ito ang main device · {0} device ang nakakonekta"},
    {u"If the branch loses internet, orders reach the kitchen and the ready board through the main device in under a second, and sync to the cloud without duplicates when the connection returns.", u"اگر برانچ کا انٹرنیٹ چلا جائے تو آرڈر مرکزی ڈیوائس کے ذریعے ایک سیکنڈ سے کم میں کچن اور ریڈی بورڈ تک پہنچتے ہیں، اور رابطہ بحال ہونے پر بغیر دہرائے کلاؤڈ سے ہم آہنگ ہو جاتے ہیں۔", u"अगर शाखा का इंटरनेट चला जाए, तो ऑर्डर मुख्य डिवाइस से एक सेकंड से कम में किचन और रेडी बोर्ड तक पहुँचते हैं, और कनेक्शन लौटने पर बिना दोहराव के क्लाउड से सिंक हो जाते हैं।", u"শাখার ইন্টারনেট চলে গেলে অর্ডার মূল ডিভাইসের মাধ্যমে এক সেকেন্ডের কম সময়ে রান্নাঘর ও রেডি বোর্ডে পৌঁছায়, আর সংযোগ ফিরলে পুনরাবৃত্তি ছাড়াই ক্লাউডে সিঙ্ক হয়।", u"Kapag nawalan ng internet ang branch, umaabot ang mga order sa kusina at sa ready board sa pamamagitan ng main device sa loob ng isang segundo, at nagsi-sync sa cloud nang walang doble pagbalik ng koneksyon."},
    {u"No branch network", u"برانچ نیٹ ورک نہیں", u"शाखा नेटवर्क नहीं", u"শাখা নেটওয়ার্ক নেই", u"Walang branch network"},
    {u"This device is the main device", u"یہ ڈیوائس مرکزی ڈیوائس ہے", u"यह डिवाइस मुख्य डिवाइस है", u"এই ডিভাইসটি মূল ডিভাইস", u"Ang device na ito ang main device"},
    {u"Connect to a main device", u"مرکزی ڈیوائس سے جڑیں", u"मुख्य डिवाइस से जुड़ें", u"মূল ডিভাইসের সাথে সংযোগ করুন", u"Kumonekta sa isang main device"},
    {u"On the other devices type:", u"دوسری ڈیوائسز پر لکھیں:", u"दूसरे डिवाइसों पर लिखें:", u"অন্য ডিভাইসগুলোতে লিখুন:", u"Sa ibang mga device, i-type:"},
    {u"Address: {0}", u"پتہ: {0}", u"पता: {0}", u"ঠিকানা: {0}", u"Address: {0}"},
    {u"  or  ", u"  یا  ", u"  या  ", u"  অথবা  ", u"  o  "},
    {u"Network code: {0}", u"نیٹ ورک کوڈ: {0}", u"नेटवर्क कोड: {0}", u"নেটওয়ার্ক কোড: {0}", u"Network code: {0}"},
    {u"Main device address", u"مرکزی ڈیوائس کا پتہ", u"मुख्य डिवाइस का पता", u"মূল ডিভাইসের ঠিকানা", u"Address ng main device"},
    {u"Network code (6 digits)", u"نیٹ ورک کوڈ (6 ہندسے)", u"नेटवर्क कोड (6 अंक)", u"নেটওয়ার্ক কোড (৬ অঙ্ক)", u"Network code (6 digit)"},
    {u"Save", u"محفوظ کریں", u"सहेजें", u"সংরক্ষণ করুন", u"I-save"},
    {u"Cashier screen", u"کیشیئر اسکرین", u"कैशियर स्क्रीन", u"ক্যাশিয়ার স্ক্রিন", u"Screen ng cashier"},
    {u"Automatic", u"خودکار", u"स्वचालित", u"স্বয়ংক্রিয়", u"Awtomatiko"},
    {u"Restaurant", u"ریسٹورنٹ", u"रेस्टोरेंट", u"রেস্টুরেন্ট", u"Restawran"},
    {u"Retail", u"ریٹیل", u"रिटेल", u"খুচরা", u"Retail"},
    {u"Automatic: the restaurant screen (tables, modifiers, kitchen) when the branch has tables or kitchen stations.", u"خودکار: جب برانچ میں میزیں یا کچن اسٹیشن ہوں تو ریسٹورنٹ اسکرین (میزیں، اضافے، کچن)۔", u"स्वचालित: जब शाखा में टेबल या किचन स्टेशन हों तो रेस्टोरेंट स्क्रीन (टेबल, मॉडिफ़ायर, किचन)।", u"স্বয়ংক্রিয়: শাখায় টেবিল বা রান্নাঘরের স্টেশন থাকলে রেস্টুরেন্ট স্ক্রিন (টেবিল, মডিফায়ার, রান্নাঘর)।", u"Awtomatiko: ang screen ng restawran (mga mesa, modifier, kusina) kapag may mga mesa o kitchen station ang branch."},
    {u"Type the main device address and the 6-digit network code.", u"مرکزی ڈیوائس کا پتہ اور 6 ہندسوں کا نیٹ ورک کوڈ لکھیں۔", u"मुख्य डिवाइस का पता और 6 अंकों का नेटवर्क कोड लिखें।", u"মূল ডিভাইসের ঠিকানা ও ৬ অঙ্কের নেটওয়ার্ক কোড লিখুন।", u"I-type ang address ng main device at ang 6-digit na network code."},
    {u"Type the main device address alone, such as 192.168.1.20, without a port or http://.", u"صرف مرکزی ڈیوائس کا پتہ لکھیں، جیسے 192.168.1.20، پورٹ یا http:// کے بغیر۔", u"केवल मुख्य डिवाइस का पता लिखें, जैसे 192.168.1.20, बिना पोर्ट या http:// के।", u"শুধু মূল ডিভাইসের ঠিকানা লিখুন, যেমন 192.168.1.20, পোর্ট বা http:// ছাড়া।", u"I-type lang ang address ng main device, gaya ng 192.168.1.20, nang walang port o http://."},
    {u"Branch network saved", u"برانچ نیٹ ورک محفوظ ہو گیا", u"शाखा नेटवर्क सहेजा गया", u"শাখা নেটওয়ার্ক সংরক্ষিত হয়েছে", u"Na-save ang branch network"},
};

} // namespace

// Stands after the unnamed namespace has closed, so other files can link to it, while kRows stays
// private to this one. That privacy is what lets the other row files call their own tables kRows
// too without a clash. The function takes no language: the result covers the whole table, and the
// choice of a column is left to whoever uses it.
L10nRows lanRows()
{
    // The array goes in under its own name with no row count beside it, so a new row needs no
    // second number changed here. kRows is a constant at namespace scope and lives as long as the
    // program, so its rows do not end with this call.
    return rowsOf(kRows);
}

} // namespace pos
