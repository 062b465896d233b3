#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace t1ui {

class T1Field;
class T1IconHit;
class T1InputBox;
class T1InputCore;

// The search field: a framed one-line input with the search glyph and, while
// it holds text, a clear button (keys::SearchClear). The input is
// keys::SearchInput.
//
// Contract:
// - Every change of the text calls onChanged with the whole text at once (no
//   delay, no minimum length); Enter does nothing.
// - Clearing (the button) empties the text, reports "" and focuses the input.
// - Escape (key down) while the input has focus clears a non-empty text (focus
//   stays) or, with an empty text, takes focus away; handled in both cases.
// - Takes focus when first shown. Announced as "بحث" / "Search".
class T1SearchField : public QWidget {
    Q_OBJECT
public:
    T1SearchField(const QString& hint, std::function<void(const QString&)> onChanged, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    T1InputCore* input() const { return m_input; }
    T1InputBox* box() const { return m_box; }
    // The clear button, or null while the text is empty.
    T1IconHit* clearButton() const;
    void clear();

signals:
    void textChanged(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void syncTrailing();
    bool handleKey(QKeyEvent* event);

    std::function<void(const QString&)> m_onChanged;
    T1InputCore* m_input;
    T1InputBox* m_box;
    T1Field* m_field;
    bool m_shown = false;
};

} // namespace t1ui
