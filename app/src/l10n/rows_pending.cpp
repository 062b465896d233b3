// Till actions whose screens come later: English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

const L10nRow kRows[] = {
    {u"\"{0}\" is not in this version yet.", u"«{0}» اس ورژن میں ابھی دستیاب نہیں۔", u"«{0}» इस संस्करण में अभी उपलब्ध नहीं है।",
     u"«{0}» এই সংস্করণে এখনও নেই।", u"Wala pa ang \"{0}\" sa bersyong ito."},
};

} // namespace

L10nRows pendingRows()
{
    return rowsOf(kRows);
}

} // namespace pos
