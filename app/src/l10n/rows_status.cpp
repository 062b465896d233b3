// The status page and the printer settings: English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// Supplies the wording for the status page and the printer settings as one constant table, with
// each message held in five languages side by side. The English text of a row doubles as its key,
// so a reworded English string is a new key, and the code that asks for it must change in the same
// step. The table has internal linkage, which lets the sibling row files reuse the name kRows
// without a clash; statusRows() hands it to the rest of the program. Nothing here picks a language
// or fills in a value: the rows are plain data, and slots such as {0} are still open when they
// leave.
const L10nRow kRows[] = {
    {u"An appointment's sale: the appointment is not completed. Refund the invoice on the refund screen, or fix the cause and send it again.",
     u"اپائنٹمنٹ کی فروخت: اپائنٹمنٹ مکمل نہیں ہوئی۔ ریفنڈ اسکرین سے انوائس واپس کریں، یا وجہ درست کر کے دوبارہ بھیجیں۔",
     u"अपॉइंटमेंट की बिक्री: अपॉइंटमेंट पूरी नहीं हुई। रिफ़ंड स्क्रीन से इनवॉइस वापस करें, या कारण ठीक करके दोबारा भेजें।",
     u"অ্যাপয়েন্টমেন্টের বিক্রি: অ্যাপয়েন্টমেন্ট সম্পন্ন হয়নি। রিফান্ড স্ক্রিন থেকে ইনভয়েস ফেরত দিন, বা কারণ ঠিক করে আবার পাঠান।",
     u"Benta ng appointment: hindi pa tapos ang appointment. I-refund ang invoice sa refund screen, o ayusin ang dahilan at ipadala muli."},
    {u"58 mm", u"58 ملی میٹر", u"58 मिमी", u"58 মিমি", u"58 mm"},
    {u"80 mm", u"80 ملی میٹر", u"80 मिमी", u"80 মিমি", u"80 mm"},
    {u"A second device on the same network in customer display mode",
     u"اسی نیٹ ورک پر دوسرا آلہ «کسٹمر ڈسپلے» موڈ میں", u"उसी नेटवर्क पर दूसरा डिवाइस «ग्राहक डिस्प्ले» मोड में",
     u"একই নেটওয়ার্কে দ্বিতীয় একটি ডিভাইস «গ্রাহক ডিসপ্লে» মোডে",
     u"Pangalawang device sa parehong network na naka-customer display mode"},
    {u"Any printer (through its driver)", u"کوئی بھی پرنٹر (ڈرائیور کے ذریعے)", u"कोई भी प्रिंटर (ड्राइवर के ज़रिए)",
     u"যেকোনো প্রিন্টার (ড্রাইভারের মাধ্যমে)", u"Kahit anong printer (sa driver nito)"},
    {u"Any printer with a print service on the device (HP, Canon, Epson, Brother, Mopria…). Android shows its print "
     u"dialog for every receipt. For a thermal receipt printer, «Bluetooth», «USB» or «Network» is faster.",
     u"آلے پر پرنٹ سروس والا کوئی بھی پرنٹر (HP، Canon، Epson، Brother، Mopria…)۔ Android ہر رسید کے ساتھ پرنٹ ونڈو "
     u"دکھاتا ہے۔ تھرمل رسید پرنٹر کے لیے «بلوٹوتھ»، «USB» یا «نیٹ ورک» زیادہ تیز ہے۔",
     u"डिवाइस पर प्रिंट सेवा वाला कोई भी प्रिंटर (HP, Canon, Epson, Brother, Mopria…)। Android हर रसीद के साथ "
     u"प्रिंट विंडो दिखाता है। थर्मल रसीद प्रिंटर के लिए «ब्लूटूथ», «USB» या «नेटवर्क» तेज़ है।",
     u"ডিভাইসে প্রিন্ট সার্ভিস আছে এমন যেকোনো প্রিন্টার (HP, Canon, Epson, Brother, Mopria…)। Android প্রতিটি "
     u"রসিদের জন্য প্রিন্ট উইন্ডো দেখায়। থার্মাল রসিদ প্রিন্টারের জন্য «ব্লুটুথ», «USB» বা «নেটওয়ার্ক» দ্রুততর।",
     u"Anumang printer na may print service sa device (HP, Canon, Epson, Brother, Mopria…). Ipinapakita ng Android "
     u"ang print dialog nito sa bawat resibo. Para sa thermal na printer ng resibo, mas mabilis ang «Bluetooth», "
     u"«USB» o «Network»."},
    {u"Barcode scanner", u"بارکوڈ اسکینر", u"बारकोड स्कैनर", u"বারকোড স্ক্যানার", u"Barcode scanner"},
    {u"Bluetooth", u"بلوٹوتھ", u"ब्लूटूथ", u"ব্লুটুথ", u"Bluetooth"},
    {u"Bluetooth printers paired in Windows show up here as a COM port (the outgoing one). Speed does not matter "
     u"for Bluetooth.",
     u"Windows میں جوڑے گئے بلوٹوتھ پرنٹر یہاں COM پورٹ (باہر جانے والا) کے طور پر آتے ہیں۔ بلوٹوتھ کے لیے رفتار سے فرق "
     u"نہیں پڑتا۔",
     u"Windows में जोड़े गए ब्लूटूथ प्रिंटर यहाँ COM पोर्ट (आउटगोइंग) के रूप में दिखते हैं। ब्लूटूथ के लिए गति से फ़र्क़ "
     u"नहीं पड़ता।",
     u"Windows-এ পেয়ার করা ব্লুটুথ প্রিন্টার এখানে COM পোর্ট (আউটগোয়িং) হিসেবে দেখা যায়। ব্লুটুথের জন্য গতিতে কিছু "
     u"যায় আসে না।",
     u"Ang mga Bluetooth printer na naka-pair sa Windows ay lumalabas dito bilang COM port (ang palabas). Hindi "
     u"mahalaga ang bilis para sa Bluetooth."},
    {u"Browser print dialog", u"براؤزر کی پرنٹ ونڈو", u"ब्राउज़र की प्रिंट विंडो", u"ব্রাউজারের প্রিন্ট উইন্ডো",
     u"Print dialog ng browser"},
    {u"COM port / Bluetooth", u"COM پورٹ / بلوٹوتھ", u"COM पोर्ट / ब्लूटूथ", u"COM পোর্ট / ব্লুটুথ",
     u"COM port / Bluetooth"},
    {u"Cash drawer", u"کیش دراز", u"कैश ड्रॉअर", u"ক্যাশ ড্রয়ার", u"Cash drawer"},
    {u"Choose", u"منتخب کریں", u"चुनें", u"বেছে নিন", u"Piliin"},
    {u"Choose the port", u"پورٹ منتخب کریں", u"पोर्ट चुनें", u"পোর্ট বেছে নিন", u"Piliin ang port"},
    {u"Choose the printer", u"پرنٹر منتخب کریں", u"प्रिंटर चुनें", u"প্রিন্টার বেছে নিন", u"Piliin ang printer"},
    {u"Connected", u"منسلک", u"जुड़ा हुआ", u"সংযুক্ত", u"Nakakonekta"},
    {u"Connected — the link stays open and comes back by itself if it drops.",
     u"منسلک — رابطہ کھلا رہتا ہے اور ٹوٹ جائے تو خود واپس آ جاتا ہے۔",
     u"जुड़ा हुआ — कनेक्शन खुला रहता है और टूटने पर अपने आप लौट आता है।",
     u"সংযুক্ত — সংযোগ খোলা থাকে এবং বিচ্ছিন্ন হলে নিজে থেকে ফিরে আসে।",
     u"Nakakonekta — nananatiling bukas ang link at kusang bumabalik kapag naputol."},
    {u"Customer display", u"کسٹمر ڈسپلے", u"ग्राहक डिस्प्ले", u"গ্রাহক ডিসপ্লে", u"Customer display"},
    {u"Display pairing code: {0}", u"ڈسپلے جوڑنے کا کوڈ: {0}", u"डिस्प्ले जोड़ने का कोड: {0}",
     u"ডিসপ্লে পেয়ারিং কোড: {0}", u"Pairing code ng display: {0}"},
    {u"The display hub could not start: port {0} is taken by another program. Close that program, or set T1_DISPLAY_PORT to a free port on this till and on the display, then turn streaming on again.",
     u"ڈسپلے ہب شروع نہیں ہو سکا: پورٹ {0} کسی دوسرے پروگرام کے پاس ہے۔ وہ پروگرام بند کریں، یا اس ٹِل اور ڈسپلے پر T1_DISPLAY_PORT میں خالی پورٹ رکھیں، پھر اسٹریمنگ دوبارہ آن کریں۔",
     u"डिस्प्ले हब शुरू नहीं हो सका: पोर्ट {0} किसी दूसरे प्रोग्राम के पास है। वह प्रोग्राम बंद करें, या इस टिल और डिस्प्ले पर T1_DISPLAY_PORT में खाली पोर्ट रखें, फिर स्ट्रीमिंग दोबारा चालू करें।",
     u"ডিসপ্লে হাব চালু হয়নি: পোর্ট {0} অন্য একটি প্রোগ্রাম ব্যবহার করছে। সেই প্রোগ্রামটি বন্ধ করুন, অথবা এই টিল ও ডিসপ্লেতে T1_DISPLAY_PORT-এ একটি খালি পোর্ট দিন, তারপর আবার স্ট্রিমিং চালু করুন।",
     u"Hindi nagsimula ang display hub: ang port {0} ay hawak ng ibang program. Isara ang program na iyon, o itakda ang T1_DISPLAY_PORT sa isang bakanteng port sa till na ito at sa display, saka buksan muli ang streaming."},
    {u"The display hub could not start on port {0}. The port is set by T1_DISPLAY_PORT; the error report has the details.",
     u"ڈسپلے ہب پورٹ {0} پر شروع نہیں ہو سکا۔ پورٹ T1_DISPLAY_PORT سے طے ہوتا ہے؛ تفصیل خرابی کی رپورٹ میں ہے۔",
     u"डिस्प्ले हब पोर्ट {0} पर शुरू नहीं हो सका। पोर्ट T1_DISPLAY_PORT से तय होता है; विवरण त्रुटि रिपोर्ट में है।",
     u"ডিসপ্লে হাব পোর্ট {0}-এ চালু হয়নি। পোর্ট T1_DISPLAY_PORT দিয়ে ঠিক হয়; বিস্তারিত ত্রুটি রিপোর্টে আছে।",
     u"Hindi nagsimula ang display hub sa port {0}. Ang port ay itinatakda ng T1_DISPLAY_PORT; nasa error report ang detalye."},
    {u"For regular printers (laser, inkjet, label) or if the print comes out as odd symbols: the receipt picture goes "
     u"to the printer driver. Cutting and the drawer follow the driver settings.",
     u"عام پرنٹرز (لیزر، انک جیٹ، لیبل) کے لیے یا اگر پرنٹ عجیب علامتوں میں نکلے: رسید کی تصویر پرنٹر ڈرائیور کو جاتی "
     u"ہے۔ کاٹنا اور دراز ڈرائیور کی ترتیبات کے مطابق ہوتے ہیں۔",
     u"साधारण प्रिंटरों (लेज़र, इंकजेट, लेबल) के लिए या अगर प्रिंट अजीब चिह्नों में निकले: रसीद की तस्वीर प्रिंटर "
     u"ड्राइवर को जाती है। कटिंग और ड्रॉअर ड्राइवर की सेटिंग के अनुसार होते हैं।",
     u"সাধারণ প্রিন্টারের (লেজার, ইঙ্কজেট, লেবেল) জন্য বা প্রিন্ট অদ্ভুত চিহ্নে এলে: রসিদের ছবি প্রিন্টার ড্রাইভারে "
     u"যায়। কাটা ও ড্রয়ার ড্রাইভারের সেটিং অনুযায়ী চলে।",
     u"Para sa karaniwang printer (laser, inkjet, label) o kung kakaibang simbolo ang lumalabas: ipinapadala ang "
     u"larawan ng resibo sa driver ng printer. Sumusunod ang pagputol at ang drawer sa settings ng driver."},
    {u"For thermal receipt printers (USB, network or shared): fastest, cuts the paper and opens the drawer. If the "
     u"printer has no driver, add it in Windows with the «Generic / Text Only» driver on its USB port.",
     u"تھرمل رسید پرنٹرز (USB، نیٹ ورک یا شیئرڈ) کے لیے: سب سے تیز، کاغذ کاٹتا ہے اور دراز کھولتا ہے۔ اگر پرنٹر کا "
     u"ڈرائیور نہ ہو تو Windows میں اسے USB پورٹ پر «Generic / Text Only» ڈرائیور کے ساتھ شامل کریں۔",
     u"थर्मल रसीद प्रिंटरों (USB, नेटवर्क या शेयर्ड) के लिए: सबसे तेज़, कागज़ काटता है और ड्रॉअर खोलता है। अगर "
     u"प्रिंटर का ड्राइवर नहीं है, तो Windows में उसे USB पोर्ट पर «Generic / Text Only» ड्राइवर के साथ जोड़ें।",
     u"থার্মাল রসিদ প্রিন্টারের (USB, নেটওয়ার্ক বা শেয়ার্ড) জন্য: সবচেয়ে দ্রুত, কাগজ কাটে ও ড্রয়ার খোলে। প্রিন্টারের "
     u"ড্রাইভার না থাকলে Windows-এ USB পোর্টে «Generic / Text Only» ড্রাইভার দিয়ে যোগ করুন।",
     u"Para sa thermal na printer ng resibo (USB, network o shared): pinakamabilis, pinuputol ang papel at binubuksan "
     u"ang drawer. Kung walang driver ang printer, idagdag ito sa Windows gamit ang «Generic / Text Only» na driver sa "
     u"USB port nito."},
    {u"IP address (port optional)", u"IP پتہ (پورٹ اختیاری)", u"IP पता (पोर्ट वैकल्पिक)", u"IP ঠিকানা (পোর্ট ঐচ্ছিক)",
     u"IP address (opsyonal ang port)"},
    {u"Logo at the top of the receipt instead of the name", u"رسید کے اوپر نام کی جگہ لوگو",
     u"रसीद के ऊपर नाम की जगह लोगो", u"রসিদের উপরে নামের বদলে লোগো", u"Logo sa itaas ng resibo sa halip na pangalan"},
    {u"Manual", u"دستی", u"मैनुअल", u"ম্যানুয়াল", u"Manwal"},
    {u"Manual — approval code from the card terminal", u"دستی — کارڈ ٹرمینل سے منظوری کوڈ",
     u"मैनुअल — कार्ड टर्मिनल से स्वीकृति कोड", u"ম্যানুয়াল — কার্ড টার্মিনাল থেকে অনুমোদন কোড",
     u"Manwal — approval code mula sa card terminal"},
    {u"Needs merchant account", u"مرچنٹ اکاؤنٹ درکار", u"मर्चेंट खाता ज़रूरी", u"মার্চেন্ট অ্যাকাউন্ট দরকার",
     u"Kailangan ng merchant account"},
    {u"Network", u"نیٹ ورک", u"नेटवर्क", u"নেটওয়ার্ক", u"Network"},
    {u"Network · port {0} · {1} connected", u"نیٹ ورک · پورٹ {0} · {1} منسلک", u"नेटवर्क · पोर्ट {0} · {1} जुड़े",
     u"নেটওয়ার্ক · পোর্ট {0} · {1}টি সংযুক্ত", u"Network · port {0} · {1} nakakonekta"},
    {u"No COM ports. For a Bluetooth printer: pair it in the Windows Bluetooth settings first, then tap «Refresh».",
     u"کوئی COM پورٹ نہیں۔ بلوٹوتھ پرنٹر کے لیے: پہلے اسے Windows کی بلوٹوتھ ترتیبات میں جوڑیں، پھر «تازہ کریں» دبائیں۔",
     u"कोई COM पोर्ट नहीं। ब्लूटूथ प्रिंटर के लिए: पहले उसे Windows की ब्लूटूथ सेटिंग में जोड़ें, फिर «रीफ़्रेश» दबाएँ।",
     u"কোনো COM পোর্ট নেই। ব্লুটুথ প্রিন্টারের জন্য: আগে Windows-এর ব্লুটুথ সেটিংসে পেয়ার করুন, তারপর «রিফ্রেশ» চাপুন।",
     u"Walang COM port. Para sa Bluetooth printer: i-pair muna ito sa Bluetooth settings ng Windows, saka i-tap ang "
     u"«Refresh»."},
    {u"No USB printer connected.", u"کوئی USB پرنٹر منسلک نہیں۔", u"कोई USB प्रिंटर जुड़ा नहीं है।",
     u"কোনো USB প্রিন্টার সংযুক্ত নেই।", u"Walang nakakonektang USB printer."},
    {u"No devices found. Turn the printer on, bring it close, and search again.",
     u"کوئی آلہ نہیں ملا۔ پرنٹر آن کریں، قریب لائیں اور دوبارہ تلاش کریں۔",
     u"कोई डिवाइस नहीं मिला। प्रिंटर चालू करें, पास लाएँ और फिर से खोजें।",
     u"কোনো ডিভাইস পাওয়া যায়নি। প্রিন্টার চালু করুন, কাছে আনুন এবং আবার খুঁজুন।",
     u"Walang nakitang device. Buksan ang printer, ilapit ito, at maghanap muli."},
    {u"No paired printers. Tap «Search for printers» with the printer on.",
     u"کوئی جوڑا ہوا پرنٹر نہیں۔ پرنٹر آن رکھ کر «پرنٹر تلاش کریں» دبائیں۔",
     u"कोई जोड़ा गया प्रिंटर नहीं। प्रिंटर चालू रखकर «प्रिंटर खोजें» दबाएँ।",
     u"কোনো পেয়ার করা প্রিন্টার নেই। প্রিন্টার চালু রেখে «প্রিন্টার খুঁজুন» চাপুন।",
     u"Walang naka-pair na printer. I-tap ang «Search for printers» habang bukas ang printer."},
    {u"No printers found in Windows. Connect the printer and install its driver (or add it in «Printers & scanners»), "
     u"then tap «Refresh».",
     u"Windows میں کوئی پرنٹر نہیں ملا۔ پرنٹر جوڑیں اور اس کا ڈرائیور انسٹال کریں (یا «Printers & scanners» میں شامل "
     u"کریں)، پھر «تازہ کریں» دبائیں۔",
     u"Windows में कोई प्रिंटर नहीं मिला। प्रिंटर जोड़ें और उसका ड्राइवर इंस्टॉल करें (या «Printers & scanners» में "
     u"जोड़ें), फिर «रीफ़्रेश» दबाएँ।",
     u"Windows-এ কোনো প্রিন্টার পাওয়া যায়নি। প্রিন্টার যুক্ত করে তার ড্রাইভার ইনস্টল করুন (বা «Printers & scanners»-এ "
     u"যোগ করুন), তারপর «রিফ্রেশ» চাপুন।",
     u"Walang nakitang printer sa Windows. Ikonekta ang printer at i-install ang driver nito (o idagdag ito sa "
     u"«Printers & scanners»), saka i-tap ang «Refresh»."},
    {u"Not connected right now — the app keeps reconnecting. Check the printer is on and near.",
     u"ابھی منسلک نہیں — ایپ خود دوبارہ جوڑتی رہتی ہے۔ دیکھیں کہ پرنٹر آن اور قریب ہو۔",
     u"अभी जुड़ा नहीं — ऐप अपने आप फिर से जोड़ता रहता है। देखें कि प्रिंटर चालू और पास है।",
     u"এখন সংযুক্ত নয় — অ্যাপ নিজে থেকে আবার সংযোগের চেষ্টা করে। প্রিন্টার চালু ও কাছে আছে কিনা দেখুন।",
     u"Hindi nakakonekta ngayon — patuloy na kumokonekta muli ang app. Tiyaking bukas at malapit ang printer."},
    {u"Not set up", u"ترتیب نہیں دیا گیا", u"सेट नहीं किया गया", u"সেট করা হয়নি", u"Hindi pa naka-set up"},
    {u"Not tested", u"جانچا نہیں گیا", u"जाँचा नहीं गया", u"পরীক্ষা করা হয়নি", u"Hindi pa nasusubukan"},
    {u"Not used", u"استعمال میں نہیں", u"उपयोग में नहीं", u"ব্যবহৃত হয় না", u"Hindi ginagamit"},
    {u"Open drawer", u"دراز کھولیں", u"ड्रॉअर खोलें", u"ড্রয়ার খুলুন", u"Buksan ang drawer"},
    {u"Open the drawer after cash sales", u"نقد فروخت کے بعد دراز کھولیں", u"नकद बिक्री के बाद ड्रॉअर खोलें",
     u"নগদ বিক্রির পরে ড্রয়ার খুলুন", u"Buksan ang drawer pagkatapos ng cash na benta"},
    {u"Out of paper", u"کاغذ ختم", u"कागज़ ख़त्म", u"কাগজ শেষ", u"Ubos na ang papel"},
    {u"Pair", u"جوڑیں", u"जोड़ें", u"পেয়ার করুন", u"I-pair"},
    {u"Pairing did not succeed. Turn the printer on and put it in pairing mode, then try again. Its PIN is usually "
     u"0000 or 1234.",
     u"جوڑنا کامیاب نہیں ہوا۔ پرنٹر آن کر کے جوڑنے کے موڈ میں رکھیں، پھر دوبارہ کوشش کریں۔ اس کا PIN عموماً 0000 یا "
     u"1234 ہوتا ہے۔",
     u"जोड़ना सफल नहीं हुआ। प्रिंटर चालू करके जोड़ने के मोड में रखें, फिर दोबारा कोशिश करें। इसका PIN आमतौर पर 0000 या "
     u"1234 होता है।",
     u"পেয়ার করা সফল হয়নি। প্রিন্টার চালু করে পেয়ারিং মোডে রাখুন, তারপর আবার চেষ্টা করুন। এর PIN সাধারণত 0000 বা "
     u"1234।",
     u"Hindi nagtagumpay ang pag-pair. Buksan ang printer at ilagay sa pairing mode, saka subukan muli. Kadalasang "
     u"0000 o 1234 ang PIN nito."},
    {u"Payment terminal", u"ادائیگی ٹرمینل", u"भुगतान टर्मिनल", u"পেমেন্ট টার্মিনাল", u"Payment terminal"},
    {u"Port speed", u"پورٹ کی رفتار", u"पोर्ट की गति", u"পোর্টের গতি", u"Bilis ng port"},
    {u"Preview customer display", u"کسٹمر ڈسپلے کا پیش منظر", u"ग्राहक डिस्प्ले का पूर्वावलोकन",
     u"গ্রাহক ডিসপ্লের প্রিভিউ", u"I-preview ang customer display"},
    {u"Print after every sale", u"ہر فروخت کے بعد پرنٹ کریں", u"हर बिक्री के बाद प्रिंट करें",
     u"প্রতিটি বিক্রির পরে প্রিন্ট করুন", u"Mag-print pagkatapos ng bawat benta"},
    {u"Ready", u"تیار", u"तैयार", u"প্রস্তুত", u"Handa"},
    {u"Receipt printer", u"رسید پرنٹر", u"रसीद प्रिंटर", u"রসিদ প্রিন্টার", u"Printer ng resibo"},
    {u"Running", u"چل رہا ہے", u"चल रहा है", u"চলছে", u"Tumatakbo"},
    {u"Save", u"محفوظ کریں", u"सहेजें", u"সংরক্ষণ করুন", u"I-save"},
    {u"Scale", u"ترازو", u"तराज़ू", u"দাঁড়িপাল্লা", u"Timbangan"},
    {u"Search for printers", u"پرنٹر تلاش کریں", u"प्रिंटर खोजें", u"প্রিন্টার খুঁজুন", u"Maghanap ng printer"},
    {u"Searching… (12 s)", u"تلاش جاری… (12 سیکنڈ)", u"खोज रहे हैं… (12 सेकंड)", u"খোঁজা হচ্ছে… (12 সেকেন্ড)",
     u"Naghahanap… (12 s)"},
    {u"Set it up to print receipts automatically", u"رسیدیں خود بخود پرنٹ کرنے کے لیے اسے ترتیب دیں",
     u"रसीदें अपने आप प्रिंट करने के लिए इसे सेट करें", u"রসিদ স্বয়ংক্রিয়ভাবে প্রিন্ট করতে এটি সেট করুন",
     u"I-set up ito para kusang mag-print ng resibo"},
    {u"Set up printer", u"پرنٹر ترتیب دیں", u"प्रिंटर सेट करें", u"প্রিন্টার সেট করুন", u"I-set up ang printer"},
    {u"Settings", u"ترتیبات", u"सेटिंग", u"সেটিংস", u"Settings"},
    {u"Something went wrong.", u"کچھ غلط ہو گیا۔", u"कुछ गड़बड़ हो गई।", u"কিছু একটা ভুল হয়েছে।",
     u"May nangyaring mali."},
    {u"Stream the cart to a display", u"کارٹ کو ڈسپلے پر دکھائیں", u"कार्ट को डिस्प्ले पर दिखाएँ",
     u"কার্ট ডিসপ্লেতে দেখান", u"I-stream ang cart sa isang display"},
    {u"Sunmi built-in", u"Sunmi بلٹ اِن", u"Sunmi बिल्ट-इन", u"Sunmi বিল্ট-ইন", u"Sunmi built-in"},
    {u"Sync and e-invoicing", u"مطابقت اور ای انوائسنگ", u"सिंक और ई-इनवॉइसिंग", u"সিঙ্ক ও ই-ইনভয়েসিং",
     u"Sync at e-invoicing"},
    {u"System printer", u"سسٹم پرنٹر", u"सिस्टम प्रिंटर", u"সিস্টেম প্রিন্টার", u"Printer ng system"},
    {u"Test print", u"آزمائشی پرنٹ", u"परीक्षण प्रिंट", u"পরীক্ষামূলক প্রিন্ট", u"Test print"},
    {u"Test print sent.", u"آزمائشی پرنٹ بھیج دیا گیا۔", u"परीक्षण प्रिंट भेज दिया गया।",
     u"পরীক্ষামূলক প্রিন্ট পাঠানো হয়েছে।", u"Naipadala ang test print."},
    {u"The logo from the business settings in the dashboard", u"ڈیش بورڈ میں کاروبار کی ترتیبات والا لوگو",
     u"डैशबोर्ड में व्यवसाय सेटिंग वाला लोगो", u"ড্যাশবোর্ডের ব্যবসার সেটিংসের লোগো",
     u"Ang logo mula sa business settings sa dashboard"},
    {u"Thermal ESC/POS", u"تھرمل ESC/POS", u"थर्मल ESC/POS", u"থার্মাল ESC/POS", u"Thermal ESC/POS"},
    {u"This device: {0}", u"یہ آلہ: {0}", u"यह डिवाइस: {0}", u"এই ডিভাইস: {0}", u"Ang device na ito: {0}"},
    {u"This section is not in this version yet.", u"یہ حصہ ابھی اس ورژن میں نہیں ہے۔",
     u"यह हिस्सा अभी इस संस्करण में नहीं है।", u"এই অংশটি এখনও এই সংস্করণে নেই।",
     u"Wala pa ang bahaging ito sa bersyong ito."},
    {u"Through the printer · opens after cash sales", u"پرنٹر کے ذریعے · نقد فروخت کے بعد کھلتا ہے",
     u"प्रिंटर के ज़रिए · नकद बिक्री के बाद खुलता है", u"প্রিন্টারের মাধ্যমে · নগদ বিক্রির পরে খোলে",
     u"Sa pamamagitan ng printer · bumubukas pagkatapos ng cash na benta"},
    {u"USB/Bluetooth scanner in keyboard mode", u"کی بورڈ موڈ میں USB/بلوٹوتھ اسکینر",
     u"कीबोर्ड मोड में USB/ब्लूटूथ स्कैनर", u"কিবোর্ড মোডে USB/ব্লুটুথ স্ক্যানার",
     u"USB/Bluetooth scanner na naka-keyboard mode"},
    {u"Uses the Sunmi built-in printer (InnerPrinter), no setup needed.",
     u"Sunmi کا بلٹ اِن پرنٹر (InnerPrinter) استعمال ہوتا ہے، کسی ترتیب کی ضرورت نہیں۔",
     u"Sunmi का बिल्ट-इन प्रिंटर (InnerPrinter) उपयोग होता है, कोई सेटअप नहीं चाहिए।",
     u"Sunmi-র বিল্ট-ইন প্রিন্টার (InnerPrinter) ব্যবহার হয়, কোনো সেটআপ লাগে না।",
     u"Ginagamit ang built-in na printer ng Sunmi (InnerPrinter), walang kailangang i-set up."},
    {u"Uses the iMin built-in printer over internal USB.", u"اندرونی USB کے ذریعے iMin کا بلٹ اِن پرنٹر استعمال ہوتا ہے۔",
     u"आंतरिक USB के ज़रिए iMin का बिल्ट-इन प्रिंटर उपयोग होता है।",
     u"অভ্যন্তরীণ USB দিয়ে iMin-এর বিল্ট-ইন প্রিন্টার ব্যবহার হয়।",
     u"Ginagamit ang built-in na printer ng iMin sa internal USB."},
    {u"Weight barcodes (20–29) or typed weight · a USB scale needs its model protocol",
     u"وزن والے بارکوڈ (20–29) یا ہاتھ سے لکھا وزن · USB ترازو کو اپنے ماڈل کا پروٹوکول چاہیے",
     u"वज़न बारकोड (20–29) या टाइप किया वज़न · USB तराज़ू को अपने मॉडल का प्रोटोकॉल चाहिए",
     u"ওজনের বারকোড (20–29) বা টাইপ করা ওজন · USB দাঁড়িপাল্লার জন্য তার মডেলের প্রোটোকল লাগে",
     u"Weight barcode (20–29) o tina-type na timbang · kailangan ng USB na timbangan ang protocol ng modelo nito"},
    {u"Windows printers", u"Windows پرنٹرز", u"Windows प्रिंटर", u"Windows প্রিন্টার", u"Mga printer ng Windows"},
    {u"default", u"ڈیفالٹ", u"डिफ़ॉल्ट", u"ডিফল্ট", u"default"},
    {u"iMin built-in", u"iMin بلٹ اِن", u"iMin बिल्ट-इन", u"iMin বিল্ট-ইন", u"iMin built-in"},
    {u"mm", u"ملی میٹر", u"मिमी", u"মিমি", u"mm"},
    {u"offline", u"آف لائن", u"ऑफ़लाइन", u"অফলাইন", u"offline"},
    // What each card terminal integration needs.
    {u"Geidea POS SDK (Android) + a Geidea merchant account and registered device",
     u"Geidea POS SDK (Android) + Geidea کا مرچنٹ اکاؤنٹ اور رجسٹرڈ آلہ",
     u"Geidea POS SDK (Android) + Geidea मर्चेंट खाता और पंजीकृत डिवाइस",
     u"Geidea POS SDK (Android) + Geidea মার্চেন্ট অ্যাকাউন্ট ও নিবন্ধিত ডিভাইস",
     u"Geidea POS SDK (Android) + merchant account at rehistradong device ng Geidea"},
    {u"Neoleap ECR/SDK + a Neoleap merchant account", u"Neoleap ECR/SDK + Neoleap کا مرچنٹ اکاؤنٹ",
     u"Neoleap ECR/SDK + Neoleap मर्चेंट खाता", u"Neoleap ECR/SDK + Neoleap মার্চেন্ট অ্যাকাউন্ট",
     u"Neoleap ECR/SDK + merchant account ng Neoleap"},
    {u"HALA Pay SDK + a HALA merchant account", u"HALA Pay SDK + HALA کا مرچنٹ اکاؤنٹ",
     u"HALA Pay SDK + HALA मर्चेंट खाता", u"HALA Pay SDK + HALA মার্চেন্ট অ্যাকাউন্ট",
     u"HALA Pay SDK + merchant account ng HALA"},
    {u"Nearpay SDK + a Nearpay merchant key + a certified NFC device",
     u"Nearpay SDK + Nearpay کی مرچنٹ کلید + تصدیق شدہ NFC آلہ",
     u"Nearpay SDK + Nearpay मर्चेंट कुंजी + प्रमाणित NFC डिवाइस",
     u"Nearpay SDK + Nearpay মার্চেন্ট কী + প্রত্যয়িত NFC ডিভাইস",
     u"Nearpay SDK + merchant key ng Nearpay + sertipikadong NFC device"},
};

} // namespace

// Hands out the table above, whose rows depend on position: a string put in the wrong column shows
// up under the wrong language. Long texts are split into adjacent literals that the compiler
// joins, so a comma belongs only between languages; one inside a split text would push the later
// columns along. Slots keep their number in every translation but may move: with 8080 and 2,
// "Network · port {0} · {1} connected" reads "Network · port 8080 · 2 connected". The 12 in
// "Searching… (12 s)" is no slot but typed into all five strings, so a different search time means
// editing each one.
L10nRows statusRows()
{
    // kRows lives at namespace scope for the whole run, so whatever the result refers to in it
    // stays valid after the return. Some rows depend on each other: the Urdu, Hindi and Bengali
    // hints for "No paired printers" quote the button label from the "Search for printers" row, so
    // rewording that label means editing both rows. T1_DISPLAY_PORT, «Generic / Text Only» and
    // «Printers & scanners» stay untranslated in all columns, because the user has to match them
    // letter for letter.
    return rowsOf(kRows);
}

} // namespace pos
