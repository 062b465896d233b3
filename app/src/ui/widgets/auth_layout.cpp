/*
 * Builds a centred, scrollable page around a body widget handed in by the caller. The constructor
 * nests the layouts from the outside in: an optional settings row, the scroll area, a column of
 * limited width, and the card that holds title, subtitle and body. Only the title and subtitle can
 * change afterwards, and their getters read the text back from the labels, so no second copy is
 * kept.
 */
#include "ui/widgets/auth_layout.h"

#include "ui/common/pos_card.h"
#include "ui/common/pos_text.h"
#include "ui/widgets/brand_mark.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/t1_context.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pos {

AuthLayout::AuthLayout(const QString& title, const QString& subtitle, QWidget* body,
                       std::function<void()> onSettings, QWidget* parent)
    : QWidget(parent)
    , m_body(body)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    // An empty function adds no row at all, so the scroll area then starts at the top margin.
    if (onSettings) {
        auto* corner = new QHBoxLayout;
        corner->addStretch();
        // The button shows only its icon, so this text serves as both its label and its tooltip.
        const QString tip = t1ui::t1Tr(this, QStringLiteral("اللغة والمظهر"), QStringLiteral("Language & appearance"));
        auto* settings = new t1ui::T1Button(tip, std::move(onSettings), t1ui::T1ButtonVariant::ghost,
                                            t1ui::T1ButtonSize::pos);
        settings->setObjectName(QStringLiteral("open-settings"));
        settings->setIcon(0xE8B8);
        settings->setIconOnly(true);
        settings->setTooltip(tip);
        corner->addWidget(settings);
        outer->addLayout(corner);
    }

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the page grow to the size of the viewport; without it the stretches would have no spare
    // room to centre the column with.
    scroll->setWidgetResizable(true);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->addStretch();
    auto* column = new QWidget;
    column->setMaximumWidth(440);
    // Comes to 320: in a narrower viewport the page scrolls sideways instead of squeezing the
    // column further.
    column->setMinimumWidth(qMin(440, 320));
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* columnLayout = new QVBoxLayout(column);
    // Little room above and below: on a 720-pixel window the card must fit
    // with a refusal shown under its field, in either language.
    columnLayout->setContentsMargins(0, 4, 0, 4);
    columnLayout->setSpacing(8);
    columnLayout->addStretch();
    columnLayout->addWidget(new BrandMark(34), 0, Qt::AlignHCenter);
    auto* caption = posText(t1ui::t1Tr(this, QStringLiteral("نقاط البيع"), QStringLiteral("Point of sale")),
                            &t1ui::T1Typography::bodySm, &t1ui::T1Palette::textMuted);
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    columnLayout->addWidget(caption);
    columnLayout->addSpacing(8);

    // PosCard is given a single content widget, so title, subtitle and body are gathered in one.
    auto* inner = new QWidget;
    auto* innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    innerLayout->setSpacing(10);
    m_title = posText(title, &t1ui::T1Typography::heading1, &t1ui::T1Palette::text, nullptr, 3);
    m_title->setHeading(true);
    m_subtitle = posText(subtitle, &t1ui::T1Typography::body, &t1ui::T1Palette::textSecondary, nullptr, 6);
    innerLayout->addWidget(m_title);
    innerLayout->addWidget(m_subtitle);
    innerLayout->addSpacing(8);
    // Adding the body makes it a child of inner, so it is destroyed with this frame; m_body is
    // only a way to reach it.
    innerLayout->addWidget(body);
    columnLayout->addWidget(new PosCard(inner, 24));
    columnLayout->addStretch();
    // The column takes the width first, up to its maximum, and the two side stretches share the
    // rest: of 1000 pixels it gets 440 and each side 280.
    pageLayout->addWidget(column, 1);
    pageLayout->addStretch();
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);
}

void AuthLayout::setTitle(const QString& title)
{
    m_title->setText(title);
}

void AuthLayout::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
}

QString AuthLayout::title() const
{
    return m_title->text();
}

QString AuthLayout::subtitle() const
{
    return m_subtitle->text();
}

} // namespace pos
