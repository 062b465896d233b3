/*
 * Maps refusal codes to the sentences the user reads, in Arabic and English. The rows are plain
 * UTF-16 literals that the first lookup turns into a hash of QStrings; later lookups share that
 * hash, which is not changed again. errorAr and errorEn search it in the same way and differ only
 * in the text they return and in their generic sentence. A code without a row is not an error: the
 * caller still gets a sentence to show, with the code inside it.
 */
#include "core/refusal_messages.h"

#include <QHash>

namespace pos {
namespace {

// Both languages of one code sit in one hash value, so a code found for Arabic is found for
// English too.
struct Texts {
    QString ar;
    QString en;
};

// The back office's stable refusal codes, and the till's own, with what the
// till tells the user.
const QHash<QString, Texts>& table()
{
    // The literals are held as bare pointers, which lets the rows be written as plain constants
    // with no QString built per row until the hash is filled. All three members must be given: a
    // text left out would be a null pointer, which becomes an empty QString, and the lookup would
    // return that instead of the generic sentence.
    struct Row {
        const char16_t* code;
        const char16_t* ar;
        const char16_t* en;
    };
    // Row order has no effect, as lookups go through the hash. The sentences are complete and take
    // no parameters, so facts in them are fixed text: "order.reason_required" speaks of at least 3
    // characters, and "pos.pin_invalid" and "device.invalid" name places in the settings. Nothing
    // here ties these to the rules or screens they describe, so a change there needs the matching
    // change in both languages here. To add a code, add one row; no other place in this code lists
    // them.
    static const Row kRows[] = {
        {u"sync.total_mismatch", u"إجمالي الجهاز يختلف عن حساب الخادم. حدّث المنتجات والأسعار على الجهاز ثم أعد المزامنة.", u"The device total differs from the server calculation. Refresh products and prices on the device, then sync again."},
        {u"shift.not_found", u"الوردية غير موجودة. افتح وردية قبل البيع.", u"Shift not found. Open a shift before selling."},
        {u"shift.already_open", u"فيه وردية مفتوحة على هذا الدرج. أغلقها أولًا.", u"A shift is already open on this drawer. Close it first."},
        {u"shift.closed", u"الوردية مغلقة. افتح وردية جديدة على الجهاز ثم أعد العملية.", u"The shift is closed. Open a new shift on the device, then retry."},
        {u"pos.underpaid", u"المبلغ المدفوع أقل من الإجمالي. أضف دفعة بالمبلغ المتبقي أو عدّل المبالغ.", u"The amount paid is less than the total. Add a payment for the remaining amount or correct the amounts."},
        {u"pos.change_without_cash", u"الباقي يُرد من النقد فقط. المبلغ الزائد لازم يكون نقدًا، فخلّ الدفع غير النقدي ما يتجاوز المتبقي.", u"Change can only be given from cash. Keep non-cash payments within the amount due and take any extra in cash."},
        {u"pos.qty_too_large", u"الكمية كبيرة جدًا. تأكد من الرقم المكتوب أو الممسوح وأدخل الكمية الصحيحة.", u"The quantity is too large. Check the number typed or scanned and enter the right quantity."},
        {u"pos.original_not_found", u"ما لقينا الفاتورة الأصلية. امسح باركود الإيصال أو ابحث برقمه.", u"Original receipt not found. Scan its barcode or search by number."},
        {u"pos.refund_amount_mismatch", u"مبلغ الاسترداد لازم يساوي إجمالي المرتجع. عدّل مبالغ الاسترداد حتى يساوي مجموعها إجمالي المرتجع.", u"The refund must equal the return total. Adjust the refund amounts so they add up to the return total."},
        {u"pos.supervisor_required", u"هذه العملية تحتاج موافقة المشرف برمزه السري. اطلب من مشرف عنده الصلاحية يدخل رمزه على الجهاز.", u"This needs a supervisor PIN approval. Ask a supervisor who has the permission to enter their PIN on the device."},
        {u"pos.pin_invalid", u"الرمز السري غير صحيح. أعد إدخاله، وإذا نسيته اطلب من المدير تغييره من «الإعدادات › المستخدمون».", u"Wrong PIN. Try again, or ask a manager to reset it in «Settings › Users»."},
        {u"pos.payout_account_required", u"الصرف من الدرج يحتاج حساب مصروف. اختر حساب المصروف للصرف من الدرج ثم سجّله.", u"A pay-out from the drawer needs an expense account. Choose the expense account for the pay-out, then record it."},
        {u"document.return_exceeds", u"الكمية المرتجعة أكبر من المتبقي في الفاتورة الأصلية. قلّل الكمية للمتبقي أو أقل.", u"The returned quantity exceeds what remains on the original. Reduce it to the remaining quantity or less."},
        {u"document.below_min_price", u"السعر أقل من الحد الأدنى المسموح للصنف. عدّله أو اطلب صلاحية البيع تحت الحد.", u"The price is below the item minimum. Change it or ask for below-minimum permission."},
        {u"wallet.customer_required", u"الدفع من المحفظة أو بالنقاط يحتاج اختيار العميل.", u"Paying from the wallet or with points needs the customer."},
        {u"customer.blocked", u"العميل موقوف عن البيع الآجل. فك الإيقاف من ملف العميل أو بع نقدًا.", u"This customer is blocked for credit sales. Unblock them or sell for cash."},
        {u"customer.credit_limit", u"المستند يتجاوز حد ائتمان العميل. اطلب اعتمادًا أو حصّل دفعة أولًا.", u"This exceeds the customer credit limit. Request approval or collect a payment first."},
        {u"approvals.same_approver", u"ما يصير تعتمد طلبًا أنشأته بنفسك. يعتمده شخص آخر.", u"You cannot approve your own request. Another approver must decide."},
        {u"order.reason_required", u"اكتب سبب الإلغاء (3 أحرف على الأقل).", u"Type the reason (at least 3 characters)."},
        {u"table.occupied", u"على هذه الطاولة طلب مفتوح. اختر طاولة أخرى أو ادمج الطلبين.", u"This table already has an open order. Choose another table or merge the orders."},
        {u"order.nothing_to_fire", u"ما فيه أصناف ترسل للمطبخ في هذا الطبق.", u"There is nothing to send to the kitchen in this course."},
        {u"menu.item_unavailable", u"هذا الصنف نفد. اختر صنفًا آخر.", u"This item is sold out. Choose another item."},
        {u"order.merge_invalid", u"اختر طلبين مختلفين موجودين على الجهاز للدمج.", u"Choose two different orders on this device to merge."},
        {u"not_found", u"ما لقينا المطلوب. حدّث القائمة وحاول مرة ثانية.", u"Not found. Refresh the list and try again."},
        {u"order.price_list_required", u"اختر قائمة الأسعار لهذا الطلب أولًا — الجهاز مضبوط على إلزام قائمة أسعار لكل طلب.", u"Choose the price list for this order first — this device requires one on every order."},
        {u"order.price_list_locked", u"قائمة الأسعار ثابتة بعد إرسال الطلب. ابدأ طلبًا جديدًا لقائمة أخرى.", u"The price list is fixed once the order is sent. Start a new order for another list."},
        {u"pos.order_not_payable", u"هذا الطلب ما عاد مفتوحًا للدفع: مدفوع أو مقفل أو مقسّم لفواتير. حدّث قائمة الطلبات.", u"This order is no longer open for payment: it is paid, closed or split into bills. Refresh the orders list."},
        {u"pos.order_cart_changed", u"السلة تغيّرت بعد تحميل الطلب. ارجع للطلب واضغط دفع من جديد.", u"The cart changed after the order was loaded. Go back to the order and press Pay again."},
        {u"pos.split_unknown_item", u"صنف في التقسيم مو في الطلب أو ما وصل للخادم بعد. حدّث الطلب ثم قسّم من جديد.", u"An item in the split is not on this order or has not reached the server yet. Refresh the order, then split again."},
        {u"perm.denied", u"ما عندك صلاحية لهذا الإجراء. اطلبها من مدير النظام.", u"You don't have permission for this action. Ask your administrator."},
        {u"auth.session_expired", u"انتهت الجلسة. سجّل الدخول مرة ثانية.", u"Session expired. Sign in again."},
        {u"device.invalid", u"الجهاز غير مربوط أو موقوف. اربطه من جديد من الإعدادات ← الأجهزة.", u"This device is not paired or was disabled. Pair it again from Settings → Devices."},
        {u"internal", u"صار خطأ عندنا. حاول مرة ثانية، وإذا تكرر تواصل مع الدعم.", u"Something went wrong on our side. Retry, and contact support if it persists."},
    };
    // Built once, on the first call, by a lambda that runs at once. C++ makes other threads wait
    // while a local static is being initialised, so they cannot see a half-filled hash.
    static const QHash<QString, Texts> kTable = [] {
        QHash<QString, Texts> t;
        // Inserting a code that is already present replaces its texts, so if two rows had the same
        // code the later one would win without notice. Keep codes unique.
        for (const Row& row : kRows)
            t.insert(QString::fromUtf16(row.code), Texts{QString::fromUtf16(row.ar), QString::fromUtf16(row.en)});
        return t;
    }();
    // The static lives until the program ends, so the reference and the iterators taken from it
    // below stay valid.
    return kTable;
}

} // namespace

// A code missing from the table, even by a difference in case such as "Perm.Denied", falls through
// to the generic sentence. That sentence says the server refused, so a refusal raised by the till
// itself needs its own row to read correctly.
QString errorAr(const QString& code)
{
    const auto it = table().constFind(code);
    if (it != table().constEnd())
        return it->ar;
    return QStringLiteral("رفض الخادم العملية (") + code + QStringLiteral(").");
}

// Follows the same steps as errorAr, so keep the two alike. For example, "perm.denied" returns its
// row's text, while "x.y" returns "The server refused this operation (x.y)."
QString errorEn(const QString& code)
{
    const auto it = table().constFind(code);
    if (it != table().constEnd())
        return it->en;
    return QStringLiteral("The server refused this operation (") + code + QStringLiteral(").");
}

} // namespace pos
