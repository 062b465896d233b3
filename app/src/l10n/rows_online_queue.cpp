// The queue of waiting delivery-app orders and the cashier's online tab:
// English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// Provides the texts for the queue of delivery-app orders and for the online tab of the cashier,
// from the waiting count to the accept and reject buttons. Both views share one table, and the
// comment inside it only marks where the second group starts; to the compiler it is a single
// array. onlineQueueRows returns that array by way of rowsOf, with the counts, minutes and order
// numbers still open as {0}.
const L10nRow kRows[] = {
    {u"Online orders waiting", u"آن لائن آرڈر منتظر", u"ऑनलाइन ऑर्डर प्रतीक्षा में", u"অনলাইন অর্ডার অপেক্ষায়",
     u"Mga online order na naghihintay"},
    {u"Online orders waiting · {0}", u"آن لائن آرڈر منتظر · {0}", u"ऑनलाइन ऑर्डर प्रतीक्षा में · {0}",
     u"অনলাইন অর্ডার অপেক্ষায় · {0}", u"Mga online order na naghihintay · {0}"},
    {u"You do not have \"manage orders\" — you can see the orders; a shift manager accepts or rejects.",
     u"آپ کے پاس \"آرڈرز کا انتظام\" نہیں — آپ آرڈر دیکھ سکتے ہیں؛ قبول یا مسترد شفٹ مینیجر کرتا ہے۔",
     u"आपके पास \"ऑर्डर प्रबंधन\" नहीं है — आप ऑर्डर देख सकते हैं; स्वीकार या अस्वीकार शिफ्ट मैनेजर करता है।",
     u"আপনার \"অর্ডার পরিচালনা\" অনুমতি নেই — আপনি অর্ডার দেখতে পারেন; গ্রহণ বা প্রত্যাখ্যান শিফট ম্যানেজার করেন।",
     u"Wala kang \"manage orders\" — makikita mo ang mga order; ang shift manager ang tumatanggap o tumatanggi."},
    {u"Offline — accepting or rejecting needs the server.", u"آف لائن — قبول یا مسترد کرنے کے لیے سرور درکار ہے۔",
     u"ऑफ़लाइन — स्वीकार या अस्वीकार करने के लिए सर्वर चाहिए।", u"অফলাইন — গ্রহণ বা প্রত্যাখ্যানের জন্য সার্ভার দরকার।",
     u"Offline — kailangan ang server para tumanggap o tumanggi."},
    {u"Offline", u"آف لائن", u"ऑफ़लाइन", u"অফলাইন", u"Offline"},
    {u"Delivery-app orders come from the server. Check the connection — they show here as soon as it is back.",
     u"ڈیلیوری ایپ کے آرڈر سرور سے آتے ہیں۔ کنکشن چیک کریں — واپس آتے ہی یہاں نظر آئیں گے۔",
     u"डिलीवरी ऐप के ऑर्डर सर्वर से आते हैं। कनेक्शन जाँचें — लौटते ही यहाँ दिखेंगे।",
     u"ডেলিভারি অ্যাপের অর্ডার সার্ভার থেকে আসে। সংযোগ দেখুন — ফিরলেই এখানে দেখা যাবে।",
     u"Galing sa server ang mga order ng delivery app. Tingnan ang koneksyon — lalabas sila rito pagbalik nito."},
    {u"No orders waiting", u"کوئی آرڈر منتظر نہیں", u"कोई ऑर्डर प्रतीक्षा में नहीं", u"কোনো অর্ডার অপেক্ষায় নেই",
     u"Walang naghihintay na order"},
    {u"Delivery-app orders show here as they arrive, with a sound.",
     u"ڈیلیوری ایپ کے آرڈر آتے ہی یہاں آواز کے ساتھ نظر آتے ہیں۔", u"डिलीवरी ऐप के ऑर्डर आते ही यहाँ आवाज़ के साथ दिखते हैं।",
     u"ডেলিভারি অ্যাপের অর্ডার আসামাত্র এখানে শব্দসহ দেখা যায়।",
     u"Lumalabas dito ang mga order ng delivery app pagdating nila, may kasamang tunog."},
    {u"{0} min ago", u"{0} منٹ پہلے", u"{0} मिनट पहले", u"{0} মিনিট আগে", u"{0} min ang nakalipas"},
    {u"{0} min", u"{0} منٹ", u"{0} मिनट", u"{0} মিনিট", u"{0} min"},
    {u"Total", u"کل", u"कुल", u"মোট", u"Kabuuan"},
    {u"Prep time", u"تیاری کا وقت", u"तैयारी का समय", u"প্রস্তুতির সময়", u"Oras ng paghahanda"},
    {u"Reject", u"مسترد کریں", u"अस्वीकार करें", u"প্রত্যাখ্যান", u"Tanggihan"},
    {u"Accept · {0} min", u"قبول کریں · {0} منٹ", u"स्वीकार करें · {0} मिनट", u"গ্রহণ · {0} মিনিট",
     u"Tanggapin · {0} min"},
    // The cashier's online tab.
    {u"Online · {0}", u"آن لائن · {0}", u"ऑनलाइन · {0}", u"অনলাইন · {0}", u"Online · {0}"},
    {u"Online orders waiting: {0}", u"آن لائن آرڈر منتظر: {0}", u"ऑनलाइन ऑर्डर प्रतीक्षा में: {0}",
     u"অনলাইন অর্ডার অপেক্ষায়: {0}", u"Mga online order na naghihintay: {0}"},
    {u"Reject order #{0}", u"آرڈر #{0} مسترد کریں", u"ऑर्डर #{0} अस्वीकार करें", u"অর্ডার #{0} প্রত্যাখ্যান",
     u"Tanggihan ang order #{0}"},
};

} // namespace

// The row "{0} min ago" is also in the table of the order steps, and "{0} min" in the
// restaurant's, with the same translations in both places. Change them together, or one key will
// carry two different wordings.
L10nRows onlineQueueRows()
{
    return rowsOf(kRows);
}

} // namespace pos
