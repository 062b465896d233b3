#pragma once

#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace pos::test {

// The warnings logged while it lives, as their lines; they still go on to
// the log as before. One at a time, on the thread that made it.
class WarningLog {
public:
    WarningLog()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    WarningLog(const WarningLog&) = delete;
    WarningLog& operator=(const WarningLog&) = delete;

    const QStringList& lines() const { return m_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        WarningLog* log = s_current;
        if (!log)
            return;
        if (type == QtWarningMsg)
            log->m_lines << message;
        if (log->m_previous)
            log->m_previous(type, context, message);
    }

    inline static WarningLog* s_current = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace pos::test
