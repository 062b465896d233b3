#include "sync/sync_engine.h"

#include "core/errors.h"
#include "store/sqlite_database.h"
#include "store/store_error.h"
#include "sync_fixture.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>

using namespace pos;
using namespace pos::test;
using t1api::T1ApiException;

namespace {

Json row(int id, const char* name = "x")
{
    return Json{{"id", std::to_string(id)}, {"name", name}};
}

std::optional<QString> cursorOf(const FakeRequest& request)
{
    return request.queryValue(QStringLiteral("cursor"));
}

class SyncPullTest : public SyncFixture {
protected:
    QList<FakeRequest> pulls() const { return office.requestsTo(QStringLiteral("/v1/sync/pull")); }

    QList<FakeRequest> pullsOf(const QString& scope) const
    {
        QList<FakeRequest> out;
        for (const FakeRequest& request : pulls()) {
            if (request.queryValue(QStringLiteral("scope")) == scope)
                out.append(request);
        }
        return out;
    }

    QStringList idsOf(const QString& scope)
    {
        QStringList ids;
        for (const Json& stored : store().catalog(scope))
            ids.append(qstr(stored.value("id", Json()).is_string() ? stored["id"].get<std::string>() : stored["id"].dump()));
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // The pull hook answers one scope from a script of pages and leaves the
    // other scopes to the fake's catalog.
    void scriptScope(const QString& scope, std::function<FakeReply(const std::optional<QString>& cursor)> reply)
    {
        fake().pullHook = [scope, reply](const QString& asked, const std::optional<QString>& cursor)
            -> std::optional<FakeReply> {
            if (asked != scope)
                return std::nullopt;
            return reply(cursor);
        };
    }
};

TEST_F(SyncPullTest, FirstPullSendsNoCursorAndStoresEveryScopeInOrder)
{
    for (int i = 1; i <= 3; ++i)
        fake().putRow("products", row(i));
    fake().putRow("units", row(1, "piece"));

    EXPECT_EQ(pull(), 4);

    QStringList scopes;
    for (const FakeRequest& request : pulls()) {
        scopes.append(request.queryValue("scope").value_or(QString()));
        EXPECT_FALSE(cursorOf(request)) << "a first pull sends no cursor";
        EXPECT_EQ(request.queryValue("limit"), "500");
        EXPECT_TRUE(request.hasHeader("x-t1-device"));
        EXPECT_FALSE(request.hasHeader("authorization"));
    }
    EXPECT_EQ(scopes, SyncEngine::scopes());
    EXPECT_EQ(idsOf("products"), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(store().kv("cursor.products"), QStringLiteral("r4"));
    EXPECT_EQ(store().kv("cursor.price_lists"), QStringLiteral("r4"));
}

TEST_F(SyncPullTest, NextPullAsksOnlyForChangesAndFullPullStartsOver)
{
    fake().putRow("products", row(1));
    fake().putRow("products", row(2));
    pull();
    fake().putRow("products", row(2, "renamed"));
    office.clearRequests();

    EXPECT_EQ(pull(), 1);
    EXPECT_EQ(cursorOf(pullsOf("products").first()), QStringLiteral("r2"));
    EXPECT_EQ(idsOf("products"), (QStringList{"1", "2"}));

    office.clearRequests();
    EXPECT_EQ(pull(/*full=*/true), 2);
    for (const FakeRequest& request : pulls())
        EXPECT_FALSE(cursorOf(request));
    EXPECT_EQ(store().kv("cursor.products"), QStringLiteral("r3"));
}

TEST_F(SyncPullTest, FullListingOfSeveralPagesKeepsEveryPage)
{
    for (int i = 1; i <= 1200; ++i)
        fake().putRow("products", row(i));
    store().upsertCatalog("products", {row(99999, "gone from the back office")});

    EXPECT_EQ(pull(), 1200);

    EXPECT_EQ(pullsOf("products").size(), 3);
    EXPECT_EQ(store().catalog("products").size(), 1200u) << "the first page replaces, the others add";
    EXPECT_FALSE(store().kv("pull.partial.products"));
}

TEST_F(SyncPullTest, PageLargerThanAnOrdinaryReplyIsStillTaken)
{
    // 500 products with long descriptions make a page of about 6 MB: more
    // than an ordinary reply may be, well within a catalog page's limit.
    const std::string description(12000, 'd');
    for (int i = 1; i <= 500; ++i)
        fake().putRow("products", Json{{"id", std::to_string(i)}, {"name", "x"}, {"description", description}});

    EXPECT_EQ(pull(), 500);
    EXPECT_EQ(store().catalog("products").size(), 500u);
}

TEST_F(SyncPullTest, InterruptedFullListingResumesWithoutLosingItsFirstPage)
{
    for (int i = 1; i <= 1200; ++i)
        fake().putRow("products", row(i));
    // The connection is lost before the third page.
    fake().pullHook = [](const QString& scope, const std::optional<QString>& cursor) -> std::optional<FakeReply> {
        if (scope == "products" && cursor == QStringLiteral("f:1000"))
            return FakeReply::dropped();
        return std::nullopt;
    };

    EXPECT_THROW(pull(), T1ApiException);
    EXPECT_EQ(store().kv("cursor.products"), QStringLiteral("f:1000"));
    EXPECT_EQ(store().catalog("products").size(), 1000u);

    fake().pullHook = nullptr;
    pull();
    EXPECT_EQ(store().catalog("products").size(), 1200u);
}

TEST_F(SyncPullTest, ScopeEndsWhenTheCursorStopsMoving)
{
    struct Case {
        const char* name;
        Json secondReply;
        int expectedRequests;
    };
    const Case cases[] = {
        {"same_cursor_with_more", Json{{"rows", {row(2)}}, {"cursor", "c1"}, {"more", true}}, 2},
        {"no_cursor_with_more", Json{{"rows", {row(2)}}, {"cursor", nullptr}, {"more", true}}, 2},
        {"no_more", Json{{"rows", {row(2)}}, {"cursor", "c2"}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        office.clearRequests();
        store().setKv("cursor.units", std::nullopt);
        scriptScope("units", [&c](const std::optional<QString>& cursor) {
            if (!cursor)
                return FakeReply::json(Json{{"rows", {row(1)}}, {"cursor", "c1"}, {"more", true}});
            return FakeReply::json(c.secondReply);
        });
        EXPECT_EQ(pull(), 2);
        EXPECT_EQ(pullsOf("units").size(), c.expectedRequests);
    }
}

TEST_F(SyncPullTest, EndlessScopeIsLeftAfterFourHundredPagesWithItsCursorKept)
{
    scriptScope("reasons", [](const std::optional<QString>& cursor) {
        const int n = cursor ? cursor->mid(1).toInt() : 0;
        return FakeReply::json(Json{{"rows", Json::array()}, {"cursor", "p" + std::to_string(n + 1)}, {"more", true}});
    });

    pull();

    EXPECT_EQ(pullsOf("reasons").size(), SyncEngine::kPageLimit);
    EXPECT_EQ(store().kv("cursor.reasons"), QStringLiteral("p400"));
    EXPECT_EQ(pullsOf("products").size(), 1) << "the scopes after it are still pulled";
    EXPECT_TRUE(engine->pullStoppedAtLimit()) << "the catalog is still arriving";

    office.clearRequests();
    pull();
    EXPECT_EQ(cursorOf(pullsOf("reasons").front()), QStringLiteral("p400")) << "the next pull goes on from there";
    EXPECT_EQ(pullsOf("reasons").size(), SyncEngine::kPageLimit) << "each pull keeps its bound";
}

TEST_F(SyncPullTest, OnlyAScopeCutShortAtItsPageLimitLeavesTheCatalogArriving)
{
    // The last page a pull may read, with more to come or without.
    struct Case {
        const char* name;
        int lastPage;
        bool arriving;
    };
    const Case cases[] = {
        {"ends_on_the_last_page_it_may_read", 3, false},
        {"goes_on_past_it", 4, true},
        {"ends_before_it", 2, false},
    };
    engine->setPageLimit(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store().setKv("cursor.units", std::nullopt);
        const int lastPage = c.lastPage;
        scriptScope("units", [lastPage](const std::optional<QString>& cursor) {
            const int n = cursor ? cursor->mid(1).toInt() + 1 : 1;
            Json reply{{"rows", {row(n)}}, {"cursor", "p" + std::to_string(n)}};
            if (n < lastPage)
                reply["more"] = true;
            return FakeReply::json(reply);
        });
        pull();
        EXPECT_EQ(engine->pullStoppedAtLimit(), c.arriving);
    }
}

TEST_F(SyncPullTest, EmptyFullReplyEmptiesTheScopeUnlessTheCursorIsUnchanged)
{
    store().upsertCatalog("categories", {row(1), row(2)});
    store().setKv("cursor.categories", QStringLiteral("k1"));
    scriptScope("categories", [](const std::optional<QString>&) {
        return FakeReply::json(Json{{"rows", Json::array()}, {"full", true}, {"cursor", "k1"}});
    });
    pull();
    EXPECT_EQ(idsOf("categories"), (QStringList{"1", "2"}));

    scriptScope("categories", [](const std::optional<QString>&) {
        return FakeReply::json(Json{{"rows", Json::array()}, {"full", true}, {"cursor", "k2"}});
    });
    pull();
    EXPECT_TRUE(idsOf("categories").isEmpty());
    EXPECT_EQ(store().kv("cursor.categories"), QStringLiteral("k2"));
}

TEST_F(SyncPullTest, RefusedScopeDoesNotStopTheOthersButFailsThePull)
{
    fake().putRow("variants", row(7));
    scriptScope("customers", [](const std::optional<QString>&) {
        return FakeReply::error(403, "perm.denied", "لا تملك الصلاحية.", "No permission.");
    });

    try {
        pull();
        FAIL() << "the pull did not fail";
    } catch (const T1ApiException& e) {
        EXPECT_EQ(e.code(), "perm.denied");
    }
    EXPECT_EQ(idsOf("variants"), QStringList{"7"});
    EXPECT_EQ(pullsOf("price_lists").size(), 1);
}

// No answer ends the whole pull at once (a page of the wrong shape holds up
// only its own scope, below).
TEST_F(SyncPullTest, NetworkFailureEndsThePullAtOnce)
{
    office.clearRequests();
    scriptScope("reasons", [](const std::optional<QString>&) { return FakeReply::dropped(); });
    try {
        pull();
        ADD_FAILURE() << "no failure";
    } catch (const T1ApiException& e) {
        EXPECT_TRUE(e.isNetwork());
    }
    EXPECT_TRUE(pullsOf("products").isEmpty()) << "no scope after the failing one";
    EXPECT_EQ(pullsOf("units").size(), 1) << "the scopes before it were pulled";
}

TEST_F(SyncPullTest, NumericIdsAreStoredAsTheirText)
{
    scriptScope("units", [](const std::optional<QString>& cursor) {
        if (!cursor)
            return FakeReply::json(Json{{"rows", {Json{{"id", 12}, {"v", 1}}}}, {"cursor", "a"}});
        return FakeReply::json(Json{{"rows", {Json{{"id", "12"}, {"v", 2}}}}, {"cursor", "b"}});
    });
    pull();
    pull();
    const std::vector<Json> units = store().catalog("units");
    ASSERT_EQ(units.size(), 1u) << "the number 12 and the text \"12\" are one row";
    EXPECT_EQ(units[0]["v"], 2);
}

// A complete listing that names an id twice keeps the last row, as a delta
// page would; the scope stays usable for every later pull.
TEST_F(SyncPullTest, FullListingWithARepeatedIdKeepsItsLastRow)
{
    store().upsertCatalog("units", {row(9, "gone")});
    scriptScope("units", [](const std::optional<QString>& cursor) {
        if (!cursor) {
            return FakeReply::json(
                Json{{"rows", {row(1, "first"), row(2), row(1, "last")}}, {"full", true}, {"cursor", "a"}});
        }
        return FakeReply::json(Json{{"rows", {row(3)}}, {"cursor", "b"}});
    });

    pull();
    EXPECT_EQ(idsOf("units"), (QStringList{"1", "2"}));
    for (const Json& unit : store().catalog("units")) {
        if (unit["id"] == "1") {
            EXPECT_EQ(unit["name"], "last");
        }
    }
    pull();
    EXPECT_EQ(idsOf("units"), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(store().kv("cursor.units"), QStringLiteral("b"));
}

// A page may hold ten times the rows it asks for; past that it is a
// malformed reply, refused before it is stored: the scope and its cursor
// stay as they were.
TEST_F(SyncPullTest, PageOfMoreRowsThanItMayHoldIsRefused)
{
    for (const int count : {SyncEngine::kMaxPageRows, SyncEngine::kMaxPageRows + 1}) {
        SCOPED_TRACE(count);
        store().replaceCatalog("units", {row(9, "kept")});
        store().setKv("cursor.units", QStringLiteral("k0"));
        Json rows = Json::array();
        for (int i = 1; i <= count; ++i)
            rows.push_back(Json{{"id", i}});
        scriptScope("units", [&rows](const std::optional<QString>&) {
            return FakeReply::json(Json{{"rows", rows}, {"full", true}, {"cursor", "k1"}});
        });
        if (count <= SyncEngine::kMaxPageRows) {
            pull();
            EXPECT_EQ(store().catalog("units").size(), std::size_t(count)) << "stored whole, over many slices";
            EXPECT_EQ(store().kv("cursor.units"), QStringLiteral("k1"));
        } else {
            try {
                pull();
                ADD_FAILURE() << "the pull did not fail";
            } catch (const T1ApiException& e) {
                EXPECT_EQ(e.code(), QStringLiteral("response.invalid"));
                EXPECT_EQ(e.details(), Json("sync pull: a page holds more than 5000 rows"));
            }
            EXPECT_EQ(idsOf("units"), QStringList{"9"});
            EXPECT_EQ(store().kv("cursor.units"), QStringLiteral("k0"));
        }
    }
}

// The page is read off the event loop and stored in slices: the loop keeps
// turning (here a zero-delay timer) while one page of many slices is taken.
TEST_F(SyncPullTest, TheLoopTurnsWhileAPageIsStored)
{
    const int count = SyncEngine::kSliceRows * 8;
    Json rows = Json::array();
    for (int i = 1; i <= count; ++i)
        rows.push_back(Json{{"id", i}});
    const std::string body = Json{{"rows", rows}, {"full", true}, {"cursor", "k1"}}.dump();
    scriptScope("units", [&body](const std::optional<QString>&) { return FakeReply::json(Json::parse(body)); });
    int slicesSeen = 0;
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++turns;
        // Rows already stored while the pull still runs: the page went in
        // slices with turns of the loop between them.
        const std::size_t stored = store().catalog("units").size();
        if (stored > 0 && stored < std::size_t(count))
            ++slicesSeen;
    });
    ticker.start(0);
    pull();
    ticker.stop();
    EXPECT_GT(turns, 0);
    EXPECT_GT(slicesSeen, 0);
    EXPECT_EQ(store().catalog("units").size(), std::size_t(count));
}

} // namespace

namespace {

// A database failure part way through a page (here a trigger refusing one
// row near its end) keeps nothing of the page and leaves its cursor as it
// was: the page is asked for again, never kept in part. Changes leave the
// scope as it was; a listing that replaces the scope may have emptied it
// first (it empties it again when asked for again).
TEST_F(SyncPullTest, PageThatFailsToStoreLeavesTheScopeAsBeforeIt)
{
    const int count = SyncEngine::kPageSize;
    store().database().exec(
        "create trigger refuse_row before insert on catalog when new.id = 'refused' "
        "begin select raise(abort, 'refused row'); end;");
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "changes");
        store().replaceCatalog("units", {row(9, "kept")});
        store().setKv("cursor.units", QStringLiteral("k0"));
        Json rows = Json::array();
        for (int i = 1; i < count; ++i)
            rows.push_back(Json{{"id", std::to_string(i)}});
        rows.push_back(Json{{"id", "refused"}});
        Json reply{{"rows", rows}, {"cursor", "k1"}};
        if (full)
            reply["full"] = true;
        scriptScope("units", [&reply](const std::optional<QString>&) { return FakeReply::json(reply); });
        EXPECT_THROW(pull(), StoreError);
        const QStringList ids = idsOf("units");
        EXPECT_FALSE(ids.contains(QStringLiteral("1"))) << ids.size() << " rows stored";
        if (!full) {
            EXPECT_EQ(ids, QStringList{"9"});
        }
        EXPECT_EQ(store().kv("cursor.units"), QStringLiteral("k0"));
    }
}

} // namespace

// A page of products holding a good row, a bad one and another good one,
// with more pages after it. A row that is not a catalog row (not an object,
// or an object without an id) is left out and named by its place in the
// page; the page's other rows are stored, the cursor moves on and the pages
// after it come. A page that does not read as JSON cannot be split into
// rows: the scope is held up where it was, named with the place where
// reading stopped, on every pull, and the scopes after it are still pulled.
TEST_F(SyncPullTest, ABadRowIsLeftOutButAPageThatDoesNotReadHoldsItsScopeUp)
{
    struct Case {
        const char* name;
        QByteArray row;
        bool pageReads;
        const char* reason; // of the refused row, or a part of why the page does not read
    };
    const Case cases[] = {
        {"a list", "[1,2]", true, "a row is not an object"},
        {"a number", "7", true, "a row is not an object"},
        {"text", "\"p-x\"", true, "a row is not an object"},
        {"no id", "{\"name_ar\":\"x\"}", true, "a row has no id"},
        {"a null id", "{\"id\":null,\"name_ar\":\"x\"}", true, "a row has no id"},
        {"a number past a double", "{\"id\":\"b\",\"sale_price\":1e400}", false, "number overflow"},
        {"not UTF-8", "{\"id\":\"b\",\"name_ar\":\"\xC3(\"}", false, "UTF-8"},
        {"a raw NUL", QByteArray("{\"id\":\"b\",\"name_ar\":\"a\0b\"}", 26), false, "control character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        office.clearRequests();
        store().replaceCatalog("products", {});
        store().setKv("cursor.products", std::nullopt);
        fake().catalog.clear();
        fake().putRow("products", row(1, "g1"));
        fake().putRawRow("products", c.row);
        fake().putRow("products", row(2, "g2"));
        for (int i = 3; i <= 700; ++i)
            fake().putRow("products", row(i));
        fake().putRow("customers", row(5));
        // The rows of the page are read as the page holds them.
        fake().putRow("units", row(1));

        if (c.pageReads) {
            EXPECT_EQ(pull(), 702) << "the products, a unit and a customer";
            EXPECT_EQ(store().catalog("products").size(), 700u) << "the rows around the bad one and the pages after it";
            EXPECT_EQ(store().kv("cursor.products"), QStringLiteral("r%1").arg(fake().revision));
            ASSERT_EQ(engine->refusedRows().size(), 1u);
            const SyncEngine::RefusedRow& refused = engine->refusedRows().front();
            EXPECT_EQ(refused.scope, QStringLiteral("products"));
            EXPECT_EQ(refused.where, QStringLiteral("place 2 in page 1"));
            EXPECT_EQ(refused.reason, QString::fromLatin1(c.reason));
            EXPECT_TRUE(engine->heldScopes().empty());
            EXPECT_EQ(pull(), 0) << "the next pull goes on from the cursor";
            EXPECT_TRUE(engine->refusedRows().empty());
        } else {
            for (int round = 1; round <= 2; ++round) {
                SCOPED_TRACE(round);
                try {
                    pull();
                    ADD_FAILURE() << "the pull did not fail";
                } catch (const T1ApiException& e) {
                    EXPECT_EQ(e.code(), QStringLiteral("response.invalid"));
                }
                EXPECT_TRUE(store().catalog("products").empty());
                EXPECT_EQ(store().kv("cursor.products"), std::nullopt);
                EXPECT_EQ(idsOf("customers"), QStringList{"5"}) << "the scopes after it are pulled";
                ASSERT_EQ(engine->heldScopes().size(), 1u);
                const SyncEngine::HeldScope& held = engine->heldScopes().front();
                EXPECT_EQ(held.scope, QStringLiteral("products"));
                EXPECT_TRUE(held.reason.contains(QString::fromLatin1(c.reason))) << held.reason.toStdString();
                EXPECT_TRUE(held.reason.contains(QStringLiteral("page 1 does not read in row 2, at byte "))) << held.reason.toStdString();
            }
            EXPECT_EQ(pullsOf("products").size(), 2) << "page 1 each time, never a later one";
        }
    }
}

// A reply of the wrong shape does not read as a page either: it holds its
// scope up like a page that is not JSON, and the other scopes are pulled.
TEST_F(SyncPullTest, APageOfTheWrongShapeHoldsItsScopeUp)
{
    struct Case {
        const char* name;
        Json body;
        const char* reason;
    };
    Json many = Json::array();
    for (int i = 1; i <= SyncEngine::kMaxPageRows + 1; ++i)
        many.push_back(Json{{"id", i}});
    const Case cases[] = {
        {"rows not a list", Json{{"rows", 5}, {"cursor", "z"}}, "\"rows\" is not a list"},
        {"cursor not text", Json{{"rows", Json::array()}, {"cursor", 5}}, "\"cursor\" is neither text nor null"},
        {"too many rows", Json{{"rows", many}, {"cursor", "z"}}, "a page holds more than 5000 rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        office.clearRequests();
        fake().putRow("variants", row(7));
        scriptScope("reasons", [&c](const std::optional<QString>&) { return FakeReply::json(c.body); });
        try {
            pull();
            ADD_FAILURE() << "the pull did not fail";
        } catch (const T1ApiException& e) {
            EXPECT_EQ(e.code(), QStringLiteral("response.invalid"));
        }
        EXPECT_EQ(idsOf("variants"), QStringList{"7"});
        ASSERT_EQ(engine->heldScopes().size(), 1u);
        EXPECT_EQ(engine->heldScopes().front().scope, QStringLiteral("reasons"));
        EXPECT_TRUE(engine->heldScopes().front().reason.contains(QString::fromLatin1(c.reason)))
            << engine->heldScopes().front().reason.toStdString();
    }
}

// A complete listing that empties a scope changes the catalog as much as
// one that brings rows: the catalog built before it is no longer the store's.
TEST_F(SyncPullTest, AListingThatEmptiesAScopeChangesTheCatalog)
{
    fake().putRow("products", row(1));
    pull();
    ASSERT_TRUE(engine->takeCatalogChanged());
    pull();
    EXPECT_FALSE(engine->takeCatalogChanged()) << "nothing new";

    fake().removeRow("products", "1");
    pull();
    EXPECT_TRUE(idsOf("products").isEmpty());
    EXPECT_TRUE(engine->takeCatalogChanged());
}
