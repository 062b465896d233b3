#pragma once

#include <QList>
#include <QMargins>
#include <QScrollArea>
#include <QString>

#include <functional>
#include <optional>

class QBoxLayout;

namespace t1ui {

class T1PosPressable;

struct T1Category {
    QString id;
    QString label;
    char16_t icon = 0;
    std::optional<int> count;
};

enum class T1CategoryBarAxis { horizontal, vertical };

struct T1CategoryBarArgs {
    QList<T1Category> categories;
    std::optional<QString> selectedId; // none: the All entry is selected
    std::function<void(const std::optional<QString>&)> onSelect; // no id for All
    T1CategoryBarAxis axis = T1CategoryBarAxis::horizontal;
    bool showAll = true;
    std::optional<int> totalCount;
    bool compact = false;
    QMargins insets;
    int tileWidth = 118;
};

// The strip (horizontal chips) or column (vertical tiles) of categories with
// the All entry first (keys::CategoryAll, then keys::CategoryPrefix + id).
//
// Contract:
// - All is selected without a selected id and reports no id (never "");
//   another entry is selected when its id equals the selected id.
// - All has the icon U+E5C3 when vertical or when any category has an icon.
// - Scrolls along its axis; one focus group announced "الأقسام" / "Categories";
//   every chip is a focus stop reporting its selected state; its spoken label
//   is the label, and the count after "،" / ",".
class T1CategoryBar : public QScrollArea {
    Q_OBJECT
public:
    explicit T1CategoryBar(const T1CategoryBarArgs& args, QWidget* parent = nullptr);

    void setArgs(const T1CategoryBarArgs& args);
    const T1CategoryBarArgs& args() const { return m_args; }
    QList<T1PosPressable*> chips() const { return m_chips; }

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Entry {
        std::optional<QString> id;
        QString label;
        char16_t icon;
        std::optional<int> count;
    };
    void build();
    void sync();
    QList<Entry> entries() const;

    T1CategoryBarArgs m_args;
    QWidget* m_inner;
    QBoxLayout* m_layout;
    QList<T1PosPressable*> m_chips;
};

} // namespace t1ui
