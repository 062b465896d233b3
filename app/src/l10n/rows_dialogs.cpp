// The quick product, sale options, receipt sending and attendance dialogs: English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// The keys stand in ascending order, with the one that begins with a quotation mark first and
// "Send" ahead of "Send receipt". Putting a new row in its sorted place makes an existing key easy
// to spot. Limits are written into the texts: the 15% VAT and the minimum of 2 characters appear
// in the key and in each translation, so changing one means editing five strings, and the places
// that use the key as well. The table states these limits but does not check them. VAT, CR, QR and
// ZATCA keep their Latin letters in the translations.
const L10nRow kRows[] = {
    {u"\"{0}\" has no VAT number or CR. Add it on the customer card in the dashboard.",
     u"\"{0}\" کا کوئی VAT نمبر یا CR نہیں۔ اسے ڈیش بورڈ میں گاہک کے کارڈ پر شامل کریں۔",
     u"\"{0}\" का कोई VAT नंबर या CR नहीं है। इसे डैशबोर्ड में ग्राहक के कार्ड पर जोड़ें।",
     u"\"{0}\" এর কোনো VAT নম্বর বা CR নেই। ড্যাশবোর্ডে গ্রাহকের কার্ডে এটি যোগ করুন।",
     u"Walang VAT number o CR ang \"{0}\". Idagdag ito sa customer card sa dashboard."},
    {u"A description and a price including 15% VAT. Save it as a product to find it later.",
     u"تفصیل اور 15% VAT سمیت قیمت۔ بعد میں ڈھونڈنے کے لیے اسے پروڈکٹ کے طور پر محفوظ کریں۔",
     u"विवरण और 15% VAT सहित कीमत। बाद में ढूँढने के लिए इसे उत्पाद के रूप में सहेजें।",
     u"একটি বিবরণ এবং 15% VAT সহ মূল্য। পরে খুঁজে পেতে এটি পণ্য হিসেবে সংরক্ষণ করুন।",
     u"Isang paglalarawan at presyong kasama ang 15% VAT. I-save ito bilang produkto para mahanap mamaya."},
    {u"Barcode (optional)", u"بارکوڈ (اختیاری)", u"बारकोड (वैकल्पिक)", u"বারকোড (ঐচ্ছিক)", u"Barcode (opsyonal)"},
    {u"Before the quote", u"کوٹیشن سے پہلے", u"कोटेशन से पहले", u"কোটেশনের আগে", u"Bago ang quote"},
    {u"Channel", u"چینل", u"चैनल", u"চ্যানেল", u"Channel"},
    {u"Choose the business customer first.", u"پہلے کاروباری گاہک منتخب کریں۔", u"पहले व्यावसायिक ग्राहक चुनें।",
     u"প্রথমে ব্যবসায়িক গ্রাহক বেছে নিন।", u"Piliin muna ang business customer."},
    {u"Consent for this document only — not for marketing messages.",
     u"صرف اس دستاویز کے لیے رضامندی — مارکیٹنگ پیغامات کے لیے نہیں۔",
     u"केवल इस दस्तावेज़ के लिए सहमति — मार्केटिंग संदेशों के लिए नहीं।",
     u"শুধু এই নথির জন্য সম্মতি — বিপণন বার্তার জন্য নয়।",
     u"Pahintulot para sa dokumentong ito lamang — hindi para sa mga marketing message."},
    {u"Description", u"تفصیل", u"विवरण", u"বিবরণ", u"Paglalarawan"},
    {u"Email", u"ای میل", u"ईमेल", u"ইমেইল", u"Email"},
    {u"Invoice QR code", u"انوائس کا QR کوڈ", u"इनवॉइस का QR कोड", u"ইনভয়েসের QR কোড", u"QR code ng invoice"},
    {u"Mobile number", u"موبائل نمبر", u"मोबाइल नंबर", u"মোবাইল নম্বর", u"Numero ng mobile"},
    {u"Needs the products permission", u"مصنوعات کی اجازت درکار ہے", u"उत्पादों की अनुमति चाहिए",
     u"পণ্যের অনুমতি প্রয়োজন", u"Kailangan ang pahintulot sa mga produkto"},
    {u"No salesperson", u"کوئی سیلز پرسن نہیں", u"कोई विक्रेता नहीं", u"কোনো বিক্রেতা নেই", u"Walang salesperson"},
    {u"Open the quote", u"کوٹیشن کھولیں", u"कोटेशन खोलें", u"কোটেশন খুলুন", u"Buksan ang quote"},
    {u"QR on screen", u"اسکرین پر QR", u"स्क्रीन पर QR", u"স্ক্রিনে QR", u"QR sa screen"},
    {u"Quote number", u"کوٹیشن نمبر", u"कोटेशन नंबर", u"কোটেশন নম্বর", u"Numero ng quote"},
    {u"Quote {0} loaded", u"کوٹیشن {0} لوڈ ہو گئی", u"कोटेशन {0} लोड हो गया", u"কোটেশন {0} লোড হয়েছে",
     u"Na-load ang quote {0}"},
    {u"Receipt sent", u"رسید بھیج دی گئی", u"रसीद भेज दी गई", u"রসিদ পাঠানো হয়েছে", u"Naipadala ang resibo"},
    {u"Save as a new product", u"نئی پروڈکٹ کے طور پر محفوظ کریں", u"नए उत्पाद के रूप में सहेजें",
     u"নতুন পণ্য হিসেবে সংরক্ষণ করুন", u"I-save bilang bagong produkto"},
    {u"Scan the invoice code", u"انوائس کا کوڈ اسکین کریں", u"इनवॉइस कोड स्कैन करें", u"ইনভয়েস কোড স্ক্যান করুন",
     u"I-scan ang code ng invoice"},
    {u"Scan the quote barcode or type its number. Needs a connection.",
     u"کوٹیشن کا بارکوڈ اسکین کریں یا اس کا نمبر لکھیں۔ کنکشن درکار ہے۔",
     u"कोटेशन का बारकोड स्कैन करें या उसका नंबर लिखें। कनेक्शन चाहिए।",
     u"কোটেশনের বারকোড স্ক্যান করুন বা এর নম্বর লিখুন। সংযোগ প্রয়োজন।",
     u"I-scan ang barcode ng quote o i-type ang numero nito. Kailangan ng koneksyon."},
    {u"Send", u"بھیجیں", u"भेजें", u"পাঠান", u"Ipadala"},
    {u"Send receipt", u"رسید بھیجیں", u"रसीद भेजें", u"রসিদ পাঠান", u"Ipadala ang resibo"},
    {u"Send the receipt", u"رسید بھیجیں", u"रसीद भेजें", u"রসিদটি পাঠান", u"Ipadala ang resibo"},
    {u"Standard invoices are issued online only.", u"معیاری انوائس صرف آن لائن جاری ہوتی ہیں۔",
     u"मानक इनवॉइस केवल ऑनलाइन जारी होते हैं।", u"স্ট্যান্ডার্ড ইনভয়েস শুধু অনলাইনে জারি হয়।",
     u"Online lamang naglalabas ng standard invoice."},
    {u"The customer agreed to receive this receipt on this channel",
     u"گاہک نے اس چینل پر یہ رسید وصول کرنے پر رضامندی دی", u"ग्राहक ने इस चैनल पर यह रसीद पाने की सहमति दी",
     u"গ্রাহক এই চ্যানেলে এই রসিদ পেতে সম্মত হয়েছেন", u"Pumayag ang customer na matanggap ang resibong ito sa channel na ito"},
    {u"The invoice link was sent to {0}.", u"انوائس کا لنک {0} کو بھیج دیا گیا۔", u"इनवॉइस का लिंक {0} को भेज दिया गया।",
     u"ইনভয়েসের লিংক {0} এ পাঠানো হয়েছে।", u"Naipadala ang link ng invoice sa {0}."},
    {u"The sale counts towards their commission.", u"یہ فروخت ان کے کمیشن میں شمار ہوتی ہے۔",
     u"यह बिक्री उनके कमीशन में गिनी जाती है।", u"এই বিক্রয় তাদের কমিশনে গণনা হয়।",
     u"Mabibilang ang benta sa kanilang komisyon."},
    {u"The tax invoice code — readable by the ZATCA app.", u"ٹیکس انوائس کا کوڈ — ZATCA ایپ اسے پڑھ سکتی ہے۔",
     u"टैक्स इनवॉइस का कोड — ZATCA ऐप इसे पढ़ सकता है।", u"ট্যাক্স ইনভয়েসের কোড — ZATCA অ্যাপ এটি পড়তে পারে।",
     u"Ang code ng tax invoice — nababasa ng ZATCA app."},
    {u"Type a description (2+ characters) and a price above zero.",
     u"تفصیل (کم از کم 2 حروف) اور صفر سے زیادہ قیمت لکھیں۔", u"विवरण (कम से कम 2 अक्षर) और शून्य से अधिक कीमत लिखें।",
     u"একটি বিবরণ (কমপক্ষে 2 অক্ষর) এবং শূন্যের বেশি মূল্য লিখুন।",
     u"Mag-type ng paglalarawan (2+ character) at presyong higit sa zero."},
};

} // namespace

// Delivers complete sentences and labels in which at most one slot, {0}, is left to fill. For a
// quote numbered 7, "Quote {0} loaded" becomes "Quote 7 loaded" and the Filipino "Na-load ang
// quote 7", so the number may land in another place. The row about a missing VAT number or CR
// already has quotation marks around {0}, so the customer's name must be passed without them.
// "Send receipt" and "Send the receipt" are two keys although just their Bengali texts differ, and
// a change to one does not reach the other.
L10nRows dialogRows()
{
    // The name kRows resolves to the array in this file, not to those of the other row files. This
    // matters for "Invoice QR code", which is a key here and in the customer display rows: the
    // Urdu and Filipino texts agree, but the Hindi and Bengali ones use a different word for the
    // invoice. Whoever changes that label has to decide for each table whether the cashier's
    // dialogs, the customer's screen or both should read differently.
    return rowsOf(kRows);
}

} // namespace pos
