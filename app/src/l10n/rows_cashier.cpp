// The restaurant cashier screen:
// English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// A translation must keep the slots of its key but may move them. With order 12 at table 5, "Order
// #{0} · Table {1}" reads "Order #12 · Table 5", while the Filipino text for an order sent to the
// kitchen puts {0} at its very end. Item counts need two keys because English has a singular and a
// plural, although just the Urdu text differs between the two rows. A sign next to a slot belongs
// to the row: "Service {0}%" filled with 10 reads "Service 10%", so a value that brings its own
// percent sign would show two.
const L10nRow kRows[] = {
    {u"You cannot take orders", u"آپ آرڈر نہیں لے سکتے", u"आप ऑर्डर नहीं ले सकते", u"আপনি অর্ডার নিতে পারবেন না", u"Hindi ka maaaring kumuha ng order"},
    {u"Ask a manager to add the \"create orders\" permission to your role, or sign in as someone else.", u"منیجر سے کہیں کہ آپ کے رول میں \"آرڈر بنانے\" کی اجازت شامل کرے، یا کسی اور نام سے سائن ان کریں۔", u"मैनेजर से अपनी भूमिका में \"ऑर्डर बनाने\" की अनुमति जोड़ने को कहें, या किसी और के नाम से साइन इन करें।", u"আপনার ভূমিকায় \"অর্ডার তৈরি\" অনুমতি যোগ করতে ম্যানেজারকে বলুন, অথবা অন্য কারও নামে সাইন ইন করুন।", u"Hilingin sa manager na idagdag ang pahintulot na \"create orders\" sa iyong role, o mag-sign in bilang ibang tao."},
    {u"Order #{0} · Table {1}", u"آرڈر #{0} · میز {1}", u"ऑर्डर #{0} · टेबल {1}", u"অর্ডার #{0} · টেবিল {1}", u"Order #{0} · Mesa {1}"},
    {u"Table {0}", u"میز {0}", u"टेबल {0}", u"টেবিল {0}", u"Mesa {0}"},
    {u"Seat {0}", u"نشست {0}", u"सीट {0}", u"আসন {0}", u"Upuan {0}"},
    {u"Course {0}", u"کورس {0}", u"कोर्स {0}", u"কোর্স {0}", u"Course {0}"},
    {u"Online · {0}", u"آن لائن · {0}", u"ऑनलाइन · {0}", u"অনলাইন · {0}", u"Online · {0}"},
    {u"Online orders waiting: {0}", u"منتظر آن لائن آرڈر: {0}", u"प्रतीक्षारत ऑनलाइन ऑर्डर: {0}", u"অপেক্ষমাণ অনলাইন অর্ডার: {0}", u"Naghihintay na online order: {0}"},
    {u"Choose a price list", u"قیمتوں کی فہرست منتخب کریں", u"मूल्य सूची चुनें", u"মূল্য তালিকা বেছে নিন", u"Pumili ng listahan ng presyo"},
    {u"Order · {0} items", u"آرڈر · {0} آئٹمز", u"ऑर्डर · {0} आइटम", u"অর্ডার · {0}টি আইটেম", u"Order · {0} item"},
    {u"Order · {0} item", u"آرڈر · {0} آئٹم", u"ऑर्डर · {0} आइटम", u"অর্ডার · {0}টি আইটেম", u"Order · {0} item"},
    {u"Open order", u"آرڈر دیکھیں", u"ऑर्डर देखें", u"অর্ডার দেখুন", u"Buksan ang order"},
    {u"Total {0}", u"کل {0}", u"कुल {0}", u"মোট {0}", u"Kabuuan {0}"},
    {u"Service {0}%", u"سروس {0}%", u"सेवा {0}%", u"সার্ভিস {0}%", u"Serbisyo {0}%"},
    {u"Delivery fee", u"ڈیلیوری فیس", u"डिलीवरी शुल्क", u"ডেলিভারি ফি", u"Bayad sa delivery"},
    {u"Split", u"تقسیم", u"बाँटें", u"ভাগ করুন", u"Hatiin"},
    {u"Send to kitchen", u"کچن کو بھیجیں", u"किचन को भेजें", u"রান্নাঘরে পাঠান", u"Ipadala sa kusina"},
    {u"Fire the held course", u"روکا ہوا کورس شروع کریں", u"रुका हुआ कोर्स शुरू करें", u"আটকে রাখা কোর্স শুরু করুন", u"I-fire ang naka-hold na course"},
    {u"Open the shift to take payments.", u"ادائیگی لینے کے لیے شفٹ کھولیں۔", u"भुगतान लेने के लिए शिफ़्ट खोलें।", u"পেমেন্ট নিতে শিফট খুলুন।", u"Buksan ang shift para tumanggap ng bayad."},
    {u"Order #{0} sent to the kitchen", u"آرڈر #{0} کچن کو بھیج دیا گیا", u"ऑर्डर #{0} किचन को भेज दिया गया", u"অর্ডার #{0} রান্নাঘরে পাঠানো হয়েছে", u"Naipadala sa kusina ang order #{0}"},
    {u"Order held — it goes to the kitchen when you fire it", u"آرڈر روک لیا گیا — شروع کرنے پر کچن کو جائے گا", u"ऑर्डर रोका गया — शुरू करने पर किचन को जाएगा", u"অর্ডার আটকে রাখা হয়েছে — শুরু করলে রান্নাঘরে যাবে", u"Naka-hold ang order — pupunta ito sa kusina kapag na-fire mo"},
    {u"Split into {0} bills. Pay each part from Tables or here.", u"{0} بلوں میں تقسیم ہو گیا۔ ہر حصہ میزوں سے یا یہاں سے ادا کریں۔", u"{0} बिलों में बँट गया। हर हिस्सा टेबल से या यहाँ से चुकाएँ।", u"{0}টি বিলে ভাগ হয়েছে। প্রতিটি অংশ টেবিল থেকে বা এখান থেকে পরিশোধ করুন।", u"Nahati sa {0} bill. Bayaran ang bawat bahagi mula sa Tables o dito."},
    {u"Cancel order #{0}", u"آرڈر #{0} منسوخ کریں", u"ऑर्डर #{0} रद्द करें", u"অর্ডার #{0} বাতিল করুন", u"Kanselahin ang order #{0}"},
    {u"Mark \"{0}\" sold out?", u"\"{0}\" کو ختم شدہ نشان زد کریں؟", u"\"{0}\" को खत्म चिह्नित करें?", u"\"{0}\" শেষ হয়ে গেছে হিসেবে চিহ্নিত করবেন?", u"Markahan ang \"{0}\" na ubos na?"},
    {u"\"{0}\" available again?", u"\"{0}\" دوبارہ دستیاب؟", u"\"{0}\" फिर से उपलब्ध?", u"\"{0}\" আবার পাওয়া যাচ্ছে?", u"Available na ulit ang \"{0}\"?"},
    {u"Changes on every channel of this branch (cashier, kiosk, online).", u"اس برانچ کے ہر چینل پر بدل جاتا ہے (کیشیئر، کیوسک، آن لائن)۔", u"इस शाखा के हर चैनल पर बदलता है (कैशियर, कियॉस्क, ऑनलाइन)।", u"এই শাখার প্রতিটি চ্যানেলে বদলায় (ক্যাশিয়ার, কিয়স্ক, অনলাইন)।", u"Nagbabago sa bawat channel ng branch na ito (cashier, kiosk, online)."},
    {u"Available", u"دستیاب", u"उपलब्ध", u"পাওয়া যাচ্ছে", u"Available"},
    {u"Sold out", u"ختم", u"खत्म", u"শেষ", u"Ubos na"},
};

} // namespace

// Gives the table a name that other files can call, since kRows itself sits in an unnamed
// namespace and cannot be reached from outside. That is also why the other row files can use the
// same array name without a clash. It takes no argument and the table is const, so the rows do not
// depend on the language in use: each one carries the texts for all four.
L10nRows cashierRows()
{
    // The length of kRows comes from its initialisers, so a row added above needs no count changed
    // here. "Sold out" is a key in the kiosk rows too, with other Urdu, Hindi and Bengali texts,
    // so a new wording in this table leaves the kiosk's wording as it was.
    return rowsOf(kRows);
}

} // namespace pos
