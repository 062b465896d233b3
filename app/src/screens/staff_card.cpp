/*
 * Lays out a pressable card with an avatar, a name and a second line, and draws its frame by
 * selection. Whether the member has a PIN settles the name's colour, the text of the second line
 * and, in setOnSelect(), whether a tap has an action. The member is copied in the constructor so
 * that this can still be tested later.
 */
#include "screens/staff_card.h"

#include "ui/common/letter_avatar.h"
#include "ui/common/pos_labels.h"
#include "ui/common/pos_text.h"

#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/t1_context.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace pos {

StaffCard::StaffCard(const StaffMember& member, bool selected, QWidget* parent)
    : t1ui::T1PosPressable(parent)
    , m_member(member)
{
    setObjectName(QStringLiteral("staff-") + member.id);
    setFocusable(true);
    setLabel(member.name);
    setSelected(selected);
    // The avatar and the margins need 48 + 10 + 10 = 68 pixels, so they fit within the 76 that
    // sizeHint() also reports.
    setMinimumHeight(76);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto* avatar = new LetterAvatar(member.initial(), 48, this);
    // Child widgets would otherwise take the mouse events; this lets a press on the avatar or the
    // texts reach the card.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(avatar);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = posText(member.name, &t1ui::T1Typography::label,
                         member.hasPin ? &t1ui::T1Palette::text : &t1ui::T1Palette::textDisabled, this);
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(name);
    const QString second = member.hasPin
                               ? staffRole(parent, member)
                               : t1ui::t1Tr(parent,
                                            QStringLiteral("بدون رمز — يعيّنه المدير من لوحة التحكم › الإعدادات › المستخدمون"),
                                            QStringLiteral("No PIN — a manager sets it in the dashboard › Settings › Users"));
    auto* role = posText(second, &t1ui::T1Typography::caption, &t1ui::T1Palette::textMuted, this, member.hasPin ? 1 : 2);
    role->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(role);
    row->addLayout(texts, 1);
}

void StaffCard::setOnSelect(std::function<void()> onSelect)
{
    // A member without a PIN cannot sign in or punch here.
    setOnTap(m_member.hasPin ? std::move(onSelect) : std::function<void()>());
}

void StaffCard::paintContent(QPainter& p, const t1ui::T1PressState&)
{
    const t1ui::T1Palette c = t1ui::t1c(this);
    // The inset is the same in both states, so selecting a card does not shift its frame.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (isSelected())
        t1ui::T1Paint::box(p, r, 14, c.surfaceSunken, c.primary, 2);
    else
        t1ui::T1Paint::box(p, r, 14, c.surface, c.border, 1);
}

} // namespace pos
