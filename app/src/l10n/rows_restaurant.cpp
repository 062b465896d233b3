// The restaurant's order types and the modifier groups' rule captions:
// English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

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
};

} // namespace

L10nRows restaurantRows()
{
    return rowsOf(kRows);
}

} // namespace pos
