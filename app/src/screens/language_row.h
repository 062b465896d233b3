#pragma once

#include "t1_ui/pos/t1_pos_pressable.h"

#include <functional>

namespace pos {

// One language of the language screen (key "lang-" + code): a radio mark,
// the language's own name and, for the translations made from the English
// texts, the note that they await review. At least 56 high; reported as a
// button named by the language, with its selected state. A tap on a row that
// is not selected runs the action; the selected row does not react.
class LanguageRow : public t1ui::T1PosPressable {
    Q_OBJECT
public:
    LanguageRow(const QString& locale, bool selected, std::function<void()> onChoose, QWidget* parent = nullptr);

    const QString& locale() const { return m_locale; }
    // The muted note at the end, empty for Arabic and English.
    const QString& note() const { return m_note; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter& p, const t1ui::T1PressState& state) override;

private:
    QString m_locale;
    QString m_name;
    QString m_note;
};

} // namespace pos
