// The order steps of the restaurant screens (open orders, tips, the waiter's
// shift, the line menu, the table line) and the split-bill dialog:
// English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// Carries the wording of the steps around an order on the restaurant screens: open orders, the
// tip, the waiter's own shift, the menu of a line, and the dialog that splits a bill. The comments
// between the rows group them by step but do not divide the array, which orderStepRows returns as
// a whole through rowsOf. The sums and splits that the texts speak of are not worked out here; the
// table only describes them to the user.
const L10nRow kRows[] = {
    // Open orders.
    {u"No open orders", u"کوئی کھلا آرڈر نہیں", u"कोई खुला ऑर्डर नहीं", u"কোনো খোলা অর্ডার নেই", u"Walang bukas na order"},
    {u"Not sent to the kitchen", u"کچن کو نہیں بھیجا گیا", u"किचन को नहीं भेजा गया", u"রান্নাঘরে পাঠানো হয়নি",
     u"Hindi pa naipadala sa kusina"},
    {u"On this device only", u"صرف اس ڈیوائس پر", u"केवल इस डिवाइस पर", u"শুধু এই ডিভাইসে", u"Sa device na ito lang"},
    // The tip.
    {u"Add a tip?", u"ٹپ شامل کریں؟", u"टिप जोड़ें?", u"টিপ যোগ করবেন?", u"Magdagdag ng tip?"},
    {u"The tip is paid on top of the bill and carries no VAT — it is recorded for the staff.",
     u"ٹپ بل کے اوپر ادا کی جاتی ہے اور اس پر VAT نہیں — یہ عملے کے لیے درج ہوتی ہے۔",
     u"टिप बिल के ऊपर दी जाती है और उस पर VAT नहीं लगता — यह स्टाफ़ के लिए दर्ज होती है।",
     u"টিপ বিলের ওপরে দেওয়া হয় এবং এতে VAT নেই — এটি কর্মীদের জন্য লেখা থাকে।",
     u"Ang tip ay binabayaran sa ibabaw ng bill at walang VAT — itinatala ito para sa staff."},
    {u"None", u"کوئی نہیں", u"कोई नहीं", u"কোনোটি না", u"Wala"},
    {u"Other amount", u"دوسری رقم", u"अन्य राशि", u"অন্য পরিমাণ", u"Ibang halaga"},
    {u"Tip amount", u"ٹپ کی رقم", u"टिप की राशि", u"টিপের পরিমাণ", u"Halaga ng tip"},
    {u"Bill", u"بل", u"बिल", u"বিল", u"Bill"},
    {u"Tip", u"ٹپ", u"टिप", u"টিপ", u"Tip"},
    {u"To pay", u"ادا کرنا ہے", u"भुगतान करना है", u"পরিশোধ করতে হবে", u"Babayaran"},
    {u"Continue to payment", u"ادائیگی کی طرف", u"भुगतान पर जाएँ", u"পেমেন্টে যান", u"Magpatuloy sa pagbabayad"},
    // The waiter's shift.
    {u"Open a shift to take payments", u"ادائیگیاں لینے کے لیے شفٹ کھولیں", u"भुगतान लेने के लिए शिफ़्ट खोलें",
     u"পেমেন্ট নিতে শিফট খুলুন", u"Magbukas ng shift para tumanggap ng bayad"},
    {u"Payments on the handheld go to a shift in your name that starts at zero and closes with a count, like the "
     u"cashier.",
     u"ہینڈ ہیلڈ پر ادائیگیاں آپ کے نام کی شفٹ میں جاتی ہیں جو صفر سے شروع ہو کر گنتی سے بند ہوتی ہے، کیشیئر کی طرح۔",
     u"हैंडहेल्ड पर भुगतान आपके नाम की शिफ़्ट में जाते हैं जो शून्य से शुरू होकर गिनती से बंद होती है, कैशियर की तरह।",
     u"হ্যান্ডহেল্ডের পেমেন্ট আপনার নামের শিফটে যায়, যা শূন্য থেকে শুরু হয়ে গণনা দিয়ে বন্ধ হয়, ক্যাশিয়ারের মতো।",
     u"Ang mga bayad sa handheld ay napupunta sa shift sa pangalan mo na nagsisimula sa zero at isinasara sa "
     u"pagbilang, gaya ng cashier."},
    {u"Open the shift", u"شفٹ کھولیں", u"शिफ़्ट खोलें", u"শিফট খুলুন", u"Buksan ang shift"},
    // The line menu and the table line.
    {u"Remove the line", u"لائن ہٹائیں", u"लाइन हटाएँ", u"লাইনটি সরান", u"Alisin ang linya"},
    {u"Void \"{0}\"", u"\"{0}\" منسوخ کریں", u"\"{0}\" रद्द करें", u"\"{0}\" বাতিল করুন", u"I-void ang \"{0}\""},
    {u"waiter {0}", u"ویٹر {0}", u"वेटर {0}", u"ওয়েটার {0}", u"waiter {0}"},
    {u"{0} min ago", u"{0} منٹ پہلے", u"{0} मिनट पहले", u"{0} মিনিট আগে", u"{0} min ang nakalipas"},
    // The split-bill dialog.
    {u"Split the bill · order #{0}", u"بل تقسیم کریں · آرڈر #{0}", u"बिल बाँटें · ऑर्डर #{0}", u"বিল ভাগ করুন · অর্ডার #{0}",
     u"Hatiin ang bill · order #{0}"},
    {u"How to split", u"تقسیم کا طریقہ", u"बाँटने का तरीका", u"ভাগ করার উপায়", u"Paano hahatiin"},
    {u"Equally", u"برابر", u"बराबर", u"সমানভাবে", u"Pantay"},
    {u"By items", u"اشیاء کے لحاظ سے", u"आइटम के अनुसार", u"আইটেম অনুযায়ী", u"Ayon sa item"},
    {u"By seat", u"نشست کے لحاظ سے", u"सीट के अनुसार", u"আসন অনুযায়ী", u"Ayon sa upuan"},
    {u"By amount", u"رقم کے لحاظ سے", u"राशि के अनुसार", u"পরিমাণ অনুযায়ী", u"Ayon sa halaga"},
    {u"Parts", u"حصے", u"हिस्से", u"অংশ", u"Mga bahagi"},
    {u"Parts {0}", u"حصے {0}", u"हिस्से {0}", u"অংশ {0}", u"Mga bahagi {0}"},
    {u"Add an amount", u"رقم شامل کریں", u"राशि जोड़ें", u"পরিমাণ যোগ করুন", u"Magdagdag ng halaga"},
    {u"Amount of part {0}", u"حصہ {0} کی رقم", u"हिस्सा {0} की राशि", u"অংশ {0}-এর পরিমাণ", u"Halaga ng bahagi {0}"},
    {u"Guest {0}", u"مہمان {0}", u"मेहमान {0}", u"অতিথি {0}", u"Bisita {0}"},
    {u"Part {0}", u"حصہ {0}", u"हिस्सा {0}", u"অংশ {0}", u"Bahagi {0}"},
    {u"{0}: part {1}", u"{0}: حصہ {1}", u"{0}: हिस्सा {1}", u"{0}: অংশ {1}", u"{0}: bahagi {1}"},
    {u"Each part is its own bill; the parts add up to the order total to the halala (the leftover halala on the first "
     u"part).",
     u"ہر حصہ الگ بل ہے؛ حصوں کا مجموعہ ہللہ تک آرڈر کے کل کے برابر ہے (بچی ہوئی ہللہ پہلے حصے پر)۔",
     u"हर हिस्सा अलग बिल है; हिस्सों का जोड़ हलाला तक ऑर्डर के कुल के बराबर है (बची हलाला पहले हिस्से पर)।",
     u"প্রতিটি অংশ আলাদা বিল; অংশগুলোর যোগফল হালালা পর্যন্ত অর্ডারের মোটের সমান (বাকি হালালা প্রথম অংশে)।",
     u"Bawat bahagi ay sariling bill; ang kabuuan ng mga bahagi ay katumbas ng kabuuan ng order hanggang halala (ang "
     u"natirang halala ay nasa unang bahagi)."},
    {u"Splitting into separate bills needs the server.", u"الگ بلوں میں تقسیم کے لیے سرور سے رابطہ ضروری ہے۔",
     u"अलग बिलों में बाँटने के लिए सर्वर से कनेक्शन ज़रूरी है।", u"আলাদা বিলে ভাগ করতে সার্ভারের সংযোগ লাগবে।",
     u"Kailangan ang server para hatiin sa magkakahiwalay na bill."},
    {u"Split", u"تقسیم کریں", u"बाँटें", u"ভাগ করুন", u"Hatiin"},
};

} // namespace

// "Parts", "Parts {0}" and "Part {0}" are separate keys: the first is a bare label, the second
// takes a value after the plural, and the third names one part by its number. "{0}: part {1}"
// takes two values, so their order matters: with Tea and 2 it reads "Tea: part 2".
L10nRows orderStepRows()
{
    // The quotation marks in the row for voiding a line are escaped characters of the text itself,
    // so the name that fills {0} comes without quotes.
    return rowsOf(kRows);
}

} // namespace pos
