/*
 * Builds a frameless modal dialog once, in the constructor, and afterwards only adjusts it.
 * Setters that affect what is shown or how wide it is store their value and run rebuild, which
 * sets visibility, spacing and the frame's width from the current fields. The height comes from
 * the scroll area, which measures its content against the window below and is asked again, through
 * eventFilter, when the content's layout changes. Escape and the close button share requestClose,
 * where the guard can refuse.
 */
#include "t1_ui/overlay/t1_dialog.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/foundation/t1_wrap_layout.h"
#include "t1_ui/t1_context.h"
#include "t1_ui/t1_keys.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace t1ui {

namespace {

// The margin around the frame is also the strip of the window in which the shadow is painted.
constexpr int kMargin = 16;
constexpr qreal kRadius = 14;

// The tone circle of the header.
class ToneIcon : public QWidget {
public:
    // The tone is read from the dialog at each paint, so a change of tone needs no more than a
    // repaint.
    ToneIcon(T1Dialog* dialog, QWidget* parent)
        : QWidget(parent)
        , m_dialog(dialog)
    {
        setFixedSize(36, 36);
        // The title beside it names the dialog; the picture only decorates.
        T1A11y::setDecorative(this);
    }
    char16_t glyph = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const T1Tone tone = t1Status(this).tone(m_dialog->tone());
        QPainter p(this);
        p.setLayoutDirection(layoutDirection());
        T1Paint::pill(p, rect(), tone.soft);
        T1Paint::icon(p, rect(), glyph, 20, tone.ink);
    }

private:
    T1Dialog* m_dialog;
};

// The frame: raised surface, border, and the action bar's top rule.
class Frame : public QWidget {
public:
    using QWidget::QWidget;
    // Has to be a direct child of this frame, because its y is used as a position in the frame.
    // Null means no rule is drawn.
    QWidget* bar = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const T1Palette c = t1c(this);
        QPainter p(this);
        p.setLayoutDirection(layoutDirection());
        T1Paint::box(p, rect(), kRadius, c.surfaceRaised, c.border, 1);
        if (bar && bar->isVisible()) {
            // Inset by 1 on each side, so the rule meets the border without painting over it.
            p.fillRect(QRectF(1, bar->y(), width() - 2, 1), c.border);
        }
    }
};

// The header and body: as tall as they need, up to what the window the dialog
// opens over leaves beside the margins and the action bar; only past that do
// they scroll. (QScrollArea's own hint stops at 24 lines of text and is taken
// once, so a keypad would have to be scrolled to even on a tall window.)
class FitScroll : public QScrollArea {
public:
    FitScroll(T1Dialog* dialog, QWidget* parent)
        : QScrollArea(parent)
        , m_dialog(dialog)
    {
    }

    QSize sizeHint() const override { return QSize(QScrollArea::sizeHint().width(), fittedHeight()); }
    // The minimum height equals the hinted one, so the layout does not squeeze the area and make
    // it scroll while there is still room.
    QSize minimumSizeHint() const override
    {
        return QSize(QScrollArea::minimumSizeHint().width(), fittedHeight());
    }

private:
    static constexpr int kLeast = 120; // what stays in view on a window with no room

    // Takes the height the content wants at the current width, capped by the room in the window,
    // with kLeast as the lowest cap. In a window 700 high with an action bar of 60, room is 700 -
    // 32 - 2 - 60 = 606: content wanting 800 gets 606 and scrolls, content wanting 300 gets 300.
    int fittedHeight() const
    {
        const QWidget* content = widget();
        if (!content)
            return kLeast;
        // Before it is shown the viewport has no settled width, so the frame's minimum less its
        // border of 1 on each side stands in for it: 560 gives 558.
        const int width = isVisible() ? viewport()->width()
                                      : std::max(m_dialog->frame()->minimumWidth() - 2, content->minimumSizeHint().width());
        // The larger of the two, as wrapped text may need more height than the minimum hint, or
        // the reverse.
        const int wanted = std::max(content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height(),
                                    content->minimumSizeHint().height());
        return std::min(wanted, std::max(kLeast, room(width)));
    }

    // The window's height less the dialog's margins and the frame's other
    // parts (the action bar); the screen's when the dialog opens over none.
    int room(int width) const
    {
        const QWidget* over = m_dialog->parentWidget() ? m_dialog->parentWidget()->window() : nullptr;
        int height = over && over->height() > 0 ? over->height() : 0;
        // Reached with no parent, or with a parent window that has no height yet.
        if (height == 0 && m_dialog->screen())
            height = m_dialog->screen()->availableGeometry().height();
        for (const QLayout* layout : {m_dialog->layout(), m_dialog->frame()->layout()}) {
            const QMargins margins = layout->contentsMargins();
            height -= margins.top() + margins.bottom();
        }
        const QLayout* frameLayout = m_dialog->frame()->layout();
        for (int i = 0; i < frameLayout->count(); ++i) {
            const QWidget* part = frameLayout->itemAt(i)->widget();
            // This scroll area is itself in the frame's layout, and asking it for its hint would
            // come back here without end. isHidden is used because isVisible is false for every
            // part until the dialog is shown.
            if (part && part != this && !part->isHidden())
                height -= part->hasHeightForWidth() ? part->heightForWidth(width) : part->sizeHint().height();
        }
        return height;
    }

    T1Dialog* m_dialog;
};

} // namespace

T1Dialog::T1Dialog(const QString& title, QWidget* parent)
    : QDialog(parent)
{
    setWindowFlag(Qt::FramelessWindowHint);
    // With the window itself transparent, only the frame and the shadow painted around it are
    // seen.
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    T1A11y::set(this, QAccessible::Dialog, title);
    setWindowTitle(title);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    auto* frame = new Frame(this);
    m_frame = frame;
    outer->addWidget(m_frame, 0, Qt::AlignCenter);

    auto* frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->setSpacing(0);

    // The fitted height reads the dialog's frame and both layouts, so those are set up before this
    // is created.
    m_scroll = new FitScroll(this, m_frame);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    m_scroll->setWidget(m_content);
    m_content->setAutoFillBackground(false); // setWidget turned it on; the frame paints the surface
    // The content's layout asks again when the body grows (an error line
    // shows): the scroll area's hint follows, and the dialog with it.
    m_content->installEventFilter(this);
    frameLayout->addWidget(m_scroll);

    // rebuild reaches into this row by position: item 2 is the column of texts, and item 1 of that
    // column is the space between title and description. Keep both orders when adding parts.
    m_header = new QHBoxLayout;
    m_header->setSpacing(0);
    m_header->setAlignment(Qt::AlignTop);
    m_headerIcon = new ToneIcon(this, m_content);
    m_header->addWidget(m_headerIcon, 0, Qt::AlignTop);
    m_header->addSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_title = new T1Text(
        title,
        [](const QWidget* w) {
            T1TextStyle s = t1Type(w).heading3;
            s.size = 16;
            s.lineHeight = 1.5;
            return s;
        },
        [](const QWidget* w) { return t1c(w).text; }, m_content);
    m_title->setMaxLines(3);
    m_title->setHeading(true);
    m_description = new T1Text(
        QString(),
        [](const QWidget* w) {
            T1TextStyle s = t1Type(w).bodySm;
            s.lineHeight = 1.7;
            return s;
        },
        [](const QWidget* w) { return t1c(w).textSecondary; }, m_content);
    m_description->setMaxLines(12);
    texts->addWidget(m_title);
    texts->addSpacing(6);
    texts->addWidget(m_description);
    m_header->addLayout(texts, 1);
    m_header->addSpacing(8);
    // Goes through requestClose and not straight to reject, so the guard is asked.
    m_close = new T1Button(QString(), [this] { requestClose(); }, T1ButtonVariant::ghost, T1ButtonSize::sm, m_content);
    m_close->setObjectName(QLatin1String(keys::DialogClose));
    m_close->setIcon(0xE5CD);
    m_close->setIconOnly(true);
    m_header->addWidget(m_close, 0, Qt::AlignTop);
    m_contentLayout->addLayout(m_header);

    m_bodyBox = new QWidget(m_content);
    auto* bodyLayout = new QVBoxLayout(m_bodyBox);
    bodyLayout->setContentsMargins(20, 14, 20, 14);
    m_contentLayout->addWidget(m_bodyBox);
    // Stands in for the bottom padding of the body box when there is no body.
    m_spacer = new QWidget(m_content);
    m_spacer->setFixedHeight(18);
    m_contentLayout->addWidget(m_spacer);

    m_actionBar = new QWidget(m_frame);
    // Actions wrap into rows gathered at the end side, 8 apart both ways.
    m_actionLayout = new T1WrapLayout(m_actionBar, 8, Qt::AlignTrailing);
    m_actionLayout->setContentsMargins(20, 12, 20, 12);
    frameLayout->addWidget(m_actionBar);
    frame->bar = m_actionBar;

    installEventFilter(this);
    // Comes last because it touches nearly every widget made above.
    rebuild();
}

// Sets the title's visibility itself, so no rebuild is needed, and keeps the window title and the
// accessible name equal to the visible one.
void T1Dialog::setTitle(const QString& title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    setWindowTitle(title);
    T1A11y::setName(this, title);
}

void T1Dialog::setDescription(const QString& description)
{
    m_description->setText(description);
    rebuild();
}

void T1Dialog::setBody(QWidget* body)
{
    // The old body is deleted later, so a handler inside it can finish when that handler is what
    // replaces the body. Passing the current body again keeps it.
    if (m_body && m_body != body)
        m_body->deleteLater();
    m_body = body;
    if (body)
        m_bodyBox->layout()->addWidget(body);
    rebuild();
}

void T1Dialog::setActions(const QList<QWidget*>& actions)
{
    // Widgets that appear in both the old and the new list are kept. The others are deleted later,
    // since this may run from one of their own clicks.
    for (QWidget* w : std::as_const(m_actions)) {
        if (!actions.contains(w))
            w->deleteLater();
    }
    m_actions = actions;
    // takeAt hands over the layout item, which is deleted here; the widget it wraps is not.
    while (m_actionLayout->count() > 0)
        delete m_actionLayout->takeAt(0);
    for (QWidget* w : actions) {
        w->setParent(m_actionBar);
        m_actionLayout->addWidget(w);
        // Giving a widget a new parent hides it, so it has to be shown again.
        w->show();
    }
    rebuild();
}

void T1Dialog::setIcon(char16_t glyph)
{
    m_icon = glyph;
    static_cast<ToneIcon*>(m_headerIcon)->glyph = glyph;
    rebuild();
}

// An empty value goes back to the tone that follows from the destructive flag.
void T1Dialog::setTone(std::optional<T1ToneName> tone)
{
    m_tone = tone;
    update();
}

QString T1Dialog::description() const
{
    return m_description->text();
}

void T1Dialog::setDialogWidth(int width)
{
    // Negative widths become 0, which rebuild reads as the width of the dialog size.
    m_width = std::max(0, width);
    rebuild();
}

void T1Dialog::setDialogSize(T1DialogSize size)
{
    m_size = size;
    rebuild();
}

void T1Dialog::setShowClose(bool show)
{
    // Must come before rebuild, which reads the button's hidden state to choose the header's right
    // margin.
    m_close->setVisible(show);
    rebuild();
}

void T1Dialog::setDestructive(bool destructive)
{
    m_destructive = destructive;
    update();
}

// Only requestClose consults the guard; actions that call accept or done are not held back by it.
// An empty function removes it.
void T1Dialog::setCloseGuard(std::function<bool()> guard)
{
    m_guard = std::move(guard);
}

QString T1Dialog::title() const
{
    return m_title->text();
}

T1ToneName T1Dialog::tone() const
{
    if (m_tone)
        return *m_tone;
    return m_destructive ? T1ToneName::bad : T1ToneName::info;
}

int T1Dialog::maxWidth(T1DialogSize size)
{
    switch (size) {
    case T1DialogSize::sm:
        return 420;
    case T1DialogSize::md:
        return 560;
    case T1DialogSize::lg:
        return 760;
    }
    return 560;
}

// Brings the widgets in line with the fields. Every value is set outright and not added to, so it
// can run any number of times and in any order of setters.
void T1Dialog::rebuild()
{
    // isHidden reports what was asked for, even before the dialog is shown; isVisible would be
    // false until then.
    const bool closeShown = !m_close->isHidden();
    m_header->setContentsMargins(20, 18, closeShown ? 12 : 20, 0);
    m_headerIcon->setVisible(m_icon != 0);
    // The texts start 4 lower when there is an icon, to centre on the circle.
    m_title->setContentsMargins(0, 0, 0, 0);
    if (auto* texts = qobject_cast<QVBoxLayout*>(m_header->itemAt(2)->layout()))
        texts->setContentsMargins(0, m_icon ? 4 : 0, 0, 0);
    // The space goes away together with an empty description, so the title does not keep a gap
    // below it.
    if (auto* texts = qobject_cast<QVBoxLayout*>(m_header->itemAt(2)->layout()))
        texts->itemAt(1)->spacerItem()->changeSize(0, m_description->text().isEmpty() ? 0 : 6);
    m_description->setVisible(!m_description->text().isEmpty());
    // A dialog that words its own heading in its body leaves the title empty.
    m_title->setVisible(!m_title->text().isEmpty());
    m_close->setLabel(t1Tr(this, QStringLiteral("إغلاق"), QStringLiteral("Close")));
    m_close->setTooltip(m_close->label());
    // Exactly one of the body box and the spacer is shown, so the bottom padding is there once.
    m_bodyBox->setVisible(m_body != nullptr);
    m_spacer->setVisible(m_body == nullptr);
    m_actionBar->setVisible(!m_actions.isEmpty());
    const int most = m_width > 0 ? m_width : maxWidth(m_size);
    m_frame->setMaximumWidth(most);
    // As wide as the size allows, unless the window it opens over is narrower.
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    // For a size of 560 over a window 500 wide, room is 500 - 32 = 468 and the minimum becomes
    // 468; over a window of 1200 it is 560. It does not go below 200.
    const int room = over && over->width() > 0 ? over->width() - 2 * kMargin : most;
    m_frame->setMinimumWidth(std::max(200, std::min(most, room)));
    m_frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_content->adjustSize();
    update();
}

void T1Dialog::requestClose()
{
    if (m_guard && !m_guard())
        return;
    reject();
}

void T1Dialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog's own handling of Escape rejects at once, which would pass the guard by. The event
    // is accepted even when the guard refuses, so the key goes no further.
    if (event->key() == Qt::Key_Escape) {
        requestClose();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool T1Dialog::eventFilter(QObject* watched, QEvent* event)
{
    // The close button's label and tooltip are worded in rebuild, so a change of language runs it
    // again.
    if (watched == this && (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange))
        rebuild();
    // Makes the frame's layout ask for the fitted height again. The event still goes on to the
    // content, whose layout needs it too.
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        m_scroll->updateGeometry();
    return QDialog::eventFilter(watched, event);
}

void T1Dialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());
    // The shadow follows the frame's place in the window; the frame, a child, is then painted over
    // it.
    const QRectF r = m_frame->geometry();
    T1Paint::shadows(p, r, kRadius, t1(this).shadow());
}

} // namespace t1ui
