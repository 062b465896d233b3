/*
 * Decides which actions a cart line offers, shows them in a bottom sheet and answers with the code
 * of the one tapped. lineMenuEntries() picks the codes from the line, the catalog and the online
 * state; entryTitle() and entryGlyph() translate each code for its row. askLineMenu() ties them
 * together and waits for the sheet to close.
 */
#include "sale/line_menu.h"

#include "pos_controller/pos_controller.h"
#include "sell/catalog.h"
#include "ui/common/bottom_sheet.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/common/sale_sheet_row.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/t1_context.h"

#include <QPointer>
#include <QVBoxLayout>

namespace pos {

namespace {

// "del" has no branch of its own: it takes the final return, and so would an unknown code. A code
// added to lineMenuEntries() therefore needs a branch here and in entryGlyph(), or its row would
// look like the remove action.
QString entryTitle(const QWidget* w, const QString& code)
{
    if (code == u"qty")
        return t1ui::t1Tr(w, QStringLiteral("تعديل الكمية"), QStringLiteral("Change quantity"));
    if (code == u"disc")
        return t1ui::t1Tr(w, QStringLiteral("خصم على الصنف"), QStringLiteral("Line discount"));
    if (code == u"batch")
        return t1ui::t1Tr(w, QStringLiteral("تغيير التشغيلة"), QStringLiteral("Change batch"));
    if (code == u"serials")
        return t1ui::t1Tr(w, QStringLiteral("الأرقام التسلسلية"), QStringLiteral("Serial numbers"));
    if (code == u"unit")
        return t1ui::t1Tr(w, QStringLiteral("الوحدة (كرتون / حبة)"), QStringLiteral("Unit (carton / piece)"));
    if (code == u"stock")
        return t1ui::t1Tr(w, QStringLiteral("في الفروع الأخرى"), QStringLiteral("In other branches"));
    return t1ui::t1Tr(w, QStringLiteral("حذف الصنف"), QStringLiteral("Remove item"));
}

char16_t entryGlyph(const QString& code)
{
    if (code == u"qty")
        return 0xE8EF; // numbers
    if (code == u"disc")
        return 0xF05B; // sell
    if (code == u"batch")
        return 0xE8D1; // inventory
    if (code == u"serials")
        return 0xE8B3; // qr code scanner
    if (code == u"unit")
        return 0xE1A1; // package
    if (code == u"stock")
        return 0xE0AF; // store
    return 0xE872; // delete
}

} // namespace

QList<LineMenuEntry> lineMenuEntries(const CartLine& line, const Catalog& catalog, bool online)
{
    QList<LineMenuEntry> entries;
    entries.append({QStringLiteral("qty"), QStringLiteral("line-qty")});
    entries.append({QStringLiteral("disc"), QStringLiteral("line-disc")});
    if (line.batchTracked())
        entries.append({QStringLiteral("batch"), QStringLiteral("line-batch")});
    if (line.serialTracked())
        entries.append({QStringLiteral("serials"), QStringLiteral("line-serials")});
    if (line.productId) {
        // The product can be absent from the catalog, so the pointer is tested before its units
        // are read. The stock entry needs only the product id and a connection, so it is offered
        // even then.
        const Product* product = catalog.productById(*line.productId);
        if (product && !product->units.isEmpty())
            entries.append({QStringLiteral("unit"), QStringLiteral("line-unit")});
        if (online)
            entries.append({QStringLiteral("stock"), QStringLiteral("line-stock")});
    }
    entries.append({QStringLiteral("del"), QStringLiteral("line-del")});
    return entries;
}

// The line is taken by value, so the coroutine keeps its own copy. The entries are worked out
// once, before the sheet opens; going offline meanwhile does not change them.
QCoro::Task<std::optional<QString>> askLineMenu(QWidget* context, CartLine line)
{
    PosController& controller = PosScope::of(context);
    const QList<LineMenuEntry> entries = lineMenuEntries(line, controller.catalog(), controller.online());
    QPointer<BottomSheet> sheet = new BottomSheet(context, 0, context);
    sheet->setObjectName(QStringLiteral("line-menu"));
    auto* title = posText(line.name(t1ui::t1IsAr(context)), &t1ui::T1Typography::heading3, &t1ui::T1Palette::text,
                          sheet->content());
    title->setHeading(true);
    // The heading's text also names the sheet itself for assistive technology.
    t1ui::T1A11y::setName(sheet, title->text());
    sheet->contentLayout()->addWidget(title);
    // Shared between this coroutine and the tap handlers, so the answer can still be read if the
    // sheet is already destroyed. It stays empty unless a row is tapped.
    auto chosen = std::make_shared<std::optional<QString>>();
    for (const LineMenuEntry& entry : entries) {
        auto* row = new SaleSheetRow(entry.key, entryTitle(context, entry.code), sheet->content());
        row->setLeadingGlyph(entryGlyph(entry.code));
        // A bare pointer is enough here, as the handler sits on a row inside this sheet's own
        // content.
        BottomSheet* raw = sheet.data();
        const QString code = entry.code;
        row->setOnTap([raw, chosen, code] {
            *chosen = code;
            raw->accept();
        });
        sheet->contentLayout()->addWidget(row);
    }
    co_await openAndWait(sheet);
    if (sheet)
        sheet->deleteLater();
    co_return std::optional<QString>(*chosen);
}

} // namespace pos
