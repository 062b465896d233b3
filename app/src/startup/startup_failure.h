#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace pos {

// Replaces the app when starting failed: what went wrong, in both languages,
// the error's details (and the start-up log's path) to copy, and a retry.
class StartupFailureApp : public QWidget {
    Q_OBJECT
public:
    StartupFailureApp(QString error, std::function<void()> retry, std::optional<QString> logPath,
                      QWidget* parent = nullptr);

    // The error's text, then two line feeds and the log's path when known.
    QString details() const { return m_details; }

private:
    QString m_details;
};

} // namespace pos
