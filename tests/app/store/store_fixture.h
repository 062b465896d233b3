#pragma once

#include "store/sqlite_pos_store.h"

#include <QMetaObject>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <coroutine>
#include <memory>

namespace pos::test {

// A fresh database file in a temporary folder per test.
class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_store = SqlitePosStore::open(path());
    }

    QString path() const { return m_dir.filePath(QStringLiteral("tavlo_one_pos.db")); }

    // Closes and opens the file again, as a restart does.
    void reopen()
    {
        m_store.reset();
        m_store = SqlitePosStore::open(path());
    }

    SqlitePosStore& store() { return *m_store; }

    QTemporaryDir m_dir;
    std::unique_ptr<SqlitePosStore> m_store;
};

// A point where a coroutine waits until the test opens it: stands in for a
// network call that a transaction body awaits.
class Gate {
public:
    auto wait()
    {
        struct Awaiter {
            Gate& gate;
            bool await_ready() const noexcept { return gate.m_open; }
            void await_suspend(std::coroutine_handle<> h) { gate.m_waiter = h; }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }
    // Lets the waiter go on from the event loop.
    void open()
    {
        m_open = true;
        if (auto h = std::exchange(m_waiter, nullptr))
            QMetaObject::invokeMethod(&m_context, [h] { h.resume(); }, Qt::QueuedConnection);
    }
    bool waiting() const { return bool(m_waiter); }

private:
    bool m_open = false;
    std::coroutine_handle<> m_waiter;
    QObject m_context;
};

} // namespace pos::test
