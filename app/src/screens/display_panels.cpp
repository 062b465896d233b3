/*
 * Builds the widgets of the customer display out of the JSON state the till publishes: the order
 * with its figures, the card request, the QR codes, the thanks, and a loop of advertisements. The
 * panel functions keep nothing between calls; each reads its input once and returns a new widget
 * tree under the given parent, so a changed state calls for a new panel. Amounts are shown as the
 * till sent them and are not added up here. DisplayAdLoop is the exception: it holds a timer, a
 * position in its list and a bounded store of pictures, which coroutines fill through the
 * controller while the loop runs on.
 */
#include "screens/display_panels.h"

#include "core/shown_text.h"
#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "ui/common/brand_tile.h"
#include "ui/common/money.h"
#include "ui/common/pos_text.h"
#include "ui/printing/qr_matrix.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/t1_context.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace pos {

namespace {

constexpr char16_t kCardGlyph = 0xE870;
const QrMatrix::Label kQrLabel{QStringLiteral("رمز QR للفاتورة"), QStringLiteral("Invoice QR code")};

// A Material Symbols glyph beside its own words: hidden from the bus.
class Glyph : public QWidget {
public:
    // The colour is held as a pointer to a palette member, not as a colour, and is looked up at
    // each paint. A repaint after a change of theme therefore picks up the new palette without a
    // new widget.
    Glyph(char16_t glyph, int size, QColor t1ui::T1Palette::*color, QWidget* parent)
        : QWidget(parent)
        , m_glyph(glyph)
        , m_size(size)
        , m_color(color)
    {
        // Leaves 4 pixels around the glyph on each side: the 56 pixel card glyph of the pay pane
        // gets a 64 pixel widget.
        setFixedSize(size + 8, size + 8);
        t1ui::T1A11y::setDecorative(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        t1ui::T1Paint::icon(p, QRectF(rect()), m_glyph, m_size, t1ui::t1c(this).*m_color);
    }

private:
    char16_t m_glyph;
    int m_size;
    QColor t1ui::T1Palette::*m_color;
};

// A text in a style of the type scale at a chosen size.
t1ui::T1Text* sizedText(const QString& text, t1ui::T1TextStyle t1ui::T1Typography::*style, qreal size, int weight,
                        QColor t1ui::T1Palette::*color, QWidget* parent, int maxLines = 1)
{
    // Style and colour go in as functions of the widget, so they are resolved against the theme of
    // the label itself. The style function changes size and weight on a copy; the shared type
    // scale stays as it is.
    auto* label = new t1ui::T1Text(
        text,
        [style, size, weight](const QWidget* w) {
            t1ui::T1TextStyle s = t1ui::t1Type(w).*style;
            s.size = size;
            s.weight = weight;
            return s;
        },
        [color](const QWidget* w) { return t1ui::t1c(w).*color; }, parent);
    label->setMaxLines(maxLines);
    return label;
}

// Unlike sizedText, this reads the type scale and the palette at the time of the call and returns
// plain values, fixed for the theme that holds while the panel is being built.
t1ui::T1TextStyle amountStyle(const QWidget* context, qreal size, int weight, QColor t1ui::T1Palette::*color)
{
    t1ui::T1TextStyle s = t1ui::t1Type(context).numberXl;
    s.size = size;
    s.weight = weight;
    s.color = t1ui::t1c(context).*color;
    return s;
}

// Installs the layout on the widget, so it may be called once per widget. Margins start at zero; a
// caller that wants an inset sets it afterwards, as displayOrderPanel does.
QVBoxLayout* column(QWidget* widget, int spacing)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The code gets `key` as its object name. The caption is named only when `captionKey` is not
// empty, so displayReceiptQr passes an empty one for a caption nobody needs to look up.
QWidget* qrBlock(const QString& text, qreal size, const QString& key, const QString& caption, const QString& captionKey,
                 QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* layout = column(block, 12);
    auto* qr = new QrMatrix(text, size, Qt::black, kQrLabel, block);
    qr->setObjectName(key);
    layout->addWidget(qr, 0, Qt::AlignHCenter);
    auto* words = posText(caption, &t1ui::T1Typography::heading3, &t1ui::T1Palette::onInverse, block, 3);
    words->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    if (!captionKey.isEmpty())
        words->setObjectName(captionKey);
    layout->addWidget(words);
    return block;
}

// A row of the order's figures above its total: the caption and the
// amount, read as one figure ("Rounding -0.01 SAR").
QWidget* partRow(QWidget* context, const QString& key, const QString& amountKey, const QString& caption,
                 const QString& amount, bool wide, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(key);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(posText(caption, &t1ui::T1Typography::heading3, &t1ui::T1Palette::textSecondary, row), 1);
    auto* money = new Money(amount, amountStyle(context, wide ? 26 : 20, 600, &t1ui::T1Palette::textSecondary), false, row);
    money->setObjectName(amountKey);
    h->addWidget(money);
    // The amount goes through the same locale format the reader's language uses, and the currency
    // is spelled out, because the row is given one accessible text in place of two loose pieces.
    t1ui::T1A11y::set(row, QAccessible::StaticText,
                      caption + QLatin1Char(' ') + t1ui::t1Format(context).money(amount) + QLatin1Char(' ')
                          + t1ui::t1Tr(context, QStringLiteral("ريال"), QStringLiteral("SAR")));
    return row;
}

} // namespace

// Gives no value for a map that is not an object, a missing key or a null, which lets callers use
// value_or for defaults and leave out optional rows. An empty string does count as a value, so it
// yields no default.
std::optional<QString> displayText(const Json& map, const char* key)
{
    if (!map.is_object())
        return std::nullopt;
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return std::nullopt;
    // A string is taken without its quotes; anything else is shown as its JSON text, so the number
    // 2 becomes "2" and 12.5 becomes "12.5", with no decimals added.
    return it->is_string() ? qstr(it->get<std::string>()) : qstr(it->dump());
}

// `parent` serves both as owner of the panel and as the source of language, type scale and
// palette. `wide` only picks the larger text sizes; the structure is the same in both widths.
QWidget* displayOrderPanel(const Json& state, bool wide, QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(displayKeys::orderPanel);
    auto* layout = column(panel, 12);
    layout->setContentsMargins(32, 28, 32, 28);

    auto* title = posText(t1ui::t1Tr(parent, QStringLiteral("طلبك"), QStringLiteral("Your order")),
                          &t1ui::T1Typography::heading1, &t1ui::T1Palette::text, panel);
    title->setHeading(true);
    layout->addWidget(title);

    const t1ui::T1Format format = t1ui::t1Format(parent);
    const auto lines = state.find("lines");
    // A missing key, a value that is no array and an empty array all lead to the welcome text. The
    // order of the tests matters: the iterator may be read only once it is known not to be the
    // end.
    const bool hasLines = lines != state.end() && lines->is_array() && !lines->empty();
    if (hasLines) {
        auto* scroll = new QScrollArea(panel);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The lines sit on the panel's own surface.
        scroll->viewport()->setAutoFillBackground(false);
        auto* list = new QWidget(scroll);
        auto* rows = column(list, 10);
        const qreal size = wide ? 22 : 18;
        for (const Json& line : *lines) {
            // An entry that is not an object is passed over, so one malformed line does not keep
            // the others from being shown.
            if (!line.is_object())
                continue;
            auto* row = new QWidget(list);
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(12);
            // A line without a quantity counts as one: "qty": 3 reads "3×", a missing "qty" reads
            // "1×".
            const QString qty = format.shape(shownText(displayText(line, "qty").value_or(QStringLiteral("1"))))
                                + QStringLiteral("×");
            h->addWidget(sizedText(qty, &t1ui::T1Typography::body, size, 600, &t1ui::T1Palette::textSecondary, row));
            auto* name = sizedText(shownText(displayText(line, "name").value_or(QString())), &t1ui::T1Typography::body, size, 500,
                                   &t1ui::T1Palette::text, row, 2);
            h->addWidget(name, 1);
            h->addWidget(new Money(displayText(line, "total").value_or(QStringLiteral("0.00")),
                                   amountStyle(parent, size, 600, &t1ui::T1Palette::text), false, row));
            rows->addWidget(row);
        }
        // Takes up the height left under the rows, so a short order stands at the top instead of
        // being spread over the list.
        rows->addStretch(1);
        // The newest line is the last: keep it in sight.
        QObject::connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, scroll,
                [bar = scroll->verticalScrollBar()](int, int max) { bar->setValue(max); });
        // The range handler is connected before this call, so the first range the list gives the
        // bar is caught too. Scrolling down directly would come too early, since the height of the
        // rows is known only after layout. The scroll area also takes ownership of the list here.
        scroll->setWidget(list);
        // setWidget fills it with the window colour; the panel's shows through.
        list->setAutoFillBackground(false);
        // The list is the part that stretches, which keeps the figures and the total at the bottom
        // and in view however many lines there are.
        layout->addWidget(scroll, 1);
    } else {
        // This stretch and the one after the label centre the welcome and, like the list in the
        // other branch, push the total to the bottom.
        layout->addStretch(1);
        auto* welcome = sizedText(t1ui::t1Tr(parent, QStringLiteral("أهلًا بك"), QStringLiteral("Welcome")),
                                  &t1ui::T1Typography::display2, wide ? 48 : 32, 700, &t1ui::T1Palette::textSecondary,
                                  panel);
        welcome->setAlignment(Qt::AlignCenter);
        layout->addWidget(welcome);
        layout->addStretch(1);
    }

    // The subtotal stands above the discount where the till sends it: the
    // lines alone then do not come to the total.
    if (const std::optional<QString> subtotal = displayText(state, "subtotal"))
        layout->addWidget(partRow(parent, displayKeys::subtotal, displayKeys::subtotalAmount,
                                  t1ui::t1Tr(parent, QStringLiteral("المجموع الفرعي"), QStringLiteral("Subtotal")), *subtotal,
                                  wide, panel));

    // The row depends on the key being there, not on its amount: a discount of "0.00" is still
    // shown, and only a missing or null one drops the row. With a subtotal of 20.00, a discount of
    // 5.00 and a rounding of -0.01, the total sent should read 14.99. Built apart from partRow
    // because both words and amount take the okInk colour.
    if (const std::optional<QString> discount = displayText(state, "discount")) {
        auto* row = new QWidget(panel);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(posText(t1ui::t1Tr(parent, QStringLiteral("الخصم"), QStringLiteral("Discount")),
                             &t1ui::T1Typography::heading3, &t1ui::T1Palette::okInk, row),
                     1);
        h->addWidget(new Money(*discount, amountStyle(parent, wide ? 26 : 20, 600, &t1ui::T1Palette::okInk), true, row));
        layout->addWidget(row);
    }

    // The charges a restaurant order's total holds beside its lines.
    if (const std::optional<QString> service = displayText(state, "serviceCharge"))
        layout->addWidget(partRow(parent, displayKeys::serviceCharge, displayKeys::serviceChargeAmount,
                                  t1ui::t1Tr(parent, QStringLiteral("رسوم خدمة"), QStringLiteral("Service charge")), *service,
                                  wide, panel));
    if (const std::optional<QString> fee = displayText(state, "deliveryFee"))
        layout->addWidget(partRow(parent, displayKeys::deliveryFee, displayKeys::deliveryFeeAmount,
                                  t1ui::t1Tr(parent, QStringLiteral("رسوم توصيل"), QStringLiteral("Delivery fee")), *fee,
                                  wide, panel));

    // The halalas by which the total differs from subtotal less discount.
    if (const std::optional<QString> rounding = displayText(state, "rounding"))
        layout->addWidget(partRow(parent, displayKeys::rounding, displayKeys::roundingAmount,
                                  t1ui::t1Tr(parent, QStringLiteral("فرق التقريب"), QStringLiteral("Rounding")), *rounding,
                                  wide, panel));

    // The total is shown even when the state has none, then as 0.00, so the idle panel with its
    // welcome keeps the same foot as an order.
    auto* totalRow = new QWidget(panel);
    auto* h = new QHBoxLayout(totalRow);
    h->setContentsMargins(0, 8, 0, 0);
    h->addWidget(posText(t1ui::t1Tr(parent, QStringLiteral("الإجمالي"), QStringLiteral("Total")),
                         &t1ui::T1Typography::heading2, &t1ui::T1Palette::text, totalRow),
                 1, Qt::AlignVCenter);
    auto* total = new Money(displayText(state, "total").value_or(QStringLiteral("0.00")),
                            amountStyle(parent, wide ? 64 : 40, 700, &t1ui::T1Palette::text), false, totalRow);
    total->setObjectName(displayKeys::total);
    h->addWidget(total, 0, Qt::AlignVCenter);
    layout->addWidget(totalRow);
    return panel;
}

// Shows one card request in the state the input describes. The pane does not change itself: a
// charge that starts or ends shows only once a pane is built from new input.
QWidget* displayPayPane(const PayPaneInput& input, QWidget* parent)
{
    auto* pane = new QWidget(parent);
    pane->setObjectName(displayKeys::pay);
    auto* layout = column(pane, 16);
    layout->addStretch(1);
    layout->addWidget(new Glyph(kCardGlyph, 56, &t1ui::T1Palette::onInverse, pane), 0, Qt::AlignHCenter);
    auto* title = sizedText(t1ui::t1Tr(parent, QStringLiteral("المطلوب بالبطاقة"), QStringLiteral("Card payment")),
                            &t1ui::T1Typography::heading2, 26, 600, &t1ui::T1Palette::onInverse, pane);
    title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(title);
    auto* amount = new Money(displayText(input.request, "amount").value_or(QStringLiteral("0.00")),
                             amountStyle(parent, 48, 700, &t1ui::T1Palette::onInverse), false, pane);
    amount->setObjectName(displayKeys::payAmount);
    layout->addWidget(amount, 0, Qt::AlignHCenter);

    // False both for a declined result and for no result yet, which is why the button below can
    // test this flag alone for a first try and for a retry.
    const bool approved = input.result && input.result->approved;
    if (input.result) {
        // An approval has a fixed text, whatever message came with it. A refusal shows the message
        // of the result if there is one, and the general sentence otherwise.
        const QString text =
            approved ? t1ui::t1Tr(parent, QStringLiteral("تمت الموافقة — شكرًا لك"), QStringLiteral("Approved — thank you"))
                     : input.result->message.value_or(t1ui::t1Tr(parent, QStringLiteral("ما تمت العملية. حاول مرة ثانية."),
                                                                  QStringLiteral("Not completed. Please try again.")));
        auto* result = sizedText(text, &t1ui::T1Typography::heading2, 24, 600,
                                 approved ? &t1ui::T1Palette::okSolid : &t1ui::T1Palette::badSolid, pane, 4);
        result->setObjectName(displayKeys::payResult);
        result->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // The outcome appears without the guest doing anything on the screen at that moment, so it
        // is marked live for assistive technology.
        t1ui::T1A11y::setLive(result, true);
        layout->addWidget(result);
    } else if (!input.hasTerminal) {
        auto* counter = posText(t1ui::t1Tr(parent, QStringLiteral("ادفع على جهاز الشبكة لدى الكاشير"),
                                           QStringLiteral("Pay on the card terminal at the counter")),
                                &t1ui::T1Typography::heading3, &t1ui::T1Palette::onInverse, pane, 3);
        counter->setObjectName(displayKeys::payCounter);
        counter->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        layout->addWidget(counter);
    }
    // The button and the result are independent. Declined with a terminal gives the message and
    // the button to try again; declined without one gives the message alone; approved removes the
    // button, so a paid request cannot be charged again from here.
    if (input.hasTerminal && !approved) {
        const QString label =
            input.charging ? t1ui::t1Tr(parent, QStringLiteral("قرّب البطاقة أو الجوال…"), QStringLiteral("Tap your card or phone…"))
                           : t1ui::t1Tr(parent, QStringLiteral("ادفع بالبطاقة"), QStringLiteral("Pay by card"));
        // During a charge the button gets an empty function, so a second press has no charge to
        // start; the loading state and the changed label tell the guest why.
        auto* start = new t1ui::T1Button(label, input.charging ? std::function<void()>() : input.charge,
                                         t1ui::T1ButtonVariant::accent, t1ui::T1ButtonSize::pos, pane);
        start->setObjectName(displayKeys::payStart);
        start->setIcon(kCardGlyph);
        start->setLoading(input.charging);
        start->setExpand(true);
        layout->addWidget(start);
    }
    layout->addStretch(1);
    return pane;
}

// The presence of `loyaltyUrl` decides the layout: with it the invoice code shrinks from 220 to
// 180 to make room for the row with the 120 pixel loyalty code.
QWidget* displayReceiptQr(const QString& qr, const std::optional<QString>& loyaltyUrl, QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* layout = column(block, 28);
    layout->addStretch(1);
    layout->addWidget(qrBlock(qr, loyaltyUrl ? 180 : 220, displayKeys::receiptQr,
                              t1ui::t1Tr(parent, QStringLiteral("امسح رمز فاتورتك"), QStringLiteral("Scan your invoice code")),
                              QString(), block));
    if (loyaltyUrl) {
        auto* row = new QWidget(block);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(16);
        auto* code = new QrMatrix(*loyaltyUrl, 120, Qt::black, kQrLabel, row);
        code->setObjectName(displayKeys::loyaltyQr);
        h->addWidget(code, 0, Qt::AlignVCenter);
        auto* words = posText(t1ui::t1Tr(parent, QStringLiteral("انضم لبرنامج الولاء واكسب نقاط على هذه الفاتورة"),
                                         QStringLiteral("Join the loyalty program and earn points on this receipt")),
                              &t1ui::T1Typography::body, &t1ui::T1Palette::onInverse, row, 3);
        words->setObjectName(displayKeys::loyalty);
        h->addWidget(words, 1, Qt::AlignVCenter);
        layout->addWidget(row);
    }
    layout->addStretch(1);
    return block;
}

QWidget* displayThanks(const QString& seller, QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* layout = column(block, 16);
    layout->addStretch(1);
    auto* tile = new BrandTile(96, block);
    t1ui::T1A11y::setDecorative(tile);
    layout->addWidget(tile, 0, Qt::AlignHCenter);
    auto* name = posText(shownText(seller), &t1ui::T1Typography::heading1, &t1ui::T1Palette::onInverse, block, 2);
    name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    name->setObjectName(QStringLiteral("display-seller"));
    layout->addWidget(name);
    auto* thanks = posText(t1ui::t1Tr(parent, QStringLiteral("شكرًا لاختياركم"), QStringLiteral("Thank you for choosing us")),
                           &t1ui::T1Typography::heading3, &t1ui::T1Palette::onInverse, block, 2);
    thanks->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(thanks);
    layout->addStretch(1);
    return block;
}

// Uses the same object names for code and caption as the loyalty row of displayReceiptQr, so a
// lookup by name works whichever of the two is on screen.
QWidget* displayLoyalty(const QString& loyaltyUrl, QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* layout = column(block, 0);
    layout->addStretch(1);
    layout->addWidget(qrBlock(loyaltyUrl, 200, displayKeys::loyaltyQr,
                              t1ui::t1Tr(parent, QStringLiteral("انضم لبرنامج الولاء واكسب نقاط"),
                                         QStringLiteral("Join the loyalty program and earn points")),
                              displayKeys::loyalty, block));
    layout->addStretch(1);
    return block;
}

// The fallback tile is created with the other members because load() and placeFallback(), called
// in the body, can already touch it.
DisplayAdLoop::DisplayAdLoop(QStringList urls, PosController& controller, QWidget* parent)
    : QWidget(parent)
    , m_urls(std::move(urls))
    , m_controller(&controller)
    , m_timer(new QTimer(this))
    , m_fallback(new BrandTile(96, this))
{
    setObjectName(displayKeys::ads);
    t1ui::T1A11y::set(this, QAccessible::Graphic, t1ui::t1Tr(parent, QStringLiteral("إعلان"), QStringLiteral("Advertisement")));
    t1ui::T1A11y::setDecorative(m_fallback);
    setMinimumSize(160, 160);
    connect(m_timer, &QTimer::timeout, this, &DisplayAdLoop::next);
    // An empty list starts neither timer nor fetch and leaves the fallback tile standing. With a
    // single address the timer still runs, and the index simply returns to 0.
    if (!m_urls.isEmpty()) {
        m_timer->start(kEveryMs);
        load();
    }
    placeFallback();
}

// The store has three cases: no entry means not fetched yet or dropped again, an entry without a
// picture means the fetch brought none, and only an entry with a picture counts as showing.
bool DisplayAdLoop::showingPicture() const
{
    if (m_urls.isEmpty())
        return false;
    const auto it = m_pictures.find(m_urls[m_index]);
    return it != m_pictures.end() && it->has_value();
}

void DisplayAdLoop::next()
{
    if (m_urls.isEmpty())
        return;
    // Wraps round, so three addresses give 0, 1, 2, 0. The check for an empty list above also
    // keeps this from dividing by zero.
    m_index = (m_index + 1) % int(m_urls.size());
    load();
    placeFallback();
    update();
}

// Needs a list that is not empty, which both callers check first, since it indexes into it at
// once.
void DisplayAdLoop::load()
{
    const QString url = m_urls[m_index];
    // An entry without a picture also counts as present, so a fetch that failed is not repeated
    // while its entry is kept. The list of running loads stops a second fetch when the loop comes
    // round, or an address is listed twice, before the first has ended.
    if (m_pictures.contains(url) || m_loading.contains(url) || !m_controller)
        return;
    m_loading.append(url);
    // The lambda captures nothing and takes all it needs as parameters. Those are copied into the
    // coroutine's frame, whereas captures would live in `run`, which is gone when load() returns
    // while the fetch is still waiting.
    auto run = [](QPointer<DisplayAdLoop> self, QPointer<PosController> controller, QString url) -> QCoro::Task<void> {
        std::optional<QImage> picture;
        if (controller)
            picture = co_await controller->fetchPicture(QUrl(url));
        // The widget may have been deleted during the wait, so no member may be used before this
        // check.
        if (!self)
            co_return;
        self->m_loading.removeAll(url);
        // Limits the memory each kept picture takes. The proportions stay: one twice as wide as
        // kKeptSide and less tall is halved both ways. Smaller pictures are kept as they came.
        if (picture && (picture->width() > kKeptSide || picture->height() > kKeptSide))
            picture = picture->scaled(kKeptSide, kKeptSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        self->m_pictures.insert(url, std::move(picture));
        // Map and order list must change together. An address is in the order list once, because
        // load() turns away addresses that already have an entry.
        self->m_pictureOrder.append(url);
        // Drops the entries loaded longest ago, whether or not they were shown lately. A dropped
        // address is fetched again when its turn comes, so a list longer than kKeptPictures keeps
        // fetching on every round.
        while (self->m_pictureOrder.size() > kKeptPictures)
            self->m_pictures.remove(self->m_pictureOrder.takeFirst());
        // The loop may have moved on during the fetch, so this judges the picture at the current
        // index, not the one just loaded.
        self->placeFallback();
        self->update();
    };
    spawn(run(QPointer<DisplayAdLoop>(this), m_controller, url), QStringLiteral("display advertisement"));
}

// The tile is in no layout, so its place has to be worked out whenever the widget's size changes:
// a tile 96 wide in a widget 400 wide goes to x = 152. Its visibility has to be set again whenever
// the index or the store changes.
void DisplayAdLoop::placeFallback()
{
    m_fallback->setVisible(!showingPicture());
    m_fallback->move((width() - m_fallback->width()) / 2, (height() - m_fallback->height()) / 2);
}

void DisplayAdLoop::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFallback();
}

void DisplayAdLoop::paintEvent(QPaintEvent*)
{
    // Also guards the dereference below, which needs an entry that holds a picture. The fallback
    // tile, a child widget, paints itself in that case.
    if (!showingPicture())
        return;
    const QImage picture = *m_pictures.value(m_urls[m_index]);
    // Fits the whole picture without cropping, enlarging small ones too: 1600 by 900 in a widget
    // of 800 by 800 becomes 800 by 450, with 175 free above and below.
    const QSize fitted = picture.size().scaled(size(), Qt::KeepAspectRatio);
    const QRectF target((width() - fitted.width()) / 2.0, (height() - fitted.height()) / 2.0, fitted.width(),
                        fitted.height());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath corners;
    corners.addRoundedRect(target, 16, 16);
    // The clip follows the fitted picture, not the widget, so the corners are rounded even where
    // free space is left beside it.
    p.setClipPath(corners);
    p.drawImage(target, picture);
}

} // namespace pos
