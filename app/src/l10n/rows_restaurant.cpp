// The restaurant's order types, the modifier groups' rule captions and the
// texts of the restaurant screens:
// English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// Brings together the texts that the restaurant screens share: order types, the rules of modifier
// groups, connection banners, kitchen states, price lists, courses and nutrition facts. It is one
// flat table, and the comments inside it are signposts only. restaurantRows hands the whole of it
// to rowsOf, so a screen's texts are not kept apart from those of the others. Counts, names and
// prices remain as numbered marks, and the table itself has no logic for choosing between a
// singular and a plural row.
const L10nRow kRows[] = {
    {u"Dine-in", u"ڈائن اِن", u"डाइन-इन", u"ডাইন-ইন", u"Dine-in"},
    {u"Takeaway", u"ٹیک اوے", u"टेकअवे", u"টেকঅ্যাওয়ে", u"Takeaway"},
    {u"Delivery", u"ڈیلیوری", u"डिलीवरी", u"ডেলিভারি", u"Delivery"},
    {u"Drive-thru", u"ڈرائیو تھرو", u"ड्राइव-थ्रू", u"ড্রাইভ-থ্রু", u"Drive-thru"},
    {u"Delivery app", u"ڈیلیوری ایپ", u"डिलीवरी ऐप", u"ডেলিভারি অ্যাপ", u"Delivery app"},
    {u"Type the reason (at least 3 characters).", u"وجہ لکھیں (کم از کم 3 حروف)۔", u"कारण लिखें (कम से कम 3 अक्षर)।",
     u"কারণ লিখুন (কমপক্ষে ৩টি অক্ষর)।", u"Isulat ang dahilan (hindi bababa sa 3 character)."},
    {u"Call center", u"کال سینٹر", u"कॉल सेंटर", u"কল সেন্টার", u"Call center"},
    {u"Optional", u"اختیاری", u"वैकल्पिक", u"ঐচ্ছিক", u"Opsyonal"},
    {u"Required", u"لازمی", u"आवश्यक", u"আবশ্যক", u"Kailangan"},
    {u"up to {0}", u"زیادہ سے زیادہ {0}", u"अधिकतम {0}", u"সর্বোচ্চ {0}", u"hanggang {0}"},
    {u"choose {0}", u"{0} منتخب کریں", u"{0} चुनें", u"{0}টি বেছে নিন", u"pumili ng {0}"},
    {u"at least {0}", u"کم از کم {0}", u"कम से कम {0}", u"কমপক্ষে {0}", u"hindi bababa sa {0}"},
    {u"{0}–{1}", u"{0}–{1}", u"{0}–{1}", u"{0}–{1}", u"{0}–{1}"},
    {u"{0} free", u"{0} مفت", u"{0} मुफ़्त", u"{0}টি ফ্রি", u"{0} libre"},
    // Shared restaurant views.
    {u"Lost the connection to the main device — orders are kept on this device and go to the kitchen as soon as it is back.", u"مرکزی ڈیوائس سے رابطہ ٹوٹ گیا — آرڈر اس ڈیوائس پر محفوظ ہیں اور اس کے واپس آتے ہی کچن کو جائیں گے۔", u"मुख्य डिवाइस से कनेक्शन टूट गया — ऑर्डर इस डिवाइस पर सुरक्षित हैं और उसके लौटते ही किचन जाएँगे।", u"মূল ডিভাইসের সাথে সংযোগ বিচ্ছিন্ন — অর্ডার এই ডিভাইসে রাখা আছে এবং এটি ফিরলেই রান্নাঘরে যাবে।", u"Nawala ang koneksyon sa main device — nakatago ang mga order sa device na ito at mapupunta sa kusina pagbalik nito."},
    {u"Lost the connection to the main device — orders are kept on this device and go to the kitchen as soon as it is back ({0} waiting).", u"مرکزی ڈیوائس سے رابطہ ٹوٹ گیا — آرڈر اس ڈیوائس پر محفوظ ہیں اور اس کے واپس آتے ہی کچن کو جائیں گے ({0} منتظر)۔", u"मुख्य डिवाइस से कनेक्शन टूट गया — ऑर्डर इस डिवाइस पर सुरक्षित हैं और उसके लौटते ही किचन जाएँगे ({0} प्रतीक्षा में)।", u"মূল ডিভাইসের সাথে সংযোগ বিচ্ছিন্ন — অর্ডার এই ডিভাইসে রাখা আছে এবং এটি ফিরলেই রান্নাঘরে যাবে ({0}টি অপেক্ষায়)।", u"Nawala ang koneksyon sa main device — nakatago ang mga order sa device na ito at mapupunta sa kusina pagbalik nito ({0} naghihintay)."},
    {u"No internet — the kitchen gets orders over the branch network; they sync to the cloud when the connection is back.", u"انٹرنیٹ نہیں — کچن کو آرڈر برانچ نیٹ ورک سے ملتے ہیں؛ رابطہ بحال ہونے پر کلاؤڈ سے ہم آہنگ ہوں گے۔", u"इंटरनेट नहीं — किचन को ऑर्डर शाखा नेटवर्क से मिलते हैं; कनेक्शन लौटने पर क्लाउड से सिंक होंगे।", u"ইন্টারনেট নেই — রান্নাঘর শাখার নেটওয়ার্কে অর্ডার পায়; সংযোগ ফিরলে ক্লাউডে সিঙ্ক হবে।", u"Walang internet — natatanggap ng kusina ang mga order sa network ng branch; magsi-sync sa cloud pagbalik ng koneksyon."},
    {u"No internet — the kitchen gets orders over the branch network; they sync to the cloud when the connection is back ({0} waiting).", u"انٹرنیٹ نہیں — کچن کو آرڈر برانچ نیٹ ورک سے ملتے ہیں؛ رابطہ بحال ہونے پر کلاؤڈ سے ہم آہنگ ہوں گے ({0} منتظر)۔", u"इंटरनेट नहीं — किचन को ऑर्डर शाखा नेटवर्क से मिलते हैं; कनेक्शन लौटने पर क्लाउड से सिंक होंगे ({0} प्रतीक्षा में)।", u"ইন্টারনেট নেই — রান্নাঘর শাখার নেটওয়ার্কে অর্ডার পায়; সংযোগ ফিরলে ক্লাউডে সিঙ্ক হবে ({0}টি অপেক্ষায়)।", u"Walang internet — natatanggap ng kusina ang mga order sa network ng branch; magsi-sync sa cloud pagbalik ng koneksyon ({0} naghihintay)."},
    {u"Offline — orders are kept on the device and sync when the connection is back.", u"آف لائن — آرڈر ڈیوائس پر محفوظ ہیں اور رابطہ بحال ہونے پر ہم آہنگ ہوں گے۔", u"ऑफ़लाइन — ऑर्डर डिवाइस पर सुरक्षित हैं और कनेक्शन लौटने पर सिंक होंगे।", u"অফলাইন — অর্ডার ডিভাইসে রাখা আছে এবং সংযোগ ফিরলে সিঙ্ক হবে।", u"Offline — nakatago ang mga order sa device at magsi-sync pagbalik ng koneksyon."},
    {u"Offline — orders are kept on the device and sync when the connection is back ({0} waiting).", u"آف لائن — آرڈر ڈیوائس پر محفوظ ہیں اور رابطہ بحال ہونے پر ہم آہنگ ہوں گے ({0} منتظر)۔", u"ऑफ़लाइन — ऑर्डर डिवाइस पर सुरक्षित हैं और कनेक्शन लौटने पर सिंक होंगे ({0} प्रतीक्षा में)।", u"অফলাইন — অর্ডার ডিভাইসে রাখা আছে এবং সংযোগ ফিরলে সিঙ্ক হবে ({0}টি অপেক্ষায়)।", u"Offline — nakatago ang mga order sa device at magsi-sync pagbalik ng koneksyon ({0} naghihintay)."},
    {u"Receipts not sent for {0} h — ZATCA reporting is due within 24 h. Connect now.", u"رسیدیں {0} گھنٹے سے نہیں بھیجی گئیں — ZATCA رپورٹنگ 24 گھنٹے میں لازم ہے۔ ابھی کنیکٹ کریں۔", u"रसीदें {0} घंटे से नहीं भेजी गईं — ZATCA रिपोर्टिंग 24 घंटे में ज़रूरी है। अभी कनेक्ट करें।", u"রসিদ {0} ঘণ্টা ধরে পাঠানো হয়নি — ZATCA রিপোর্টিং ২৪ ঘণ্টার মধ্যে করতে হবে। এখনই সংযোগ করুন।", u"Hindi naipadala ang mga resibo sa loob ng {0} h — dapat iulat sa ZATCA sa loob ng 24 h. Kumonekta ngayon."},
    {u"The server refused an operation on order {0}: {1}", u"سرور نے آرڈر {0} پر ایک کارروائی مسترد کر دی: {1}", u"सर्वर ने ऑर्डर {0} पर एक कार्रवाई अस्वीकार की: {1}", u"সার্ভার অর্ডার {0}-এর একটি কাজ প্রত্যাখ্যান করেছে: {1}", u"Tinanggihan ng server ang isang operasyon sa order {0}: {1}"},
    {u"An operation on order {0} is held on this device: {1}", u"آرڈر {0} پر ایک کارروائی اس ڈیوائس پر روکی ہوئی ہے: {1}", u"ऑर्डर {0} पर एक कार्रवाई इस डिवाइस पर रुकी हुई है: {1}", u"অর্ডার {0}-এর একটি কাজ এই ডিভাইসে আটকে আছে: {1}", u"May operasyon sa order {0} na nakabinbin sa device na ito: {1}"},
    {u"Retry", u"دوبارہ", u"फिर से", u"আবার", u"Ulitin"},
    {u"Dismiss", u"نظرانداز کریں", u"हटाएँ", u"বাদ দিন", u"Balewalain"},
    {u"Order #{0} is ready", u"آرڈر #{0} تیار ہے", u"ऑर्डर #{0} तैयार है", u"অর্ডার #{0} প্রস্তুত", u"Handa na ang order #{0}"},
    {u"+{0} more ready", u"+{0} مزید تیار", u"+{0} और तैयार", u"+{0}টি আরও প্রস্তুত", u"+{0} pang handa"},
    {u"Order #{0} is ready · table {1}", u"آرڈر #{0} تیار ہے · میز {1}", u"ऑर्डर #{0} तैयार है · टेबल {1}", u"অর্ডার #{0} প্রস্তুত · টেবিল {1}", u"Handa na ang order #{0} · mesa {1}"},
    {u"Table {0}", u"میز {0}", u"टेबल {0}", u"টেবিল {0}", u"Mesa {0}"},
    {u"2 guests", u"2 مہمان", u"2 मेहमान", u"2 জন অতিথি", u"2 bisita"},
    {u"{0} guests", u"{0} مہمان", u"{0} मेहमान", u"{0} জন অতিথি", u"{0} bisita"},
    {u"{0} guest", u"{0} مہمان", u"{0} मेहमान", u"{0} জন অতিথি", u"{0} bisita"},
    {u"Held", u"روکا ہوا", u"रोका हुआ", u"স্থগিত", u"Naka-hold"},
    {u"In the kitchen", u"کچن میں", u"किचन में", u"রান্নাঘরে", u"Nasa kusina"},
    {u"Preparing", u"تیار ہو رہا ہے", u"बन रहा है", u"তৈরি হচ্ছে", u"Inihahanda"},
    {u"Served", u"پیش کیا گیا", u"परोसा गया", u"পরিবেশিত", u"Naihain"},
    {u"New", u"نیا", u"नया", u"নতুন", u"Bago"},
    // Price lists.
    {u"Price list · {0}", u"قیمت فہرست · {0}", u"मूल्य सूची · {0}", u"মূল্য তালিকা · {0}", u"Listahan ng presyo · {0}"},
    {u"This device requires a price list on every order. It remembers your choice for this order type.", u"یہ ڈیوائس ہر آرڈر پر قیمت فہرست مانگتی ہے۔ یہ اس قسم کے آرڈر کے لیے آپ کا انتخاب یاد رکھتی ہے۔", u"यह डिवाइस हर ऑर्डर पर मूल्य सूची माँगता है। यह इस ऑर्डर प्रकार के लिए आपकी पसंद याद रखता है।", u"এই ডিভাইস প্রতিটি অর্ডারে মূল্য তালিকা চায়। এটি এই অর্ডারের ধরনের জন্য আপনার পছন্দ মনে রাখে।", u"Kailangan ng device na ito ng listahan ng presyo sa bawat order. Tinatandaan nito ang pinili mo para sa ganitong uri ng order."},
    {u"Prices follow the chosen list. The device remembers your choice for this order type.", u"قیمتیں منتخب فہرست کے مطابق ہیں۔ ڈیوائس اس قسم کے آرڈر کے لیے آپ کا انتخاب یاد رکھتی ہے۔", u"कीमतें चुनी गई सूची के अनुसार हैं। डिवाइस इस ऑर्डर प्रकार के लिए आपकी पसंद याद रखता है।", u"দাম বেছে নেওয়া তালিকা অনুযায়ী। ডিভাইস এই অর্ডারের ধরনের জন্য আপনার পছন্দ মনে রাখে।", u"Sumusunod ang presyo sa napiling listahan. Tinatandaan ng device ang pinili mo para sa ganitong uri ng order."},
    {u"No price list for this order type", u"اس قسم کے آرڈر کے لیے کوئی قیمت فہرست نہیں", u"इस ऑर्डर प्रकार के लिए कोई मूल्य सूची नहीं", u"এই অর্ডারের ধরনের জন্য কোনো মূল্য তালিকা নেই", u"Walang listahan ng presyo para sa ganitong uri ng order"},
    {u"Add a price list for the branch or order type in the dashboard (Sales → Price lists), then refresh the device.", u"ڈیش بورڈ میں برانچ یا آرڈر کی قسم کے لیے قیمت فہرست شامل کریں (سیلز ← قیمت فہرستیں)، پھر ڈیوائس ریفریش کریں۔", u"डैशबोर्ड में शाखा या ऑर्डर प्रकार के लिए मूल्य सूची जोड़ें (बिक्री → मूल्य सूचियाँ), फिर डिवाइस रीफ़्रेश करें।", u"ড্যাশবোর্ডে শাখা বা অর্ডারের ধরনের জন্য মূল্য তালিকা যোগ করুন (বিক্রয় → মূল্য তালিকা), তারপর ডিভাইস রিফ্রেশ করুন।", u"Magdagdag ng listahan ng presyo para sa branch o uri ng order sa dashboard (Sales → Price lists), pagkatapos i-refresh ang device."},
    {u"Device default", u"ڈیوائس کا طے شدہ", u"डिवाइस डिफ़ॉल्ट", u"ডিভাইসের ডিফল্ট", u"Default ng device"},
    {u"{0} items", u"{0} اشیاء", u"{0} आइटम", u"{0}টি আইটেম", u"{0} item"},
    {u"{0} item", u"{0} شے", u"{0} आइटम", u"{0}টি আইটেম", u"{0} item"},
    {u"Menu prices", u"مینو کی قیمتیں", u"मेनू की कीमतें", u"মেনুর দাম", u"Presyo ng menu"},
    {u"No price list", u"کوئی قیمت فہرست نہیں", u"कोई मूल्य सूची नहीं", u"কোনো মূল্য তালিকা নেই", u"Walang listahan ng presyo"},
    {u"Price list: {0}", u"قیمت فہرست: {0}", u"मूल्य सूची: {0}", u"মূল্য তালিকা: {0}", u"Listahan ng presyo: {0}"},
    // The modifiers sheet and courses.
    {u"Starters", u"سٹارٹرز", u"स्टार्टर", u"স্টার্টার", u"Pampagana"},
    {u"Mains", u"مین کورس", u"मुख्य व्यंजन", u"মেইন কোর্স", u"Pangunahing ulam"},
    {u"Desserts", u"میٹھا", u"मिठाई", u"ডেজার্ট", u"Panghimagas"},
    {u"Course {0}", u"کورس {0}", u"कोर्स {0}", u"কোর্স {0}", u"Course {0}"},
    {u"Choose {0}", u"{0} منتخب کریں", u"{0} चुनें", u"{0}টি বেছে নিন", u"Pumili ng {0}"},
    {u"Seat and course", u"نشست اور کورس", u"सीट और कोर्स", u"আসন ও কোর্স", u"Upuan at course"},
    {u"No seat", u"کوئی نشست نہیں", u"कोई सीट नहीं", u"আসন নেই", u"Walang upuan"},
    {u"Seat {0}", u"نشست {0}", u"सीट {0}", u"আসন {0}", u"Upuan {0}"},
    {u"e.g. extra hot, no lid", u"مثلاً بہت گرم، ڈھکن کے بغیر", u"जैसे बहुत गरम, बिना ढक्कन", u"যেমন খুব গরম, ঢাকনা ছাড়া", u"hal. sobrang init, walang takip"},
    {u"\"{0}\" is not available now.", u"\"{0}\" ابھی دستیاب نہیں۔", u"\"{0}\" अभी उपलब्ध नहीं है।", u"\"{0}\" এখন পাওয়া যাচ্ছে না।", u"Hindi available ang \"{0}\" ngayon."},
    {u"\"{0}\" allows at most {1}.", u"\"{0}\" میں زیادہ سے زیادہ {1}۔", u"\"{0}\" में अधिकतम {1}।", u"\"{0}\"-এ সর্বোচ্চ {1}টি।", u"Hanggang {1} lang ang \"{0}\"."},
    {u"Quantity {0}", u"مقدار {0}", u"मात्रा {0}", u"পরিমাণ {0}", u"Dami {0}"},
    {u"Add to order · {0}", u"آرڈر میں شامل کریں · {0}", u"ऑर्डर में जोड़ें · {0}", u"অর্ডারে যোগ করুন · {0}", u"Idagdag sa order · {0}"},
    // Nutrition facts.
    {u"{0} kcal", u"{0} کلو کیلوری", u"{0} किलो कैलोरी", u"{0} কিলোক্যালরি", u"{0} kcal"},
    {u"Caffeine {0} mg", u"کیفین {0} ملی گرام", u"कैफ़ीन {0} मि.ग्रा.", u"ক্যাফেইন {0} মি.গ্রা.", u"Caffeine {0} mg"},
    {u"{0} min", u"{0} منٹ", u"{0} मिनट", u"{0} মিনিট", u"{0} min"},
    {u"High salt", u"زیادہ نمک", u"अधिक नमक", u"বেশি লবণ", u"Mataas sa asin"},
    {u"Contains: {0}", u"شامل ہے: {0}", u"इसमें है: {0}", u"রয়েছে: {0}", u"May: {0}"},
};

} // namespace

// The captions for modifier groups cover the shapes a rule can take: with 3, "up to {0}" reads "up
// to 3", and with 1 and 3, "{0}–{1}" reads "1–3". That last row is the same in all five cells
// because it has no words, yet it keeps all five so that it has the same layout as the rest. Its
// dash is the longer en dash and not a hyphen, and the key has to be written with the same
// character.
L10nRows restaurantRows()
{
    // One text points to a place in the dashboard with an arrow between two menu names. The Urdu
    // cell has the arrow turned to the left, since Urdu runs from right to left and an arrow
    // character is not mirrored by the text layout; copying the arrow over from the English cell
    // would make it point backwards.
    return rowsOf(kRows);
}

} // namespace pos
