// The sale screen with its banners and line menu: English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

const L10nRow kRows[] = {
    {u"", u"", u"", u"", u""},
};

} // namespace

L10nRows saleScreenRows()
{
    return rowsOf(kRows);
}

} // namespace pos
