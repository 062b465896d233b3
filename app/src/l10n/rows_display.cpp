// The customer display: English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// Two messages send the reader to "Device status → Customer display", and their translations
// repeat the texts of the "Device status" and "Customer display" rows in this same table. If one
// of those labels is reworded, both messages must follow, or they will point to a name that is not
// on the screen. The Urdu versions turn the arrow round to ← because the script runs from right to
// left, so the path still leads from the first name to the second. The Bengali versions add an
// ending to the last name, so a plain text replacement needs care there.
const L10nRow kRows[] = {
    {u"Advertisement", u"اشتہار", u"विज्ञापन", u"বিজ্ঞাপন", u"Patalastas"},
    {u"Approved — thank you", u"منظور ہو گیا — شکریہ", u"स्वीकृत — धन्यवाद", u"অনুমোদিত — ধন্যবাদ",
     u"Aprubado — salamat"},
    {u"Card payment", u"کارڈ سے ادائیگی", u"कार्ड से भुगतान", u"কার্ডে পেমেন্ট", u"Bayad sa card"},
    {u"Cashier device address", u"کیشیئر ڈیوائس کا پتہ", u"कैशियर डिवाइस का पता", u"ক্যাশিয়ার ডিভাইসের ঠিকানা",
     u"Address ng device ng cashier"},
    {u"Connect", u"جوڑیں", u"कनेक्ट करें", u"সংযোগ করুন", u"Kumonekta"},
    {u"Connecting…", u"جوڑا جا رہا ہے…", u"कनेक्ट हो रहा है…", u"সংযোগ হচ্ছে…", u"Kumokonekta…"},
    {u"Customer display", u"کسٹمر ڈسپلے", u"ग्राहक डिस्प्ले", u"গ্রাহক ডিসপ্লে", u"Customer display"},
    {u"Device status", u"ڈیوائس کی حالت", u"डिवाइस की स्थिति", u"ডিভাইসের অবস্থা", u"Status ng device"},
    {u"Discount", u"رعایت", u"छूट", u"ছাড়", u"Diskwento"},
    {u"Display pairing code", u"ڈسپلے جوڑنے کا کوڈ", u"डिस्प्ले जोड़ने का कोड", u"ডিসপ্লে পেয়ারিং কোড",
     u"Pairing code ng display"},
    {u"Exit", u"باہر نکلیں", u"बाहर निकलें", u"প্রস্থান", u"Lumabas"},
    {u"Invoice QR code", u"انوائس کا QR کوڈ", u"चालान का QR कोड", u"চালানের QR কোড", u"QR code ng invoice"},
    {u"Join the loyalty program and earn points", u"لائلٹی پروگرام میں شامل ہوں اور پوائنٹس کمائیں",
     u"लॉयल्टी प्रोग्राम से जुड़ें और पॉइंट कमाएँ", u"লয়্যালটি প্রোগ্রামে যোগ দিন এবং পয়েন্ট অর্জন করুন",
     u"Sumali sa loyalty program at makaipon ng puntos"},
    {u"Join the loyalty program and earn points on this receipt",
     u"لائلٹی پروگرام میں شامل ہوں اور اس رسید پر پوائنٹس کمائیں", u"लॉयल्टी प्रोग्राम से जुड़ें और इस रसीद पर पॉइंट कमाएँ",
     u"লয়্যালটি প্রোগ্রামে যোগ দিন এবং এই রসিদে পয়েন্ট অর্জন করুন",
     u"Sumali sa loyalty program at makaipon ng puntos sa resibong ito"},
    {u"Not completed. Please try again.", u"مکمل نہیں ہوا۔ براہ کرم دوبارہ کوشش کریں۔", u"पूरा नहीं हुआ। कृपया फिर से कोशिश करें।",
     u"সম্পন্ন হয়নি। অনুগ্রহ করে আবার চেষ্টা করুন।", u"Hindi natapos. Pakisubukang muli."},
    {u"Pay by card", u"کارڈ سے ادا کریں", u"कार्ड से भुगतान करें", u"কার্ডে পরিশোধ করুন", u"Magbayad gamit ang card"},
    {u"Pay on the card terminal at the counter", u"کاؤنٹر پر کارڈ مشین پر ادائیگی کریں", u"काउंटर पर कार्ड मशीन पर भुगतान करें",
     u"কাউন্টারের কার্ড টার্মিনালে পরিশোধ করুন", u"Magbayad sa card terminal sa counter"},
    {u"Service charge", u"سروس چارج", u"सेवा शुल्क", u"সার্ভিস চার্জ", u"Service charge"},
    {u"Scan your invoice code", u"اپنی انوائس کا کوڈ اسکین کریں", u"अपने चालान का कोड स्कैन करें", u"আপনার চালানের কোড স্ক্যান করুন",
     u"I-scan ang code ng iyong invoice"},
    {u"Tap your card or phone…", u"اپنا کارڈ یا فون قریب لائیں…", u"अपना कार्ड या फ़ोन पास लाएँ…", u"আপনার কার্ড বা ফোন কাছে আনুন…",
     u"Idikit ang iyong card o phone…"},
    {u"Thank you for choosing us", u"ہمیں منتخب کرنے کا شکریہ", u"हमें चुनने के लिए धन्यवाद", u"আমাদের বেছে নেওয়ার জন্য ধন্যবাদ",
     u"Salamat sa pagpili sa amin"},
    {u"The cashier device refused the pairing code. Type the code shown in Device status → Customer display.",
     u"کیشیئر ڈیوائس نے جوڑنے کا کوڈ رد کر دیا۔ ڈیوائس کی حالت ← کسٹمر ڈسپلے میں دکھایا گیا کوڈ لکھیں۔",
     u"कैशियर डिवाइस ने जोड़ने का कोड अस्वीकार कर दिया। डिवाइस की स्थिति → ग्राहक डिस्प्ले में दिखाया गया कोड लिखें।",
     u"ক্যাশিয়ার ডিভাইস পেয়ারিং কোডটি প্রত্যাখ্যান করেছে। ডিভাইসের অবস্থা → গ্রাহক ডিসপ্লেতে দেখানো কোডটি লিখুন।",
     u"Tinanggihan ng device ng cashier ang pairing code. I-type ang code na nasa Status ng device → Customer display."},
    {u"Total", u"کل", u"कुल", u"মোট", u"Kabuuan"},
    {u"Type the cashier device address on the network (shown in Device status → Customer display).",
     u"نیٹ ورک پر کیشیئر ڈیوائس کا پتہ لکھیں (ڈیوائس کی حالت ← کسٹمر ڈسپلے میں دکھایا جاتا ہے)۔",
     u"नेटवर्क पर कैशियर डिवाइस का पता लिखें (डिवाइस की स्थिति → ग्राहक डिस्प्ले में दिखता है)।",
     u"নেটওয়ার্কে ক্যাশিয়ার ডিভাইসের ঠিকানা লিখুন (ডিভাইসের অবস্থা → গ্রাহক ডিসপ্লেতে দেখানো হয়)।",
     u"I-type ang address ng device ng cashier sa network (makikita sa Status ng device → Customer display)."},
    {u"Type the display pairing code shown on the cashier device.",
     u"کیشیئر ڈیوائس پر دکھایا گیا ڈسپلے جوڑنے کا کوڈ لکھیں۔", u"कैशियर डिवाइस पर दिखाया गया डिस्प्ले जोड़ने का कोड लिखें।",
     u"ক্যাশিয়ার ডিভাইসে দেখানো ডিসপ্লে পেয়ারিং কোডটি লিখুন।",
     u"I-type ang pairing code ng display na nasa device ng cashier."},
    {u"Welcome", u"خوش آمدید", u"स्वागत है", u"স্বাগতম", u"Maligayang pagdating"},
    {u"Your order", u"آپ کا آرڈر", u"आपका ऑर्डर", u"আপনার অর্ডার", u"Ang iyong order"},
};

} // namespace

// Returns whole texts without slots: no row in this table has a {0}. An amount or a code therefore
// has to be shown beside its label. "Total" is the bare word here, while the cashier rows have
// "Total {0}" as a different key that takes the amount inside the text. Using one in place of the
// other would either lose the amount or leave a visible slot.
L10nRows displayRows()
{
    // The keys go out exactly as typed, including their punctuation. "Connecting…" ends in the
    // single ellipsis character, so the same word with three full stops is another string, and so
    // is "Connect" without it. The two loyalty rows share a long beginning too, but the one that
    // ends in "on this receipt" is a key of its own with its own four translations, and shortening
    // it would produce a duplicate of the other.
    return rowsOf(kRows);
}

} // namespace pos
