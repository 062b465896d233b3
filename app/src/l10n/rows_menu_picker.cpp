// The texts of the restaurant's menu picker:
// English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// Holds the menu picker's texts: its headings, the search hint, and what to show when there is
// nothing to pick. The empty cases are kept apart because the remedy differs: a menu missing in
// the dashboard, a device that was offline before the first load, or simply no items in the
// current view. menuPickerRows hands the table out through rowsOf.
const L10nRow kRows[] = {
    {u"No items on this device", u"اس ڈیوائس پر کوئی آئٹم نہیں", u"इस डिवाइस पर कोई आइटम नहीं", u"এই ডিভাইসে কোনো আইটেম নেই",
     u"Walang item sa device na ito"},
    {u"Add the menu in the dashboard, then refresh.", u"ڈیش بورڈ میں مینو شامل کریں، پھر تازہ کریں۔",
     u"डैशबोर्ड में मेन्यू जोड़ें, फिर रीफ़्रेश करें।", u"ড্যাশবোর্ডে মেনু যোগ করুন, তারপর রিফ্রেশ করুন।",
     u"Idagdag ang menu sa dashboard, saka i-refresh."},
    {u"The device is offline and has not loaded the menu yet.", u"ڈیوائس آف لائن ہے اور ابھی تک مینو لوڈ نہیں ہوا۔",
     u"डिवाइस ऑफ़लाइन है और अभी तक मेन्यू लोड नहीं हुआ।", u"ডিভাইসটি অফলাইন এবং এখনও মেনু লোড হয়নি।",
     u"Offline ang device at hindi pa nito nai-load ang menu."},
    {u"Menu items", u"مینو آئٹمز", u"मेन्यू आइटम", u"মেনু আইটেম", u"Mga item sa menu"},
    {u"No items here", u"یہاں کوئی آئٹم نہیں", u"यहाँ कोई आइटम नहीं", u"এখানে কোনো আইটেম নেই", u"Walang item dito"},
    {u"Search or scan a barcode", u"تلاش کریں یا بارکوڈ اسکین کریں", u"खोजें या बारकोड स्कैन करें",
     u"খুঁজুন বা বারকোড স্ক্যান করুন", u"Maghanap o mag-scan ng barcode"},
};

} // namespace

L10nRows menuPickerRows()
{
    // No row here has a {0}, so these texts can be shown just as they are stored.
    return rowsOf(kRows);
}

} // namespace pos
