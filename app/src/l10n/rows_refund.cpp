// The refund screen: English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// Contains the wording of a refund from start to end: finding the receipt, choosing items and
// their condition, giving a reason, picking the method and issuing the credit note. The rows
// follow roughly the order in which the user meets them, though no code here depends on that
// order. refundRows gives the table to rowsOf and returns the result, with invoice numbers,
// quantities and amounts still to be filled in.
const L10nRow kRows[] = {
    {u"Refund", u"ریفنڈ", u"रिफंड", u"রিফান্ড", u"Refund"},
    {u"Refund · invoice {0}", u"ریفنڈ · انوائس {0}", u"रिफंड · इनवॉइस {0}", u"রিফান্ড · ইনভয়েস {0}",
     u"Refund · invoice {0}"},
    {u"Back", u"واپس", u"वापस", u"ফিরে যান", u"Bumalik"},
    {u"You cannot issue refunds", u"آپ ریفنڈ جاری نہیں کر سکتے", u"आप रिफंड जारी नहीं कर सकते",
     u"আপনি রিফান্ড দিতে পারবেন না", u"Hindi ka puwedeng mag-refund"},
    {u"Scan the receipt barcode or type the invoice number", u"رسید کا بارکوڈ اسکین کریں یا انوائس نمبر لکھیں",
     u"रसीद का बारकोड स्कैन करें या इनवॉइस नंबर लिखें", u"রসিদের বারকোড স্ক্যান করুন বা ইনভয়েস নম্বর লিখুন",
     u"I-scan ang barcode ng resibo o i-type ang numero ng invoice"},
    {u"Invoice number", u"انوائس نمبر", u"इनवॉइस नंबर", u"ইনভয়েস নম্বর", u"Numero ng invoice"},
    {u"Find", u"تلاش کریں", u"खोजें", u"খুঁজুন", u"Hanapin"},
    {u"Latest receipts on this device", u"اس ڈیوائس کی تازہ رسیدیں", u"इस डिवाइस की हाल की रसीदें",
     u"এই ডিভাইসের সাম্প্রতিক রসিদ", u"Mga pinakabagong resibo sa device na ito"},
    {u"Choose the returned items", u"واپس کی گئی اشیاء منتخب کریں", u"लौटाई गई वस्तुएँ चुनें",
     u"ফেরত দেওয়া পণ্য বেছে নিন", u"Piliin ang mga ibinalik na item"},
    {u"Already fully returned", u"پہلے ہی مکمل واپس ہو چکا", u"पहले ही पूरा लौटाया जा चुका", u"আগেই পুরো ফেরত দেওয়া হয়েছে",
     u"Naibalik na nang buo"},
    {u"Left {0}", u"باقی {0}", u"शेष {0}", u"বাকি {0}", u"Natitira {0}"},
    {u"Less", u"کم کریں", u"कम करें", u"কমান", u"Bawasan"},
    {u"More", u"بڑھائیں", u"बढ़ाएँ", u"বাড়ান", u"Dagdagan"},
    {u"Damaged — booked as waste", u"خراب — ضیاع میں درج", u"क्षतिग्रस्त — बर्बादी में दर्ज", u"ক্ষতিগ্রস্ত — অপচয় হিসেবে লেখা",
     u"Sira — itatala bilang sayang"},
    {u"Resellable", u"دوبارہ فروخت کے قابل", u"दोबारा बेचने योग्य", u"আবার বিক্রয়যোগ্য", u"Maibebenta pa"},
    {u"Reason", u"وجہ", u"कारण", u"কারণ", u"Dahilan"},
    {u"Wrong order", u"غلط آرڈر", u"गलत ऑर्डर", u"ভুল অর্ডার", u"Maling order"},
    {u"Delay", u"تاخیر", u"देरी", u"দেরি", u"Pagkaantala"},
    {u"Defective item", u"خراب چیز", u"खराब वस्तु", u"ত্রুটিপূর্ণ পণ্য", u"Depektibong item"},
    {u"Customer changed mind", u"گاہک نے ارادہ بدل لیا", u"ग्राहक ने मन बदल लिया", u"গ্রাহক মত বদলেছেন",
     u"Nagbago ang isip ng customer"},
    {u"Other", u"دیگر", u"अन्य", u"অন্য", u"Iba pa"},
    {u"Type the reason", u"وجہ لکھیں", u"कारण लिखें", u"কারণ লিখুন", u"I-type ang dahilan"},
    {u"Refund method", u"ریفنڈ کا طریقہ", u"रिफंड का तरीका", u"রিফান্ডের পদ্ধতি", u"Paraan ng refund"},
    {u"{0} · needs a connection", u"{0} · کنکشن درکار", u"{0} · कनेक्शन चाहिए", u"{0} · সংযোগ দরকার",
     u"{0} · kailangan ng koneksyon"},
    {u"A credit note linked to the original invoice is issued and reported to ZATCA.",
     u"اصل انوائس سے منسلک کریڈٹ نوٹ جاری ہو کر ZATCA کو رپورٹ ہوتا ہے۔",
     u"मूल इनवॉइस से जुड़ा क्रेडिट नोट जारी होकर ZATCA को रिपोर्ट होता है।",
     u"মূল ইনভয়েসের সাথে যুক্ত একটি ক্রেডিট নোট জারি হয়ে ZATCA-তে জানানো হয়।",
     u"Maglalabas ng credit note na naka-link sa orihinal na invoice at iuulat ito sa ZATCA."},
    {u"Another receipt", u"دوسری رسید", u"दूसरी रसीद", u"অন্য রসিদ", u"Ibang resibo"},
    {u"Issue refund", u"ریفنڈ جاری کریں", u"रिफंड जारी करें", u"রিফান্ড দিন", u"Mag-refund"},
    {u"This {0} refund needs a supervisor PIN.", u"اس {0} ریفنڈ کے لیے سپروائزر PIN درکار ہے۔",
     u"इस {0} रिफंड के लिए सुपरवाइज़र PIN चाहिए।", u"এই {0} রিফান্ডে সুপারভাইজারের PIN লাগবে।",
     u"Kailangan ng PIN ng supervisor para sa refund na {0}."},
    {u"Gift card to refund to", u"جس گفٹ کارڈ میں رقم واپس ہو", u"जिस गिफ्ट कार्ड में रकम लौटे", u"যে গিফট কার্ডে টাকা ফেরত যাবে",
     u"Gift card na pagbabalikan ng halaga"},
};

} // namespace

// The mark in "{0} · needs a connection" comes first because the text is built around the name of
// a refund method: with Card it becomes "Card · needs a connection". In the row about the
// supervisor's PIN, {0} stands in the middle of the sentence, and in Filipino at its end.
L10nRows refundRows()
{
    // ZATCA and PIN are left in Latin letters in each translation, so a search for either finds
    // all the cells to change.
    return rowsOf(kRows);
}

} // namespace pos
