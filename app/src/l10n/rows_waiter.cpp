// The waiter's handheld screen: English key, then Urdu, Hindi, Bengali,
// Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// Holds the wording a waiter meets while taking an order, from picking a table and seat through
// sending items to the kitchen to splitting and paying the bill. Rows are looked up by their exact
// English text and leave through waiterRows() with their slots unfilled. Several keys differ by
// very little, so letter case, punctuation and the slots are all part of a key's identity.
const L10nRow kRows[] = {
    {u"Waiter", u"ویٹر", u"वेटर", u"ওয়েটার", u"Waiter"},
    {u"You cannot take orders", u"آپ آرڈر نہیں لے سکتے", u"आप ऑर्डर नहीं ले सकते", u"আপনি অর্ডার নিতে পারবেন না",
     u"Hindi ka makakakuha ng order"},
    {u"Ask a manager to add the \"create orders\" permission to your role, or sign in as someone else.",
     u"مینیجر سے کہیں کہ آپ کے کردار میں \"آرڈر بنانا\" کی اجازت شامل کرے، یا کسی اور نام سے سائن اِن کریں۔",
     u"मैनेजर से अपनी भूमिका में \"ऑर्डर बनाना\" अनुमति जोड़ने को कहें, या किसी और के रूप में साइन इन करें।",
     u"ম্যানেজারকে আপনার ভূমিকায় \"অর্ডার তৈরি\" অনুমতি যোগ করতে বলুন, অথবা অন্য কেউ হিসেবে সাইন ইন করুন।",
     u"Hilingin sa manager na idagdag ang pahintulot na \"create orders\" sa iyong role, o mag-sign in bilang iba."},
    {u"Switch user", u"صارف بدلیں", u"उपयोगकर्ता बदलें", u"ব্যবহারকারী বদলান", u"Magpalit ng user"},
    {u"Tables", u"میزیں", u"टेबल", u"টেবিল", u"Mga mesa"},
    {u"More", u"مزید", u"और", u"আরও", u"Higit pa"},
    {u"Loading", u"لوڈ ہو رہا ہے", u"लोड हो रहा है", u"লোড হচ্ছে", u"Naglo-load"},
    {u"Table {0}", u"میز {0}", u"टेबल {0}", u"টেবিল {0}", u"Mesa {0}"},
    {u"{0} guests", u"{0} مہمان", u"{0} मेहमान", u"{0} জন অতিথি", u"{0} bisita"},
    {u"Order #{0}", u"آرڈر #{0}", u"ऑर्डर #{0}", u"অর্ডার #{0}", u"Order #{0}"},
    {u"All", u"سب", u"सभी", u"সব", u"Lahat"},
    {u"Seat {0}", u"نشست {0}", u"सीट {0}", u"আসন {0}", u"Upuan {0}"},
    {u"seat {0}", u"نشست {0}", u"सीट {0}", u"আসন {0}", u"upuan {0}"},
    {u"all seats", u"تمام نشستیں", u"सभी सीटें", u"সব আসন", u"lahat ng upuan"},
    {u"Add items", u"آئٹمز شامل کریں", u"आइटम जोड़ें", u"আইটেম যোগ করুন", u"Magdagdag ng item"},
    {u"Add items · {0} · {1}", u"آئٹمز شامل کریں · {0} · {1}", u"आइटम जोड़ें · {0} · {1}", u"আইটেম যোগ করুন · {0} · {1}",
     u"Magdagdag ng item · {0} · {1}"},
    {u"Done", u"ہو گیا", u"हो गया", u"সম্পন্ন", u"Tapos"},
    {u"Added \"{0}\"", u"\"{0}\" شامل ہو گیا", u"\"{0}\" जोड़ा गया", u"\"{0}\" যোগ হয়েছে", u"Naidagdag ang \"{0}\""},
    {u"Nothing here yet", u"یہاں ابھی کچھ نہیں", u"यहाँ अभी कुछ नहीं", u"এখানে এখনো কিছু নেই", u"Wala pa rito"},
    {u"Tap \"Add items\" and choose for the seat and course.",
     u"\"آئٹمز شامل کریں\" دبائیں اور نشست اور کورس کے لیے چنیں۔",
     u"\"आइटम जोड़ें\" दबाएँ और सीट व कोर्स के लिए चुनें।", u"\"আইটেম যোগ করুন\" চাপুন এবং আসন ও কোর্সের জন্য বেছে নিন।",
     u"I-tap ang \"Magdagdag ng item\" at pumili para sa upuan at course."},
    {u"Total", u"کل", u"कुल", u"মোট", u"Kabuuan"},
    {u"Total {0}", u"کل {0}", u"कुल {0}", u"মোট {0}", u"Kabuuan {0}"},
    {u"Hold", u"روکیں", u"रोकें", u"ধরে রাখুন", u"I-hold"},
    {u"Send to kitchen", u"کچن بھیجیں", u"किचन भेजें", u"রান্নাঘরে পাঠান", u"Ipadala sa kusina"},
    {u"Pay", u"ادائیگی", u"भुगतान", u"পরিশোধ", u"Magbayad"},
    {u"Sent to the kitchen", u"کچن بھیج دیا", u"किचन भेज दिया", u"রান্নাঘরে পাঠানো হয়েছে", u"Naipadala sa kusina"},
    {u"Held — fire it when the guests are ready", u"روکا گیا — مہمان تیار ہوں تو چلائیں",
     u"रोका गया — मेहमान तैयार हों तब चलाएँ", u"ধরে রাখা হয়েছে — অতিথিরা তৈরি হলে চালু করুন",
     u"Naka-hold — i-fire kapag handa na ang mga bisita"},
    {u"Fire {0}", u"{0} چلائیں", u"{0} चलाएँ", u"{0} চালু করুন", u"I-fire ang {0}"},
    {u"Print the bill", u"بل پرنٹ کریں", u"बिल प्रिंट करें", u"বিল প্রিন্ট করুন", u"I-print ang bill"},
    {u"Split the bill", u"بل تقسیم کریں", u"बिल बाँटें", u"বিল ভাগ করুন", u"Hatiin ang bill"},
    {u"Send the new items first", u"پہلے نئے آئٹمز بھیجیں", u"पहले नए आइटम भेजें", u"আগে নতুন আইটেম পাঠান",
     u"Ipadala muna ang mga bagong item"},
    {u"Take the payment here", u"ادائیگی یہیں لیں", u"भुगतान यहीं लें", u"এখানেই পরিশোধ নিন", u"Dito tanggapin ang bayad"},
    {u"Bill requested — take it with \"Pay\" here or at the cashier",
     u"بل مانگا گیا — یہاں \"ادائیگی\" سے یا کیشیئر پر لیں", u"बिल माँगा गया — यहाँ \"भुगतान\" से या कैशियर पर लें",
     u"বিল চাওয়া হয়েছে — এখানে \"পরিশোধ\" দিয়ে বা ক্যাশিয়ারে নিন",
     u"Hiniling ang bill — tanggapin gamit ang \"Magbayad\" dito o sa cashier"},
    {u"Split into {0} bills — take each part here.", u"{0} بلوں میں تقسیم — ہر حصہ یہیں لیں۔",
     u"{0} बिलों में बँटा — हर हिस्सा यहीं लें।", u"{0}টি বিলে ভাগ হয়েছে — প্রতিটি অংশ এখানেই নিন।",
     u"Nahati sa {0} bill — dito tanggapin ang bawat bahagi."},
};

} // namespace

// Gives access to the table above, in which near-identical keys are separate on purpose: "Seat
// {0}" and "seat {0}" share their Urdu, Hindi and Bengali text, but Filipino needs "Upuan {0}" for
// one and "upuan {0}" for the other. Merging them, or matching keys without regard to case, would
// lose that difference. Slots can change place as well: "Fire {0}" puts the name last in English
// and first in Urdu, Hindi and Bengali, so a caller should pass the value into the whole sentence
// and not append it to a translated word.
L10nRows waiterRows()
{
    // The rows stay in place for the whole run, so the result does not depend on anything local to
    // this call. Two messages quote button labels in every language: the hint for an empty order
    // repeats "Add items", and the bill notice repeats "Pay". If either label's translation
    // changes, the quoted copy in the same column has to change too, or the text will name a
    // button the waiter cannot find.
    return rowsOf(kRows);
}

} // namespace pos
