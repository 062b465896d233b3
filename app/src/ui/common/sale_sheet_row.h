#pragma once

#include "t1_ui/pos/t1_pos_pressable.h"

#include <QList>
#include <QString>

class QHBoxLayout;
class QVBoxLayout;

namespace t1ui {
class T1Text;
}

namespace pos {

// One row of a sale sheet's list (key = objectName): a leading avatar or
// glyph, a title over a subtitle line, trailing controls, a thin divider
// under it; at least 56 high. Tapping anywhere but a trailing control runs
// the row's action.
class SaleSheetRow : public t1ui::T1PosPressable {
    Q_OBJECT
public:
    SaleSheetRow(const QString& key, const QString& title, QWidget* parent);

    // The leading widget (an avatar), placed before the texts.
    void setLeading(QWidget* widget);
    // A glyph of the icon font in a sunken circle, in place of a widget.
    void setLeadingGlyph(char16_t glyph);
    // A text under the title; ltr writes it left to right, aligned to the
    // right edge in a right-to-left layout.
    t1ui::T1Text* addSubtitle(const QString& text, bool ltr = false);
    // Widgets in the subtitle line, in order.
    void addSubtitleWidget(QWidget* widget);
    void addTrailing(QWidget* widget);
    t1ui::T1Text* title() const { return m_title; }
    void setTitleLeftToRight();
    void setDivider(bool divider);

protected:
    void paintContent(QPainter& p, const t1ui::T1PressState& state) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Left-to-right texts sit at the reading start of the layout.
    void alignLeftToRight();

    QHBoxLayout* m_row;
    QList<t1ui::T1Text*> m_ltrTexts;
    QVBoxLayout* m_texts;
    QHBoxLayout* m_subtitle = nullptr;
    QWidget* m_glyphSlot = nullptr;
    t1ui::T1Text* m_title;
    char16_t m_glyph = 0;
    bool m_divider = true;
};

} // namespace pos
