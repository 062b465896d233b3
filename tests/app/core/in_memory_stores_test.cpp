/*
 * Runs the in-memory secret store and clock memory through write, read and removal, and checks
 * that a key without a value reads as empty. The secret store's results are awaited, while the
 * clock memory answers directly.
 */
#include "core/in_memory_clock_memory.h"
#include "core/in_memory_secret_store.h"

#include "async_wait.h"

#include <gtest/gtest.h>

namespace {

TEST(InMemorySecretStore, ReadWriteRemove)
{
    pos::InMemorySecretStore store;
    const QString key = QStringLiteral("t1.pos.token.u1");
    EXPECT_FALSE(pos::test::await(store.read(key)).has_value());
    pos::test::await(store.write(key, QStringLiteral("secret")));
    EXPECT_EQ(pos::test::await(store.read(key)), QStringLiteral("secret"));
    pos::test::await(store.write(key, QStringLiteral("other")));
    EXPECT_EQ(pos::test::await(store.read(key)), QStringLiteral("other"));
    pos::test::await(store.remove(key));
    // Removing a key that is already gone must succeed quietly.
    pos::test::await(store.remove(key));
    EXPECT_FALSE(pos::test::await(store.read(key)).has_value());
}

TEST(InMemoryClockMemory, WritingNoValueRemoves)
{
    pos::InMemoryClockMemory memory;
    memory.write(QStringLiteral("k"), QStringLiteral("1"));
    EXPECT_EQ(memory.read(QStringLiteral("k")), QStringLiteral("1"));
    // Writing no value deletes the entry, so the next read finds nothing instead of an empty text.
    memory.write(QStringLiteral("k"), std::nullopt);
    EXPECT_FALSE(memory.read(QStringLiteral("k")).has_value());
}

} // namespace
