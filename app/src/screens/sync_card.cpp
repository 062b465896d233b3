#include "screens/sync_card.h"

#include "core/clock_verdict.h"
#include "core/spawn.h"
#include "invoicing/einvoice_signer.h"
#include "pos_controller/pos_controller.h"
#include "screens/egs_onboard_dialog.h"
#include "store/local_doc.h"
#include "store/pos_store.h"
#include "ui/common/device_action_gate.h"
#include "ui/common/pos_labels.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/components/t1_status_badge.h"
#include "t1_ui/core/t1_format.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_wrap_layout.h"
#include "t1_ui/states/t1_connection_bar.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QSet>
#include <QVBoxLayout>

namespace pos {

namespace {

// Whether a sale's payload carries the line of a booking.
bool sellsABooking(const Json& payload)
{
    const auto lines = payload.find("lines");
    if (lines == payload.end() || !lines->is_array())
        return false;
    for (const Json& line : *lines) {
        if (!line.is_object())
            continue;
        const auto id = line.find("bookingId");
        if (id != line.end() && id->is_string() && !id->get<std::string>().empty())
            return true;
    }
    return false;
}

using t1ui::T1ToneName;

constexpr int kRecentDocs = 6;
constexpr char kManagePermission[] = "einvoice.manage";

char16_t toneIcon(T1ToneName tone)
{
    switch (tone) {
    case T1ToneName::ok: return 0xE86C;   // check_circle
    case T1ToneName::warn: return 0xE002; // warning
    case T1ToneName::bad: return 0xE000;  // error
    case T1ToneName::plum: return 0xE88B; // schedule
    default: return 0xE15C;               // remove_circle
    }
}

t1ui::T1StatusBadge* badge(T1ToneName tone, const QString& label, const QString& key)
{
    auto* made = new t1ui::T1StatusBadge(tone, toneIcon(tone), label, true);
    made->setObjectName(key);
    return made;
}

QColor errorInk(const QWidget* w)
{
    return t1ui::t1Status(w).bad.ink;
}

t1ui::T1Text* errorText(const QString& text, QWidget* parent, int maxLines = 3)
{
    auto* made = posText(text, &t1ui::T1Typography::caption, &t1ui::T1Palette::text, parent, maxLines);
    made->setColorFn(errorInk);
    return made;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:%1;border:none;").arg(t1ui::t1c(parent).border.name()));
    t1ui::T1A11y::setDecorative(line);
    return line;
}

// A text read left to right (numbers, codes), placed at the reading start.
t1ui::T1Text* leftToRight(const QString& text, t1ui::T1TextStyle t1ui::T1Typography::*style,
                          QColor t1ui::T1Palette::*color, QWidget* parent)
{
    auto* made = posText(text, style, color, parent);
    made->setForceLeftToRight(true);
    made->setAlignment((t1ui::t1IsAr(parent) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return made;
}

// A label over nothing, its value at the end of the same line.
QWidget* factRow(QWidget* parent, const QString& key, const QString& label, QWidget* value)
{
    auto* row = new QWidget(parent);
    row->setObjectName(key);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(posText(label, &t1ui::T1Typography::bodySm, &t1ui::T1Palette::textSecondary, row), 1);
    value->setParent(row);
    line->addWidget(value, 0, Qt::AlignVCenter);
    return row;
}

// The box over the outbox progress, in the tone of the connection.
class StatusBox : public QWidget {
public:
    StatusBox(T1ToneName tone, char16_t icon, QWidget* parent)
        : QWidget(parent)
        , m_tone(tone)
        , m_icon(icon)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const t1ui::T1Tone tone = t1ui::t1Status(this).tone(m_tone);
        t1ui::T1Paint::box(p, QRectF(rect()), 12, tone.soft, tone.border, 1);
        const qreal start = isRightToLeft() ? width() - 40 : 8;
        t1ui::T1Paint::icon(p, QRectF(start, 10, 32, 32), m_icon, 22, tone.ink);
    }

private:
    T1ToneName m_tone;
    char16_t m_icon;
};

// The outbox progress: a thin track filled in the tone's ink (a progress bar
// to assistive tools, with its value).
class ProgressLine : public QProgressBar {
public:
    ProgressLine(T1ToneName tone, QWidget* parent)
        : QProgressBar(parent)
        , m_tone(tone)
    {
        setTextVisible(false);
        setFixedHeight(6);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF track(rect());
        t1ui::T1Paint::pill(p, track, t1ui::t1c(this).surfaceSunken);
        const int span = maximum() - minimum();
        const qreal share = span > 0 ? qreal(value() - minimum()) / span : 1;
        if (share <= 0)
            return;
        const qreal width = track.width() * share;
        const QRectF fill = isRightToLeft() ? QRectF(track.right() - width, track.top(), width, track.height())
                                            : QRectF(track.left(), track.top(), width, track.height());
        t1ui::T1Paint::pill(p, fill, t1ui::t1Status(this).tone(m_tone).ink);
    }

private:
    T1ToneName m_tone;
};

// A catalog scope's name in the interface language.
QString scopeName(const QWidget* w, const QString& scope)
{
    if (scope == u"units")
        return t1ui::t1Tr(w, QStringLiteral("الوحدات"), QStringLiteral("Units"));
    if (scope == u"categories")
        return t1ui::t1Tr(w, QStringLiteral("الأقسام"), QStringLiteral("Categories"));
    if (scope == u"reasons")
        return t1ui::t1Tr(w, QStringLiteral("الأسباب"), QStringLiteral("Reasons"));
    if (scope == u"products")
        return t1ui::t1Tr(w, QStringLiteral("المنتجات"), QStringLiteral("Products"));
    if (scope == u"customers")
        return t1ui::t1Tr(w, QStringLiteral("العملاء"), QStringLiteral("Customers"));
    if (scope == u"variants")
        return t1ui::t1Tr(w, QStringLiteral("الخيارات"), QStringLiteral("Variants"));
    if (scope == u"batches")
        return t1ui::t1Tr(w, QStringLiteral("الدفعات"), QStringLiteral("Batches"));
    if (scope == u"serials")
        return t1ui::t1Tr(w, QStringLiteral("الأرقام التسلسلية"), QStringLiteral("Serial numbers"));
    if (scope == u"promotions")
        return t1ui::t1Tr(w, QStringLiteral("العروض"), QStringLiteral("Promotions"));
    if (scope == u"price_lists")
        return t1ui::t1Tr(w, QStringLiteral("قوائم الأسعار"), QStringLiteral("Price lists"));
    return scope;
}

QString stripPrefix(const QString& label, const QString& prefix)
{
    return label.startsWith(prefix) ? label.mid(prefix.size()) : label;
}

} // namespace

SyncCard::SyncCard(QWidget* parent)
    : PosCard(new QWidget, 16, std::nullopt, std::nullopt, parent)
{
    setObjectName(QStringLiteral("sync-card"));
    m_column = new QVBoxLayout(child());
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    connect(&controller(), &PosController::changed, this, &SyncCard::scheduleRebuild);
    rebuild();
    m_column->addStretch(1);
}

PosController& SyncCard::controller() const
{
    return PosScope::of(this);
}

QString SyncCard::outboxLabel(const QWidget* context, const OutboxItem& item)
{
    if (!item.label)
        return item.kind;
    const QString& label = *item.label;
    if (t1ui::t1IsAr(context))
        return label;
    // The till writes these labels in Arabic; other languages read them in
    // English, by kind (not translated further).
    if (item.kind == u"shift_open")
        return QStringLiteral("Shift open · ") + stripPrefix(label, QStringLiteral("وردية "));
    if (item.kind == u"shift_close")
        return QStringLiteral("Shift close · ") + stripPrefix(label, QStringLiteral("إغلاق وردية "));
    if (item.kind == u"terminal_txn")
        return QStringLiteral("Payment terminal ") + stripPrefix(label, QStringLiteral("جهاز الدفع "));
    if (item.kind == u"drawer_op") {
        const QString kind = item.payload.is_object() && item.payload.contains("kind") && item.payload["kind"].is_string()
                                 ? qstr(item.payload["kind"].get<std::string>())
                                 : QString();
        if (kind == u"cash_in")
            return QStringLiteral("Cash in");
        if (kind == u"cash_out")
            return QStringLiteral("Cash out");
        if (kind == u"pay_out")
            return QStringLiteral("Paid out from drawer");
        if (kind == u"drop")
            return QStringLiteral("Safe drop");
        return QStringLiteral("No-sale drawer open");
    }
    return label;
}

QString SyncCard::offsetText(const QWidget* context, qint64 offsetMs)
{
    // Tenths of a second, rounded half away from zero, in whole numbers so
    // no binary fraction shows.
    const bool negative = offsetMs < 0;
    const qint64 tenths = ((negative ? -offsetMs : offsetMs) + 50) / 100;
    QString text = QString::number(tenths / 10) + u'.' + QString::number(tenths % 10);
    if (negative && tenths > 0)
        text.prepend(u'-');
    return text + u' ' + t1ui::t1Tr(context, QStringLiteral("ث"), QStringLiteral("s"));
}

void SyncCard::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        scheduleRebuild();
    PosCard::changeEvent(event);
}

void SyncCard::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void SyncCard::rebuild()
{
    m_rebuildPending = false;
    // Runs from the loop (or the constructor), never inside a control's own
    // handler, so the old content can go at once.
    const std::vector<OutboxItem> rejected = controller().rejected();
    replaceSlot(m_top, buildTop(rejected), true);
    // The refused items are laid out again only when what their blocks show
    // changed: a card with a hundred of them stays within a frame when the
    // till notifies for anything else.
    const QString key = rejectedKey(rejected);
    if (!m_rejectedKey || *m_rejectedKey != key) {
        m_rejectedKey = key;
        replaceSlot(m_rejected, rejected.empty() ? new QWidget(child()) : rejectedSection(child(), rejected),
                    !rejected.empty());
    }
    replaceSlot(m_bottom, buildBottom(), true);
    t1ui::T1A11y::set(this, QAccessible::Grouping,
                      t1ui::t1Tr(this, QStringLiteral("المزامنة والهيئة"), QStringLiteral("Sync & ZATCA")));
}

void SyncCard::replaceSlot(QWidget*& slot, QWidget* next, bool shown)
{
    if (slot) {
        delete m_column->replaceWidget(slot, next);
        delete slot;
    } else {
        m_column->addWidget(next);
    }
    slot = next;
    if (!shown)
        next->hide();
    else if (isVisible())
        next->show();
}

QString SyncCard::rejectedKey(const std::vector<OutboxItem>& rejected) const
{
    QString key = t1ui::t1Format(this).language() + (isRightToLeft() ? u'<' : u'>')
                  + (controller().online() ? u'1' : u'0') + (m_fixing ? u'1' : u'0');
    for (const OutboxItem& item : rejected) {
        key += u'|' + item.idem + u'|' + item.kind + u'|' + item.label.value_or(QString()) + u'|'
               + (item.error ? qstr(item.error->dump()) : QString());
        if (item.kind == u"drawer_op" && item.payload.is_object())
            key += qstr(item.payload.value("kind", Json()).dump());
    }
    return key;
}

QWidget* SyncCard::buildTop(const std::vector<OutboxItem>& rejected)
{
    auto* content = new QWidget(child());
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* heading = posText(t1ui::t1Tr(this, QStringLiteral("المزامنة والهيئة"), QStringLiteral("Sync & ZATCA")),
                            &t1ui::T1Typography::title, &t1ui::T1Palette::text, content);
    heading->setHeading(true);
    column->addWidget(heading);
    column->addWidget(statusBox(content));
    if (QWidget* docs = documents(content, rejected))
        column->addWidget(docs);
    return content;
}

QWidget* SyncCard::buildBottom()
{
    auto* content = new QWidget(child());
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(divider(content));
    column->addWidget(facts(content));
    column->addWidget(buttons(content));
    return content;
}

QWidget* SyncCard::statusBox(QWidget* parent)
{
    const PosController& c = controller();
    const int pending = c.outboxCount(OutboxStatus::pending);
    const int done = c.outboxCount(OutboxStatus::applied) + c.outboxCount(OutboxStatus::duplicate);
    const int total = pending + done;
    const bool online = c.online();
    QString text;
    if (pending == 0) {
        text = t1ui::t1Tr(this, QStringLiteral("كل العمليات وصلت للخادم"), QStringLiteral("Everything is on the server"));
    } else if (online) {
        const t1ui::T1Format format = t1ui::t1Format(this);
        text = t1ui::t1TrFill(this, QStringLiteral("يتم المزامنة… {0} / {1}"), QStringLiteral("Syncing… {0} / {1}"),
                              {format.number(std::int64_t(done)), format.number(std::int64_t(total))});
    } else {
        text = t1ui::t1TrFill(this, QStringLiteral("{0} بانتظار الاتصال"), QStringLiteral("{0} waiting for the connection"),
                              {t1ui::t1OperationsCount(this, pending)});
    }

    auto* box = new StatusBox(online ? T1ToneName::info : T1ToneName::warn, online ? 0xE627 : 0xE2C1, parent);
    box->setObjectName(QStringLiteral("sync-status"));
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* column = new QVBoxLayout(box);
    // Room for the icon at the reading start.
    if (isRightToLeft())
        column->setContentsMargins(12, 12, 48, 12);
    else
        column->setContentsMargins(48, 12, 12, 12);
    column->setSpacing(8);
    auto* line = posText(text, &t1ui::T1Typography::bodySm, &t1ui::T1Palette::text, box, 2);
    line->setObjectName(QStringLiteral("sync-status-text"));
    column->addWidget(line);
    auto* bar = new ProgressLine(online ? T1ToneName::info : T1ToneName::warn, box);
    bar->setObjectName(QStringLiteral("sync-progress"));
    bar->setRange(0, 1000);
    bar->setValue(total == 0 ? 1000 : int(qint64(done) * 1000 / total));
    bar->setAccessibleName(t1ui::t1Tr(this, QStringLiteral("تقدم المزامنة"), QStringLiteral("Sync progress")));
    column->addWidget(bar);
    t1ui::T1A11y::set(box, QAccessible::Grouping, text);
    return box;
}

QWidget* SyncCard::documents(QWidget* parent, const std::vector<OutboxItem>& rejected)
{
    PosStore& store = controller().store();
    const auto numbersOf = [](const std::vector<OutboxItem>& items) {
        QSet<QString> numbers;
        for (const OutboxItem& item : items) {
            if (!item.payload.is_object())
                continue;
            const auto it = item.payload.find("localNumber");
            if (it != item.payload.end() && it->is_string())
                numbers.insert(qstr(it->get<std::string>()));
        }
        return numbers;
    };
    const QSet<QString> refused = numbersOf(rejected);
    const QSet<QString> waiting = numbersOf(store.outbox(OutboxStatus::pending));
    std::vector<LocalDoc> docs = store.docs(kRecentDocs);
    std::erase_if(docs, [](const LocalDoc& doc) { return doc.kind == u"drawer"; });
    if (docs.empty())
        return nullptr;

    auto* list = new QWidget(parent);
    list->setObjectName(QStringLiteral("sync-docs"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (const LocalDoc& doc : docs) {
        t1ui::T1StatusBadge* state = nullptr;
        const QString key = QStringLiteral("doc-badge");
        if (refused.contains(doc.localNumber)) {
            state = badge(T1ToneName::bad, t1ui::t1Tr(this, QStringLiteral("مرفوضة"), QStringLiteral("Rejected")), key);
        } else if (waiting.contains(doc.localNumber)) {
            state = badge(T1ToneName::plum,
                          t1ui::t1Tr(this, QStringLiteral("بانتظار المزامنة"), QStringLiteral("Waiting to sync")), key);
        } else if (doc.json.is_object() && doc.json.value("signed", Json(false)) == Json(true)) {
            state = badge(T1ToneName::ok,
                          t1ui::t1Tr(this, QStringLiteral("موقّعة ووصلت"), QStringLiteral("Signed & synced")), key);
        } else {
            state = badge(T1ToneName::ok, t1ui::t1Tr(this, QStringLiteral("وصلت للخادم"), QStringLiteral("On the server")),
                          key);
        }
        auto* row = new QWidget(list);
        row->setObjectName(QStringLiteral("doc-") + doc.localNumber);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* number = leftToRight(doc.localNumber, &t1ui::T1Typography::mono, &t1ui::T1Palette::text, row);
        number->setObjectName(QStringLiteral("doc-number"));
        line->addWidget(number, 1);
        state->setParent(row);
        line->addWidget(state, 0, Qt::AlignVCenter);
        t1ui::T1A11y::set(row, QAccessible::Grouping, doc.localNumber + QStringLiteral(" · ") + state->label());
        column->addWidget(row);
    }
    return list;
}

QWidget* SyncCard::rejectedSection(QWidget* parent, const std::vector<OutboxItem>& rejected)
{
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("sync-rejected"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(divider(section));
    auto* heading = posText(t1ui::t1Tr(this, QStringLiteral("المرفوضة"), QStringLiteral("Rejected")),
                            &t1ui::T1Typography::label, &t1ui::T1Palette::text, section);
    heading->setColorFn(errorInk);
    heading->setHeading(true);
    column->addWidget(heading);
    const bool arabic = t1ui::t1IsAr(this);
    for (const OutboxItem& item : rejected) {
        auto* block = new QWidget(section);
        block->setObjectName(QStringLiteral("rejected-") + item.idem);
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        const QString label = outboxLabel(this, item);
        auto* title = leftToRight(label, &t1ui::T1Typography::label, &t1ui::T1Palette::text, block);
        title->setObjectName(QStringLiteral("rejected-label"));
        lines->addWidget(title);
        QString message;
        QString code;
        if (item.error && item.error->is_object()) {
            const auto textOf = [&](const char* key) {
                const auto it = item.error->find(key);
                return it != item.error->end() && it->is_string() ? qstr(it->get<std::string>()) : QString();
            };
            message = textOf(arabic ? "messageAr" : "messageEn");
            code = textOf("code");
        }
        auto* why = errorText(message, block);
        why->setObjectName(QStringLiteral("rejected-message"));
        lines->addWidget(why);
        auto* codeText = leftToRight(code, &t1ui::T1Typography::caption, &t1ui::T1Palette::textMuted, block);
        codeText->setObjectName(QStringLiteral("rejected-code"));
        lines->addWidget(codeText);
        if (item.kind == QLatin1String("sale") && sellsABooking(item.payload)) {
            // The appointment waits on this sale: the cashier is told what to do.
            auto* booking = posText(
                t1ui::t1Tr(this,
                           QStringLiteral("بيع موعد: الموعد ما اكتمل. رجّع الفاتورة من شاشة المرتجع، أو أصلح السبب وأعد إرسالها."),
                           QStringLiteral("An appointment's sale: the appointment is not completed. Refund the invoice on "
                                          "the refund screen, or fix the cause and send it again.")),
                &t1ui::T1Typography::caption, &t1ui::T1Palette::text, block, 4);
            booking->setObjectName(QStringLiteral("rejected-booking"));
            lines->addWidget(booking);
        }
        t1ui::T1A11y::set(block, QAccessible::Grouping, label);
        column->addWidget(block);
    }

    std::function<void()> fix;
    if (controller().online() && !m_fixing)
        fix = [this, items = rejected] { spawn(fixRejected(items), QStringLiteral("fix rejected")); };
    auto* button = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("أصلح المرفوضة"), QStringLiteral("Fix rejected")),
                                      std::move(fix), t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::md, section);
    button->setObjectName(QStringLiteral("fix-rejected"));
    button->setExpand(true);
    button->setLoading(m_fixing);
    column->addWidget(button);
    column->addWidget(posText(t1ui::t1Tr(this,
                                         QStringLiteral("تُحدَّث الأسعار ثم تُرسل نفس الفاتورة برقمها. إذا تكرر الرفض فالسبب يحتاج تعديل من لوحة التحكم."),
                                         QStringLiteral("Prices are refreshed and the same receipt is sent again with its number. If it is refused again, fix the cause in the dashboard.")),
                              &t1ui::T1Typography::caption, &t1ui::T1Palette::textMuted, section, 4));
    return section;
}

QWidget* SyncCard::facts(QWidget* parent)
{
    PosController& c = controller();
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("sync-facts"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    column->addWidget(factRow(box, QStringLiteral("sync-connection"),
                              t1ui::t1Tr(this, QStringLiteral("الاتصال"), QStringLiteral("Connection")),
                              c.online() ? badge(T1ToneName::ok, t1ui::t1Tr(this, QStringLiteral("متصل"), QStringLiteral("Online")),
                                                 QStringLiteral("connection-badge"))
                                         : badge(T1ToneName::bad,
                                                 t1ui::t1Tr(this, QStringLiteral("غير متصل"), QStringLiteral("Offline")),
                                                 QStringLiteral("connection-badge"))));

    const QString last = c.lastSync() ? clockLabel(this, *c.lastSync()) : QStringLiteral("—");
    auto* lastText = posText(last, &t1ui::T1Typography::bodySm, &t1ui::T1Palette::text);
    lastText->setObjectName(QStringLiteral("last-sync"));
    column->addWidget(factRow(box, QStringLiteral("sync-last"),
                              t1ui::t1Tr(this, QStringLiteral("آخر مزامنة"), QStringLiteral("Last sync")), lastText));

    // What the catalog pulls could not take: a scope held up at a page that
    // does not read (its products stay as they were), rows left out.
    const QStringList& heldUp = c.catalogHeldUp();
    const int refusedRows = c.catalogRowsRefused();
    if (!heldUp.isEmpty() || refusedRows > 0) {
        column->addWidget(factRow(box, QStringLiteral("sync-catalog"),
                                  t1ui::t1Tr(this, QStringLiteral("تحديث الكتالوج"), QStringLiteral("Catalog update")),
                                  heldUp.isEmpty()
                                      ? badge(T1ToneName::warn,
                                              t1ui::t1Tr(this, QStringLiteral("ناقص صفوف"), QStringLiteral("Rows left out")),
                                              QStringLiteral("catalog-badge"))
                                      : badge(T1ToneName::bad, t1ui::t1Tr(this, QStringLiteral("متوقف"), QStringLiteral("Held up")),
                                              QStringLiteral("catalog-badge"))));
    }
    if (!heldUp.isEmpty()) {
        QStringList names;
        for (const QString& scope : heldUp)
            names << scopeName(this, scope);
        const bool ar = t1ui::t1IsAr(this);
        auto* held = errorText(t1ui::t1TrFill(this, QStringLiteral("توقف تحديث {0} عند صفحة من الخادم لا تُقرأ"),
                                              QStringLiteral("{0}: held up at a page from the server that cannot be read"),
                                              {names.join(ar ? QStringLiteral("، ") : QStringLiteral(", "))}),
                               box);
        held->setObjectName(QStringLiteral("catalog-held"));
        column->addWidget(held);
    }
    if (refusedRows > 0) {
        auto* refused = errorText(t1ui::t1TrFill(this, QStringLiteral("صفوف من الخادم لم تُقرأ وتُركت: {0}"),
                                                 QStringLiteral("Rows from the server left out as unreadable: {0}"),
                                                 {t1ui::t1Format(this).number(std::int64_t(refusedRows))}),
                                  box);
        refused->setObjectName(QStringLiteral("catalog-refused"));
        column->addWidget(refused);
    }

    const bool clockProblem = c.clockVerdict().problem() != ClockProblem::none;
    const QString offset = c.serverOffsetMs() ? offsetText(this, *c.serverOffsetMs()) : QStringLiteral("—");
    auto* offsetValue = posText(offset, &t1ui::T1Typography::bodySm, &t1ui::T1Palette::text);
    offsetValue->setObjectName(QStringLiteral("clock-offset"));
    offsetValue->setForceLeftToRight(true);
    if (clockProblem)
        offsetValue->setColorFn(errorInk);
    column->addWidget(factRow(box, QStringLiteral("sync-offset"),
                              t1ui::t1Tr(this, QStringLiteral("فرق ساعة الجهاز"), QStringLiteral("Clock offset")),
                              offsetValue));
    if (clockProblem) {
        auto* problem = errorText(c.clockVerdict().message(t1ui::t1IsAr(this)), box);
        problem->setObjectName(QStringLiteral("clock-problem"));
        column->addWidget(problem);
    }

    EInvoiceSigner& signer = c.signer();
    const EgsState state = signer.state();
    t1ui::T1StatusBadge* unit = nullptr;
    switch (state) {
    case EgsState::ready:
        unit = badge(T1ToneName::ok, t1ui::t1Tr(this, QStringLiteral("مربوطة"), QStringLiteral("Onboarded")),
                     QStringLiteral("egs-badge"));
        break;
    case EgsState::error:
        unit = badge(T1ToneName::bad, t1ui::t1Tr(this, QStringLiteral("تحتاج تجديد"), QStringLiteral("Needs renewal")),
                     QStringLiteral("egs-badge"));
        break;
    case EgsState::notOnboarded:
        unit = badge(T1ToneName::mute, t1ui::t1Tr(this, QStringLiteral("غير مربوطة"), QStringLiteral("Not onboarded")),
                     QStringLiteral("egs-badge"));
        break;
    }
    column->addWidget(factRow(box, QStringLiteral("sync-egs"),
                              t1ui::t1Tr(this, QStringLiteral("الوحدة لدى الهيئة"), QStringLiteral("ZATCA unit")), unit));
    const QString unitLine =
        state == EgsState::ready
            ? (t1ui::t1IsAr(this) ? signer.statusAr() : signer.statusEn())
            : t1ui::t1Tr(this, QStringLiteral("الوحدة غير مربوطة بالهيئة — الفواتير تُوقّع على الخادم بعد المزامنة."),
                         QStringLiteral("The unit is not onboarded with ZATCA — invoices are signed on the server after sync."));
    auto* status = posText(unitLine, &t1ui::T1Typography::caption, &t1ui::T1Palette::textMuted, box, 3);
    status->setObjectName(QStringLiteral("egs-status"));
    column->addWidget(status);
    const bool mayOnboard = c.session() && c.session()->can(QString::fromLatin1(kManagePermission));
    if (state != EgsState::ready && mayOnboard) {
        std::function<void()> open;
        if (c.online())
            open = [this] { spawn(onboard(), QStringLiteral("onboard unit")); };
        auto* button = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("اربط الوحدة بالهيئة"), QStringLiteral("Onboard with ZATCA")),
                                          std::move(open), t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::sm);
        button->setObjectName(QStringLiteral("egs-onboard"));
        button->setIcon(0xE32A); // verified_user
        auto* line = new QHBoxLayout;
        line->addWidget(button);
        line->addStretch(1);
        column->addLayout(line);
    }

    QString device = QStringLiteral("—");
    if (c.device())
        device = (c.device()->code.isEmpty() ? QStringLiteral("—") : c.device()->code) + QStringLiteral(" · ")
                 + c.device()->name;
    auto* deviceText = posText(device, &t1ui::T1Typography::bodySm, &t1ui::T1Palette::text);
    deviceText->setObjectName(QStringLiteral("device-code"));
    deviceText->setForceLeftToRight(true);
    column->addWidget(factRow(box, QStringLiteral("sync-device"),
                              t1ui::t1Tr(this, QStringLiteral("الجهاز"), QStringLiteral("Device")), deviceText));
    auto* version = posText(QString::fromLatin1(PosController::kAppVersion), &t1ui::T1Typography::bodySm,
                            &t1ui::T1Palette::text);
    version->setObjectName(QStringLiteral("app-version"));
    version->setForceLeftToRight(true);
    column->addWidget(factRow(box, QStringLiteral("sync-version"),
                              t1ui::t1Tr(this, QStringLiteral("إصدار التطبيق"), QStringLiteral("App version")), version));
    return box;
}

QWidget* SyncCard::buttons(QWidget* parent)
{
    const PosController& c = controller();
    auto* line = new QWidget(parent);
    auto* wrap = new t1ui::T1WrapLayout(line, 8);
    auto* sync = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("زامن الآن"), QStringLiteral("Sync now")),
                                    [this] { spawn(syncNow(), QStringLiteral("sync now")); },
                                    t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::md);
    sync->setObjectName(QStringLiteral("sync-now"));
    sync->setIcon(0xE627); // sync
    sync->setLoading(c.syncing());
    wrap->addWidget(sync);
    std::function<void()> pull;
    if (c.online())
        pull = [this] { spawn(refreshProducts(), QStringLiteral("refresh products")); };
    auto* products = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("حدّث المنتجات"), QStringLiteral("Refresh products")),
                                        std::move(pull), t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::md);
    products->setObjectName(QStringLiteral("refresh-products"));
    products->setIcon(0xE5D5); // refresh
    products->setLoading(c.pullingCatalog());
    wrap->addWidget(products);
    return line;
}

QCoro::Task<void> SyncCard::fixRejected(std::vector<OutboxItem> items)
{
    if (m_fixing)
        co_return;
    QPointer<SyncCard> self(this);
    PosController& till = controller();
    m_fixing = true;
    scheduleRebuild();
    if (!co_await mayRunOnLockedTill(self)) {
        if (self) {
            m_fixing = false;
            scheduleRebuild();
        }
        co_return;
    }
    // The till re-reads each item where it retries it: one fixed meanwhile
    // (or by a second press) is not queued again.
    try {
        for (OutboxItem& item : items) {
            co_await till.retryRejected(std::move(item));
            if (!self)
                co_return;
        }
    } catch (...) {
        if (self) {
            m_fixing = false;
            scheduleRebuild();
        }
        throw;
    }
    m_fixing = false;
    scheduleRebuild();
}

QCoro::Task<bool> SyncCard::mayRunOnLockedTill(QPointer<SyncCard> self)
{
    // With nobody signed in, the card's actions are device actions like the
    // others of the page: a staff member who manages devices confirms.
    if (!self)
        co_return false;
    if (self->controller().session())
        co_return true;
    if (self->m_authorizing)
        co_return false;
    self->m_authorizing = true;
    const bool allowed = co_await authorizeDeviceAction(self, QString::fromLatin1(kDeviceManagePermission));
    if (!self)
        co_return false;
    self->m_authorizing = false;
    co_return allowed;
}

QCoro::Task<void> SyncCard::syncNow()
{
    QPointer<SyncCard> self(this);
    if (!co_await mayRunOnLockedTill(self) || !self)
        co_return;
    PosController& till = controller();
    if (till.online())
        co_await till.syncNow(true);
    else
        co_await till.tick();
}

QCoro::Task<void> SyncCard::refreshProducts()
{
    QPointer<SyncCard> self(this);
    if (!co_await mayRunOnLockedTill(self) || !self)
        co_return;
    co_await controller().pullCatalog(true);
}

QCoro::Task<void> SyncCard::onboard()
{
    // The dialog hangs on the card (which outlives its rebuilds), not on the
    // button that opened it.
    co_await egsOnboardDialog(this);
}

} // namespace pos
