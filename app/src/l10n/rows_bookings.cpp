// The bookings screen: English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// Supplies the wording for the appointment list, check-in, performers, packages and the messages
// that stop a sale, and bookingRows exposes it. Whole sentences are stored instead of fragments
// because the languages place values differently: "Check in {0}" starts with {0} in Urdu, Hindi
// and Bengali and ends with it in Filipino. Markers therefore go by number, not by position. The
// same value can change number between keys: the session count is {0} in "{0} sessions left" but
// {1} in "{0}: {1} sessions left". With 3 as the count, the first reads "3 sessions left".
const L10nRow kRows[] = {
    {u"A new day began and the appointments are being refreshed. Pick the appointment again.", u"نیا دن شروع ہو گیا اور ملاقاتیں تازہ ہو رہی ہیں۔ ملاقات دوبارہ منتخب کریں۔", u"नया दिन शुरू हुआ और अपॉइंटमेंट ताज़ा हो रहे हैं। अपॉइंटमेंट फिर से चुनें।", u"নতুন দিন শুরু হয়েছে এবং অ্যাপয়েন্টমেন্ট হালনাগাদ হচ্ছে। অ্যাপয়েন্টমেন্ট আবার বেছে নিন।", u"Nagsimula ang bagong araw at nire-refresh ang mga appointment. Piliin muli ang appointment."},
    {u"Appointments are booked on the booking page or in the dashboard and show here.", u"ملاقاتیں بکنگ صفحے یا ڈیش بورڈ سے بک ہوتی ہیں اور یہاں دکھائی دیتی ہیں۔", u"अपॉइंटमेंट बुकिंग पेज या डैशबोर्ड से बुक होते हैं और यहाँ दिखते हैं।", u"অ্যাপয়েন্টমেন্ট বুকিং পেজ বা ড্যাশবোর্ডে বুক হয় এবং এখানে দেখা যায়।", u"Naka-book ang mga appointment sa booking page o sa dashboard at lumalabas dito."},
    {u"Appointments, check-in and assigning need the server. Check the connection, then retry.", u"ملاقاتوں، آمد درج کرنے اور مقرر کرنے کے لیے سرور درکار ہے۔ کنکشن چیک کریں، پھر دوبارہ کوشش کریں۔", u"अपॉइंटमेंट, आगमन दर्ज करने और तय करने के लिए सर्वर चाहिए। कनेक्शन जाँचें, फिर दोबारा कोशिश करें।", u"অ্যাপয়েন্টমেন্ট, আগমন নথিভুক্ত ও নির্ধারণের জন্য সার্ভার দরকার। সংযোগ দেখে আবার চেষ্টা করুন।", u"Kailangan ng server ang mga appointment, check-in at pagtatalaga. Tingnan ang koneksyon, saka subukang muli."},
    {u"Assign performer", u"انجام دینے والا مقرر کریں", u"सेवा देने वाला तय करें", u"সেবা প্রদানকারী নির্ধারণ করুন", u"Magtalaga ng gagawa"},
    {u"Awaiting confirmation", u"تصدیق کا انتظار", u"पुष्टि की प्रतीक्षा", u"নিশ্চিতকরণের অপেক্ষায়", u"Naghihintay ng kumpirmasyon"},
    {u"Check in", u"آمد درج کریں", u"आगमन दर्ज करें", u"আগমন নথিভুক্ত করুন", u"I-check in"},
    {u"Check in {0}", u"{0} کی آمد درج کریں", u"{0} का आगमन दर्ज करें", u"{0}-এর আগমন নথিভুক্ত করুন", u"I-check in si {0}"},
    {u"Checked in", u"پہنچ گئے", u"पहुँच गए", u"পৌঁছেছেন", u"Naka-check in"},
    {u"Complete the appointment", u"ملاقات مکمل کریں", u"अपॉइंटमेंट पूरा करें", u"অ্যাপয়েন্টমেন্ট সম্পন্ন করুন", u"Tapusin ang appointment"},
    {u"Completed", u"مکمل", u"पूरा हुआ", u"সম্পন্ন", u"Tapos na"},
    {u"Confirmed", u"تصدیق شدہ", u"पुष्टि हुई", u"নিশ্চিত", u"Kumpirmado"},
    {u"Confirmed · deposit {0}", u"تصدیق شدہ · بیعانہ {0}", u"पुष्टि हुई · अग्रिम {0}", u"নিশ্চিত · অগ্রিম {0}", u"Kumpirmado · deposito {0}"},
    {u"Due", u"واجب الادا", u"देय", u"প্রদেয়", u"Babayaran"},
    {u"No appointments today", u"آج کوئی ملاقات نہیں", u"आज कोई अपॉइंटमेंट नहीं", u"আজ কোনো অ্যাপয়েন্টমেন্ট নেই", u"Walang appointment ngayon"},
    {u"No performers for this branch. Add them in the dashboard → Bookings.", u"اس برانچ کے لیے کوئی سروس دینے والا نہیں۔ انہیں ڈیش بورڈ ← بکنگز میں شامل کریں۔", u"इस शाखा के लिए कोई सेवा देने वाला नहीं। उन्हें डैशबोर्ड → बुकिंग में जोड़ें।", u"এই শাখার কোনো সেবা প্রদানকারী নেই। ড্যাশবোর্ড → বুকিং-এ তাদের যোগ করুন।", u"Walang gagawa para sa branch na ito. Idagdag sila sa dashboard → Bookings."},
    {u"Offline — appointments need the server.", u"آف لائن — ملاقاتوں کے لیے سرور درکار ہے۔", u"ऑफ़लाइन — अपॉइंटमेंट के लिए सर्वर चाहिए।", u"অফলাইন — অ্যাপয়েন্টমেন্টের জন্য সার্ভার দরকার।", u"Offline — kailangan ng server ang mga appointment."},
    {u"Offline — last updated {0}. Check-in and assigning come back with the connection; sales are saved on the device.", u"آف لائن — آخری اپ ڈیٹ {0}۔ آمد درج کرنا اور مقرر کرنا کنکشن کے ساتھ واپس آئیں گے؛ فروخت آلے پر محفوظ ہوتی ہے۔", u"ऑफ़लाइन — आख़िरी अपडेट {0}। आगमन दर्ज करना और तय करना कनेक्शन के साथ लौटेंगे; बिक्री डिवाइस पर सहेजी जाती है।", u"অফলাইন — শেষ হালনাগাদ {0}। আগমন নথিভুক্ত ও নির্ধারণ সংযোগ ফিরলে চালু হবে; বিক্রি ডিভাইসে সংরক্ষিত হয়।", u"Offline — huling update {0}. Babalik ang check-in at pagtatalaga kasama ng koneksyon; naka-save sa device ang mga benta."},
    {u"One package session covers it — nothing to pay.", u"پیکج کا ایک سیشن اس کا احاطہ کرتا ہے — کچھ ادا نہیں کرنا۔", u"पैकेज का एक सत्र इसे कवर करता है — कुछ भुगतान नहीं करना।", u"প্যাকেজের একটি সেশনে এটি হয়ে যায় — কিছু দিতে হবে না।", u"Sakop ito ng isang session ng package — walang babayaran."},
    {u"One package session of \"{0}\" covers it — nothing to pay.", u"پیکج «{0}» کا ایک سیشن اس کا احاطہ کرتا ہے — کچھ ادا نہیں کرنا۔", u"पैकेज «{0}» का एक सत्र इसे कवर करता है — कुछ भुगतान नहीं करना।", u"প্যাকেজ «{0}»-এর একটি সেশনে এটি হয়ে যায় — কিছু দিতে হবে না।", u"Sakop ito ng isang session ng package na \"{0}\" — walang babayaran."},
    {u"Paid in cash, by card, or from the customer's balance (wallet, points, gift card).", u"نقد، کارڈ یا گاہک کے بیلنس (والیٹ، پوائنٹس، گفٹ کارڈ) سے ادا کیا جاتا ہے۔", u"नकद, कार्ड या ग्राहक के बैलेंस (वॉलेट, पॉइंट, गिफ़्ट कार्ड) से भुगतान होता है।", u"নগদ, কার্ড বা গ্রাহকের ব্যালেন্স (ওয়ালেট, পয়েন্ট, গিফট কার্ড) থেকে পরিশোধ হয়।", u"Binabayaran ng cash, card, o mula sa balanse ng customer (wallet, points, gift card)."},
    {u"Performer · {0}", u"انجام دینے والا · {0}", u"सेवा देने वाला · {0}", u"সেবা প্রদানকারী · {0}", u"Gagawa · {0}"},
    {u"Performer: {0}", u"انجام دینے والا: {0}", u"सेवा देने वाला: {0}", u"সেবা প্রদানকারী: {0}", u"Gagawa: {0}"},
    {u"Pick an appointment to see it.", u"دیکھنے کے لیے ایک ملاقات منتخب کریں۔", u"देखने के लिए एक अपॉइंटमेंट चुनें।", u"দেখতে একটি অ্যাপয়েন্টমেন্ট বেছে নিন।", u"Pumili ng appointment para makita ito."},
    {u"The appointment is completed and tied to invoice {0}.", u"ملاقات مکمل ہو گئی اور انوائس {0} سے منسلک ہے۔", u"अपॉइंटमेंट पूरा हुआ और इनवॉइस {0} से जुड़ गया।", u"অ্যাপয়েন্টমেন্ট সম্পন্ন হয়েছে এবং ইনভয়েস {0}-এর সাথে যুক্ত।", u"Tapos na ang appointment at nakakabit sa invoice {0}."},
    {u"The appointment is completed.", u"ملاقات مکمل ہو چکی ہے۔", u"अपॉइंटमेंट पूरा हो चुका है।", u"অ্যাপয়েন্টমেন্ট সম্পন্ন হয়ে গেছে।", u"Tapos na ang appointment."},
    {u"The booking has a paid deposit. Convert it to an invoice in the dashboard so the deposit is deducted and nothing is paid twice.", u"بکنگ پر بیعانہ ادا ہو چکا ہے۔ اسے ڈیش بورڈ میں انوائس میں بدلیں تاکہ بیعانہ منہا ہو اور دو بار ادائیگی نہ ہو۔", u"बुकिंग पर अग्रिम चुकाया गया है। इसे डैशबोर्ड में इनवॉइस में बदलें ताकि अग्रिम घटे और दो बार भुगतान न हो।", u"বুকিংয়ে অগ্রিম পরিশোধিত। ড্যাশবোর্ডে এটিকে ইনভয়েসে রূপান্তর করুন যাতে অগ্রিম বাদ যায় এবং দুবার পরিশোধ না হয়।", u"May bayad nang deposito ang booking. Gawin itong invoice sa dashboard para maibawas ang deposito at walang dobleng bayad."},
    {u"The cart has items of another sale. Finish or hold that sale first.", u"ٹوکری میں کسی اور فروخت کی اشیاء ہیں۔ پہلے وہ فروخت مکمل کریں یا روکیں۔", u"कार्ट में किसी दूसरी बिक्री की वस्तुएँ हैं। पहले वह बिक्री पूरी करें या रोकें।", u"কার্টে অন্য একটি বিক্রির পণ্য আছে। আগে সেই বিক্রি শেষ করুন বা স্থগিত রাখুন।", u"May mga item ng ibang benta sa cart. Tapusin o i-hold muna ang bentang iyon."},
    {u"The customer has an active package — use one session instead of paying?", u"گاہک کے پاس فعال پیکج ہے — ادائیگی کے بجائے ایک سیشن استعمال کریں؟", u"ग्राहक के पास सक्रिय पैकेज है — भुगतान के बजाय एक सत्र इस्तेमाल करें?", u"গ্রাহকের একটি সক্রিয় প্যাকেজ আছে — পরিশোধের বদলে একটি সেশন ব্যবহার করবেন?", u"May aktibong package ang customer — gumamit ng isang session sa halip na magbayad?"},
    {u"The sale is saved on the device. The appointment completes with its invoice automatically when it syncs.", u"فروخت آلے پر محفوظ ہو گئی۔ مطابقت ہونے پر ملاقات اپنی انوائس کے ساتھ خود بخود مکمل ہو جائے گی۔", u"बिक्री डिवाइस पर सहेज ली गई। सिंक होने पर अपॉइंटमेंट अपने इनवॉइस के साथ अपने-आप पूरा हो जाएगा।", u"বিক্রি ডিভাইসে সংরক্ষিত হয়েছে। সিঙ্ক হলে অ্যাপয়েন্টমেন্ট তার ইনভয়েসসহ আপনা-আপনি সম্পন্ন হবে।", u"Naka-save ang benta sa device. Kusang matatapos ang appointment kasama ang invoice nito kapag nag-sync."},
    {u"This booking already has an invoice (from the dashboard or an earlier sale) — no second one. Take the payment on that invoice.", u"اس بکنگ کی پہلے سے انوائس ہے (ڈیش بورڈ یا پچھلی فروخت سے) — دوسری نہیں بنے گی۔ اسی انوائس پر ادائیگی لیں۔", u"इस बुकिंग का पहले से इनवॉइस है (डैशबोर्ड या पिछली बिक्री से) — दूसरा नहीं बनेगा। उसी इनवॉइस पर भुगतान लें।", u"এই বুকিংয়ের আগেই ইনভয়েস আছে (ড্যাশবোর্ড বা আগের বিক্রি থেকে) — দ্বিতীয়টি হবে না। সেই ইনভয়েসেই পরিশোধ নিন।", u"May invoice na ang booking na ito (mula sa dashboard o naunang benta) — walang pangalawa. Tanggapin ang bayad sa invoice na iyon."},
    {u"Today's appointments need the \"POS sell\" permission. Ask a manager.", u"آج کی ملاقاتوں کے لیے «POS فروخت» کی اجازت درکار ہے۔ مینیجر سے کہیں۔", u"आज के अपॉइंटमेंट के लिए «POS बिक्री» अनुमति चाहिए। मैनेजर से कहें।", u"আজকের অ্যাপয়েন্টমেন্টের জন্য «POS বিক্রি» অনুমতি দরকার। ম্যানেজারকে বলুন।", u"Kailangan ng pahintulot na \"POS sell\" ang mga appointment ngayon. Magtanong sa manager."},
    {u"Unlimited sessions", u"لامحدود سیشن", u"असीमित सत्र", u"সীমাহীন সেশন", u"Walang limitasyong session"},
    {u"Without the package — pays at the till", u"پیکج کے بغیر — کاؤنٹر پر ادائیگی", u"पैकेज के बिना — काउंटर पर भुगतान", u"প্যাকেজ ছাড়া — কাউন্টারে পরিশোধ", u"Walang package — magbabayad sa till"},
    {u"You cannot sell", u"آپ فروخت نہیں کر سکتے", u"आप बिक्री नहीं कर सकते", u"আপনি বিক্রি করতে পারবেন না", u"Hindi ka makakapagbenta"},
    {u"not set", u"مقرر نہیں", u"तय नहीं", u"নির্ধারিত নয়", u"hindi nakatakda"},
    {u"{0} sessions left", u"{0} سیشن باقی", u"{0} सत्र बाकी", u"{0}টি সেশন বাকি", u"{0} session na natitira"},
    {u"{0} {1}, {2}, {3}", u"{0} {1}، {2}، {3}", u"{0} {1}, {2}, {3}", u"{0} {1}, {2}, {3}", u"{0} {1}, {2}, {3}"},
    {u"{0}: unlimited sessions", u"{0}: لامحدود سیشن", u"{0}: असीमित सत्र", u"{0}: সীমাহীন সেশন", u"{0}: walang limitasyong session"},
    {u"{0}: {1} sessions left", u"{0}: {1} سیشن باقی", u"{0}: {1} सत्र बाकी", u"{0}: {1}টি সেশন বাকি", u"{0}: {1} session na natitira"},
};

} // namespace

// Returns a view of the table above, which lives as long as the program, so nothing is copied or
// freed. When changing a row, keep the set of markers equal in all five texts; a translation
// without {0} would drop the value it stands for. Keys that look alike are separate entries:
// "Performer · {0}" and "Performer: {0}" differ only in the separator. "Completed" is also a key
// in the cash table with the same four translations, and keeping the two rows equal means it does
// not matter which one a lookup finds.
L10nRows bookingRows()
{
    // The 39 rows are in code unit order of the English key: capitals first, then "not set", then
    // the keys that open with a brace, with a space sorting before a comma, full stop or colon.
    // rowsOf keeps that order and adds the count, N = 39. It checks no contents: a row with a
    // missing comma still compiles, because adjacent literals join and the last pointer is left
    // null. Without the comma after the Urdu text of "Due", the Urdu field would hold Urdu and
    // Hindi together, the Hindi field the Bengali text, and fil would be null.
    return rowsOf(kRows);
}

} // namespace pos
