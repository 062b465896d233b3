// Prompts, supervisor approval and discounts: English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// Offers the texts for entering a discount, for the supervisor's approval and for the price check.
// Two of them explain why approval is wanted, one from the size of the discount and one from the
// limit it passes; the limit itself comes in as a value and is not stored here. promptRows returns
// the table through rowsOf.
const L10nRow kRows[] = {
    {u"A discount of {0} ({1}%) needs supervisor approval.", u"{0} ({1}%) کی رعایت کے لیے سپروائزر کی منظوری درکار ہے۔",
     u"{0} ({1}%) की छूट के लिए सुपरवाइज़र की मंज़ूरी चाहिए।", u"{0} ({1}%) ছাড়ের জন্য সুপারভাইজারের অনুমোদন দরকার।",
     u"Kailangan ng pag-apruba ng supervisor ang diskwentong {0} ({1}%)."},
    {u"A {0}% discount is above the {1}% limit. A supervisor PIN is needed.",
     u"{0}% رعایت {1}% کی حد سے زیادہ ہے۔ سپروائزر کا PIN درکار ہے۔",
     u"{0}% छूट {1}% की सीमा से ज़्यादा है। सुपरवाइज़र का PIN चाहिए।",
     u"{0}% ছাড় {1}% সীমার বেশি। সুপারভাইজারের PIN দরকার।",
     u"Lampas sa {1}% na limitasyon ang {0}% na diskwento. Kailangan ang PIN ng supervisor."},
    {u"Amount", u"رقم", u"राशि", u"পরিমাণ", u"Halaga"},
    {u"Apply", u"لاگو کریں", u"लागू करें", u"প্রয়োগ করুন", u"Ilapat"},
    {u"Discount amount", u"رعایت کی رقم", u"छूट की राशि", u"ছাড়ের পরিমাণ", u"Halaga ng diskwento"},
    {u"Done", u"ہو گیا", u"हो गया", u"সম্পন্ন", u"Tapos"},
    {u"In other branches", u"دوسری شاخوں میں", u"दूसरी शाखाओं में", u"অন্যান্য শাখায়", u"Sa ibang sangay"},
    {u"Including VAT", u"VAT سمیت", u"VAT सहित", u"VAT সহ", u"Kasama ang VAT"},
    {u"Line discount", u"آئٹم پر رعایت", u"आइटम पर छूट", u"আইটেমে ছাড়", u"Diskwento sa item"},
    {u"More than the amount", u"رقم سے زیادہ", u"राशि से ज़्यादा", u"পরিমাণের চেয়ে বেশি", u"Higit sa halaga"},
    {u"No other supervisor with a PIN on this device.", u"اس ڈیوائس پر PIN والا کوئی اور سپروائزر نہیں۔",
     u"इस डिवाइस पर PIN वाला कोई और सुपरवाइज़र नहीं है।", u"এই ডিভাইসে PIN সহ আর কোনো সুপারভাইজার নেই।",
     u"Walang ibang supervisor na may PIN sa device na ito."},
    {u"Order discount", u"بل پر رعایت", u"बिल पर छूट", u"বিলে ছাড়", u"Diskwento sa order"},
    {u"Percent", u"فیصد", u"प्रतिशत", u"শতাংশ", u"Porsiyento"},
    {u"Percent %", u"فیصد %", u"प्रतिशत %", u"শতাংশ %", u"Porsiyento %"},
    {u"Price check", u"قیمت معلوم کریں", u"कीमत जाँच", u"দাম যাচাই", u"Pagsuri ng presyo"},
    {u"Reason or coupon (optional)", u"وجہ یا کوپن (اختیاری)", u"कारण या कूपन (वैकल्पिक)", u"কারণ বা কুপন (ঐচ্ছিক)",
     u"Dahilan o kupon (opsyonal)"},
    {u"Remove discount", u"رعایت ہٹائیں", u"छूट हटाएँ", u"ছাড় সরান", u"Alisin ang diskwento"},
    {u"Supervisor approval", u"سپروائزر کی منظوری", u"सुपरवाइज़र की मंज़ूरी", u"সুপারভাইজারের অনুমোদন",
     u"Pag-apruba ng supervisor"},
};

} // namespace

// "Percent" and "Percent %" are two keys, as are "Discount amount" and "Amount"; none of them can
// stand in for another, because the whole English text identifies the row.
L10nRows promptRows()
{
    return rowsOf(kRows);
}

} // namespace pos
