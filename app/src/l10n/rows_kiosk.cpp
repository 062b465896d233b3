// The kiosk:
// English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// The payment messages must stay distinct in each language, because they tell the guest different
// things about money. No answer from the terminal means nothing was added, so pay at the counter.
// A payment that could not be completed may be tried again. An order that has gone to the counter
// is unpaid. A charged card needs just a tap on Pay and is not charged again. A translation that
// blurs the last case with the others could make a guest pay twice. That message also names the
// button, so it must follow any change to the "Pay" row.
const L10nRow kRows[] = {
    {u"The kiosk needs a staff member who may sell and create orders",
     u"کیوسک کو ایسے عملے کی ضرورت ہے جو فروخت کر سکے اور آرڈر بنا سکے",
     u"कियोस्क को ऐसे कर्मचारी की ज़रूरत है जो बिक्री कर सके और ऑर्डर बना सके",
     u"কিয়স্কের এমন কর্মী দরকার যিনি বিক্রি করতে ও অর্ডার তৈরি করতে পারেন",
     u"Kailangan ng kiosk ng staff na puwedeng magbenta at gumawa ng order"},
    {u"Switch user", u"صارف تبدیل کریں", u"उपयोगकर्ता बदलें", u"ব্যবহারকারী বদলান", u"Magpalit ng user"},
    {u"Touch anywhere to order", u"آرڈر کے لیے کہیں بھی چھوئیں", u"ऑर्डर के लिए कहीं भी छुएँ",
     u"অর্ডার করতে যেকোনো জায়গায় ছুঁয়ে দিন", u"Pindutin kahit saan para umorder"},
    {u"No internet — your order reaches the kitchen over the local network",
     u"انٹرنیٹ نہیں — آپ کا آرڈر مقامی نیٹ ورک سے کچن تک پہنچے گا",
     u"इंटरनेट नहीं — आपका ऑर्डर स्थानीय नेटवर्क से रसोई तक पहुँचेगा",
     u"ইন্টারনেট নেই — আপনার অর্ডার স্থানীয় নেটওয়ার্কে রান্নাঘরে পৌঁছাবে",
     u"Walang internet — aabot ang order mo sa kusina sa lokal na network"},
    {u"The menu is not available right now", u"مینو ابھی دستیاب نہیں", u"मेनू अभी उपलब्ध नहीं है",
     u"মেনু এখন পাওয়া যাচ্ছে না", u"Hindi available ang menu ngayon"},
    {u"Please order at the counter.", u"براہ کرم کاؤنٹر پر آرڈر کریں۔", u"कृपया काउंटर पर ऑर्डर करें।",
     u"অনুগ্রহ করে কাউন্টারে অর্ডার করুন।", u"Pakiorder sa counter."},
    {u"Sold out", u"ختم ہو گیا", u"बिक गया", u"বিক্রি শেষ", u"Ubos na"},
    {u"Add {0} to your order?", u"اپنے آرڈر میں {0} شامل کریں؟", u"अपने ऑर्डर में {0} जोड़ें?",
     u"আপনার অর্ডারে {0} যোগ করবেন?", u"Idagdag ang {0} sa order mo?"},
    {u"Add", u"شامل کریں", u"जोड़ें", u"যোগ করুন", u"Idagdag"},
    {u"Cart · {0} items", u"کارٹ · {0} آئٹمز", u"कार्ट · {0} आइटम", u"কার্ট · {0}টি আইটেম", u"Cart · {0} item"},
    {u"Cart · {0} item", u"کارٹ · {0} آئٹم", u"कार्ट · {0} आइटम", u"কার্ট · {0}টি আইটেম", u"Cart · {0} item"},
    {u"Pay", u"ادائیگی کریں", u"भुगतान करें", u"পরিশোধ করুন", u"Magbayad"},
    {u"Paying…", u"ادائیگی ہو رہی ہے…", u"भुगतान हो रहा है…", u"পরিশোধ হচ্ছে…", u"Nagbabayad…"},
    {u"Your order", u"آپ کا آرڈر", u"आपका ऑर्डर", u"আপনার অর্ডার", u"Ang order mo"},
    {u"Less", u"کم", u"कम", u"কম", u"Bawasan"},
    {u"More", u"زیادہ", u"ज़्यादा", u"বেশি", u"Dagdagan"},
    {u"Total incl. VAT", u"کل بشمول VAT", u"कुल VAT सहित", u"মোট VAT সহ", u"Kabuuan kasama ang VAT"},
    {u"Pay by card", u"کارڈ سے ادائیگی کریں", u"कार्ड से भुगतान करें", u"কার্ডে পরিশোধ করুন", u"Magbayad gamit ang card"},
    {u"Pay at the counter", u"کاؤنٹر پر ادائیگی کریں", u"काउंटर पर भुगतान करें", u"কাউন্টারে পরিশোধ করুন",
     u"Magbayad sa counter"},
    {u"Your order number", u"آپ کا آرڈر نمبر", u"आपका ऑर्डर नंबर", u"আপনার অর্ডার নম্বর", u"Numero ng order mo"},
    {u"Paid. Watch for your number on the ready board.", u"ادائیگی ہو گئی۔ تیار بورڈ پر اپنا نمبر دیکھتے رہیں۔",
     u"भुगतान हो गया। तैयार बोर्ड पर अपना नंबर देखते रहें।", u"পরিশোধ হয়েছে। প্রস্তুত বোর্ডে আপনার নম্বর দেখুন।",
     u"Bayad na. Abangan ang numero mo sa ready board."},
    {u"Pay at the counter with this number, then your order is prepared.",
     u"اس نمبر کے ساتھ کاؤنٹر پر ادائیگی کریں، پھر آپ کا آرڈر تیار ہوگا۔",
     u"इस नंबर के साथ काउंटर पर भुगतान करें, फिर आपका ऑर्डर तैयार होगा।",
     u"এই নম্বর দিয়ে কাউন্টারে পরিশোধ করুন, তারপর আপনার অর্ডার তৈরি হবে।",
     u"Magbayad sa counter gamit ang numerong ito, saka ihahanda ang order mo."},
    {u"New order", u"نیا آرڈر", u"नया ऑर्डर", u"নতুন অর্ডার", u"Bagong order"},
    {u"On this kiosk: no card payments, guests pay at the counter",
     u"اس کیوسک پر: کارڈ سے ادائیگی نہیں، مہمان کاؤنٹر پر ادائیگی کرتے ہیں",
     u"इस कियोस्क पर: कार्ड से भुगतान नहीं, मेहमान काउंटर पर भुगतान करते हैं",
     u"এই কিয়স্কে: কার্ডে পরিশোধ নেই, অতিথিরা কাউন্টারে পরিশোধ করেন",
     u"Sa kiosk na ito: walang bayad gamit ang card, sa counter magbabayad ang mga bisita"},
    {u"The card terminal did not answer and no payment was added. Please pay at the counter.",
     u"کارڈ ٹرمینل نے جواب نہیں دیا اور کوئی ادائیگی شامل نہیں ہوئی۔ براہ کرم کاؤنٹر پر ادائیگی کریں۔",
     u"कार्ड टर्मिनल ने जवाब नहीं दिया और कोई भुगतान नहीं जुड़ा। कृपया काउंटर पर भुगतान करें।",
     u"কার্ড টার্মিনাল সাড়া দেয়নি এবং কোনো পরিশোধ যোগ হয়নি। অনুগ্রহ করে কাউন্টারে পরিশোধ করুন।",
     u"Hindi sumagot ang card terminal at walang naidagdag na bayad. Magbayad po sa counter."},
    {u"The payment could not be completed. Try again or pay at the counter.",
     u"ادائیگی مکمل نہیں ہو سکی۔ دوبارہ کوشش کریں یا کاؤنٹر پر ادائیگی کریں۔",
     u"भुगतान पूरा नहीं हो सका। फिर से कोशिश करें या काउंटर पर भुगतान करें।",
     u"পরিশোধ সম্পন্ন করা যায়নি। আবার চেষ্টা করুন বা কাউন্টারে পরিশোধ করুন।",
     u"Hindi natapos ang bayad. Subukan ulit o magbayad sa counter."},
    {u"This order was not paid and has gone to the counter. Pay at the counter with this number.",
     u"اس آرڈر کی ادائیگی نہیں ہوئی اور یہ کاؤنٹر پر چلا گیا ہے۔ اس نمبر کے ساتھ کاؤنٹر پر ادائیگی کریں۔",
     u"इस ऑर्डर का भुगतान नहीं हुआ और यह काउंटर पर चला गया है। इस नंबर के साथ काउंटर पर भुगतान करें।",
     u"এই অর্ডারের পরিশোধ হয়নি এবং এটি কাউন্টারে গেছে। এই নম্বর দিয়ে কাউন্টারে পরিশোধ করুন।",
     u"Hindi nabayaran ang order na ito at napunta na sa counter. Magbayad sa counter gamit ang numerong ito."},
    {u"The order could not be sent. Please try again.", u"آرڈر نہیں بھیجا جا سکا۔ براہ کرم دوبارہ کوشش کریں۔",
     u"ऑर्डर नहीं भेजा जा सका। कृपया फिर से कोशिश करें।", u"অর্ডার পাঠানো যায়নি। অনুগ্রহ করে আবার চেষ্টা করুন।",
     u"Hindi naipadala ang order. Pakisubukan ulit."},
    {u"Your card was charged. Tap Pay to finish your order; it is not charged again.",
     u"آپ کے کارڈ سے رقم لی جا چکی ہے۔ آرڈر مکمل کرنے کے لیے ادائیگی دبائیں؛ دوبارہ رقم نہیں لی جائے گی۔",
     u"आपके कार्ड से भुगतान हो चुका है। ऑर्डर पूरा करने के लिए भुगतान दबाएँ; दोबारा पैसे नहीं लिए जाएँगे।",
     u"আপনার কার্ড থেকে টাকা নেওয়া হয়েছে। অর্ডার শেষ করতে পরিশোধ চাপুন; আবার টাকা নেওয়া হবে না।",
     u"Nasingil na ang card mo. I-tap ang Magbayad para matapos ang order; hindi na ito sisingilin ulit."},
};

} // namespace

// Hands over texts for guests and a few for staff, such as the one on who may run the kiosk. Slots
// are still open in the result: with Cola, "Add {0} to your order?" reads "Add Cola to your
// order?", while the Urdu and Hindi texts name the order first and the product after it. For
// carts, 1 belongs with "Cart · {0} item" and 3 with "Cart · {0} items". Nothing here picks
// between the two, so the caller has to choose the key by the count before it fills the slot.
L10nRows kioskRows()
{
    // Some keys in this table also occur in others with different texts. "Your order" and "Pay by
    // card" are in the customer display rows, where the first differs in Filipino and the second
    // in Urdu, and "Sold out" is in the cashier rows. A correction made here does not carry over,
    // so look for the key in the other tables first. The two closing messages are not
    // interchangeable either: "Paid. Watch for your number..." fits an order that is settled,
    // while "Pay at the counter with this number..." says that preparation starts after payment.
    return rowsOf(kRows);
}

} // namespace pos
