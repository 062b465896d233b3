#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace t1ui {

class T1Button;

enum class T1ErrorKind { notFound, forbidden, server, offline, generic };
enum class T1ErrorLayout { card };

struct T1ErrorStateArgs {
    T1ErrorKind kind = T1ErrorKind::generic;
    std::optional<QString> title; // replaces the kind's title
    std::optional<QString> description; // replaces the kind's text
    std::optional<QString> permission; // quoted by the forbidden text
    std::function<void()> onBack;
    std::function<void()> onRetry;
    T1ErrorLayout layout = T1ErrorLayout::card;
};

// A card for a failed page or list: the kind's code ("404", "403", "500";
// none for offline and generic), icon, title (a heading) and description,
// and the action buttons: retry (keys::ErrorRetry, "أعد المحاولة" / "Try
// again") with onRetry, back (keys::ErrorBack, "رجوع" / "Go back") with
// onBack. Retry comes first and is secondary for server, offline and generic
// errors, ghost otherwise; back is ghost and last. Stateless.
class T1ErrorState : public QWidget {
    Q_OBJECT
public:
    explicit T1ErrorState(const T1ErrorStateArgs& args, QWidget* parent = nullptr);

    const T1ErrorStateArgs& args() const { return m_args; }
    QString code() const;
    QString titleText() const;
    QString descriptionText() const;
    // The buttons in order.
    QList<T1Button*> buttons() const { return m_buttons; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    T1ErrorStateArgs m_args;
    QList<T1Button*> m_buttons;
    // Known by itself, not by its key: a screen may give its buttons keys of its own.
    T1Button* m_retry = nullptr;
    class T1Text* m_title = nullptr;
    class T1Text* m_description = nullptr;
};

} // namespace t1ui
