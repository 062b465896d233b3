#pragma once

#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/t1_enums.h"

#include <QList>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace pos {

class PosController;

// One status band: its key (the band's objectName), tone (soft background,
// ink for icon and texts), icon glyph, bold title, text and, for bands that
// lead to the device status screen, the underlined action text.
struct SaleBanner {
    QString key;
    t1ui::T1ToneName tone = t1ui::T1ToneName::info;
    char16_t icon = 0;
    QString title;
    QString text;
    // Empty when the band has no action; a band with one opens "/status".
    QString action;

    bool operator==(const SaleBanner&) const = default;
};

// A band as shown: spans the width on its tone's soft colour and shows in a
// row the icon, the title, the text filling the rest and the action text at
// the end. Tappable only when the band has an action.
class SaleBannerBand : public t1ui::T1PosPressable {
    Q_OBJECT
public:
    SaleBannerBand(const SaleBanner& banner, QWidget* parent);

    const SaleBanner& banner() const { return m_banner; }

protected:
    void paintContent(QPainter& p, const t1ui::T1PressState& state) override;

private:
    SaleBanner m_banner;
};

// The stack of status bands between the top bar and the sale layout:
// selling blocked by the clock, offline, the reporting deadline, operations
// waiting for a sign-in and operations the server refused. Follows the
// till controller (PosScope) and rebuilds its bands on every change.
class SaleBanners : public QWidget {
    Q_OBJECT
public:
    explicit SaleBanners(QWidget* parent);

    // The bands whose conditions hold now, in display order, with texts in
    // the UI language of context.
    static QList<SaleBanner> bannersFor(const QWidget* context, PosController& controller);

    // The bands shown now, in order.
    QList<SaleBannerBand*> bands() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    QVBoxLayout* m_column;
};

} // namespace pos
