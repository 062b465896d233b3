// Prompts, supervisor approval and discounts: English key, then Urdu, Hindi, Bengali, Filipino.
#include "l10n/pos_l10n_rows.h"

namespace pos {

namespace {

const L10nRow kRows[] = {
    {u"", u"", u"", u"", u""},
};

} // namespace

L10nRows promptRows()
{
    return rowsOf(kRows);
}

} // namespace pos
