// The ready board:
// English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

// Supplies the ready board's captions, sound switch and load error through boardRows; "Sound off"
// names a state while "Mute" names an action, so their translations differ and they keep separate
// rows.
const L10nRow kRows[] = {
    {u"Ready — please collect", u"تیار — براہ کرم وصول کریں", u"तैयार — कृपया ले जाएँ", u"প্রস্তুত — অনুগ্রহ করে সংগ্রহ করুন",
     u"Handa na — pakikuha"},
    {u"Nothing being prepared", u"کچھ تیار نہیں ہو رہا", u"कुछ भी तैयार नहीं हो रहा", u"কিছুই প্রস্তুত হচ্ছে না",
     u"Walang inihahanda"},
    {u"Nothing ready yet", u"ابھی کچھ تیار نہیں", u"अभी कुछ तैयार नहीं", u"এখনও কিছু প্রস্তুত নয়", u"Wala pang handa"},
    {u"A sound with every ready order", u"ہر تیار آرڈر پر آواز", u"हर तैयार ऑर्डर पर आवाज़", u"প্রতিটি প্রস্তুত অর্ডারে শব্দ",
     u"May tunog sa bawat handang order"},
    {u"Sound off", u"آواز بند", u"आवाज़ बंद", u"শব্দ বন্ধ", u"Naka-off ang tunog"},
    {u"Mute", u"آواز بند کریں", u"आवाज़ बंद करें", u"শব্দ বন্ধ করুন", u"I-mute"},
    {u"Unmute", u"آواز چالو کریں", u"आवाज़ चालू करें", u"শব্দ চালু করুন", u"I-unmute"},
    {u"Branch network", u"برانچ نیٹ ورک", u"शाखा नेटवर्क", u"শাখার নেটওয়ার্ক", u"Network ng branch"},
    {u"Could not load the board", u"بورڈ لوڈ نہیں ہو سکا", u"बोर्ड लोड नहीं हो सका", u"বোর্ড লোড করা যায়নি",
     u"Hindi ma-load ang board"},
    {u"Order {0}", u"آرڈر {0}", u"ऑर्डर {0}", u"অর্ডার {0}", u"Order {0}"},
};

} // namespace

// Gives a view into static storage, so the caller may keep it but does not own it.
L10nRows boardRows()
{
    // Ten rows make N = 10; adding a row changes the count with no other edit.
    return rowsOf(kRows);
}

} // namespace pos
