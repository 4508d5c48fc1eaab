// Connections and transactions: URLs go to the server, anything else is an
// SQLite file, and a failure to connect does not give the password away. A
// transaction keeps all or nothing and holds the write lock from BeginTrans to
// its end: a second writer waits and then sees what the first committed, or is
// told it is busy. The errors of the layer say what went wrong.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/database.h"
#include "support/records.h"

namespace hp::db {
namespace {

using namespace std::chrono_literals;
using testing::CountRows;
using testing::FreshDatabase;
using testing::OpenTestDatabase;
using testing::TestDatabaseUrl;

void AddUser(Connection& con, std::int64_t id, const std::string& name) {
  con.Execute("insert into aUsers (UserID, UserName) values (?, ?)", {id, name});
}

TEST(OpenDatabaseTest, ServerUrlsThatCannotConnectThrowWithoutThePassword) {
  // Port 1 of the loopback: nothing listens there.
  for (std::string url : {"postgresql://hp:s3cret-pw@127.0.0.1:1/hp", "postgres://hp:s3cret-pw@127.0.0.1:1/hp"}) {
    try {
      OpenDatabase(url);
      ADD_FAILURE() << url << " opened";
    } catch (const DbError& e) {
      std::string what = e.what();
      EXPECT_EQ(what.find("s3cret-pw"), std::string::npos) << what;
      EXPECT_NE(what.find("127.0.0.1"), std::string::npos) << what;
      EXPECT_NE(e.code(), 0);
    }
  }
}

// Two connections to one URL share its database: see the write lock tests.
TEST(OpenDatabaseTest, TestDatabasesAreNewEachTimeOnTheBackendOfTheRun) {
  auto con = OpenDatabase(TestDatabaseUrl());
  EXPECT_EQ(con->backend(), testing::OnPostgres() ? Backend::PostgreSQL : Backend::SQLite);
  EXPECT_EQ(OpenDatabase(":memory:")->backend(), Backend::SQLite);
  AddUser(*con, 1, "first");
  EXPECT_EQ(CountRows(*OpenTestDatabase(TestDatabaseUrl()), "aUsers"), 0);
}

TEST(WriteLockTest, SecondWriterWaitsForTheFirstToCommit) {
  std::string url = TestDatabaseUrl();
  auto first = OpenTestDatabase(url);
  auto second = OpenTestDatabase(url);
  first->BeginTrans();
  AddUser(*first, 1, "first");
  // Reading is not blocked, and shows only what is committed.
  EXPECT_EQ(CountRows(*second, "aUsers"), 0);

  std::atomic<bool> committed{false};
  std::atomic<bool> began{false};
  auto waiter = std::async(std::launch::async, [&] {
    second->BeginTrans();  // must wait for the first transaction
    began = true;
    bool after_commit = committed.load();
    // Draws a key as a save would: it must see the first writer's row.
    std::int64_t next = AsInt(second->Open("select max(UserID) from aUsers").Field(0)) + 1;
    AddUser(*second, next, "second");
    second->CommitTrans();
    return std::make_pair(after_commit, next);
  });
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(began.load()) << "the second writer got the lock while the first held it";
  committed = true;
  first->CommitTrans();
  ASSERT_EQ(waiter.wait_for(30s), std::future_status::ready);
  auto [after_commit, next] = waiter.get();
  EXPECT_TRUE(after_commit);
  EXPECT_EQ(next, 2);
  EXPECT_EQ(CountRows(*first, "aUsers"), 2);
}

TEST(WriteLockTest, WriterThatCannotGetTheLockInTimeIsToldItIsBusy) {
  std::string url = TestDatabaseUrl();
  auto holder = OpenTestDatabase(url);
  auto other = OpenTestDatabase(url);
  // A short wait instead of the usual seconds.
  other->Execute(testing::OnPostgres() ? "set lock_timeout to '200ms'" : "pragma busy_timeout = 200");
  Transaction tx(*holder);
  try {
    other->BeginTrans();
    FAIL() << "the second writer got the lock";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.busy()) << e.what();
    EXPECT_FALSE(e.unique_violation()) << e.what();
  }
  EXPECT_FALSE(other->InTransaction());
  tx.Commit();
  // Once the lock is free the same connection can write.
  other->BeginTrans();
  AddUser(*other, 1, "later");
  other->CommitTrans();
  EXPECT_EQ(CountRows(*holder, "aUsers"), 1);
}

// The save pattern of every screen: whatever ends the transaction's scope
// before its commit, nothing written in it remains, and the connection goes on.
TEST(TransactionTest, CommitKeepsEveryRowAnythingElseLeavesNothing) {
  auto con = FreshDatabase();
  AddUser(*con, 1, "existing");
  auto save = [&](const std::function<void()>& last) {
    Transaction tx(*con);
    EXPECT_TRUE(con->InTransaction());
    AddUser(*con, 2, "new");
    con->Execute("update aUsers set UserName = 'changed' where UserID = 1");
    con->Execute("insert into aCompanyMaster (CompanyID, CompanyName) values (1, 'c')");
    last();
    tx.Commit();
  };
  auto unchanged = [&](const char* how) {
    EXPECT_FALSE(con->InTransaction()) << how;
    EXPECT_EQ(CountRows(*con, "aUsers"), 1) << how;
    EXPECT_EQ(CountRows(*con, "aUsers", "UserName = 'existing'"), 1) << how;
    EXPECT_EQ(CountRows(*con, "aCompanyMaster"), 0) << how;
  };
  EXPECT_THROW(save([&] { AddUser(*con, 3, "changed"); }), DbError);  // duplicate name
  unchanged("failing statement");
  EXPECT_THROW(save([] { throw std::runtime_error("validation failed half-way"); }), std::runtime_error);
  unchanged("other exception");
  {
    Transaction tx(*con);
    AddUser(*con, 2, "dropped");
  }
  unchanged("scope left uncommitted");
  save([] {});
  EXPECT_FALSE(con->InTransaction());
  EXPECT_EQ(CountRows(*con, "aUsers", "UserName in ('new', 'changed')"), 2);
  EXPECT_EQ(CountRows(*con, "aCompanyMaster"), 1);
}

TEST(TransactionTest, NestedBeginAndStrayCommitAreRefusedStrayRollbackIsHarmless) {
  auto con = FreshDatabase();
  EXPECT_THROW(con->CommitTrans(), DbError);
  EXPECT_NO_THROW(con->RollbackTrans());
  EXPECT_FALSE(con->InTransaction());
  Transaction tx(*con);
  AddUser(*con, 1, "a");
  EXPECT_THROW(con->BeginTrans(), DbError);
  EXPECT_THROW(Transaction inner(*con), DbError);
  EXPECT_TRUE(con->InTransaction());  // the outer one goes on
  AddUser(*con, 2, "b");
  tx.Commit();
  EXPECT_EQ(CountRows(*con, "aUsers"), 2);
}

TEST(TransactionTest, DeferredForeignKeysAreCheckedAtCommit) {
  auto con = FreshDatabase();
  const char* line =
      "insert into aHpProcessingDetail (hpdCompanyID, hpdProcessingID, hpddetailID, hpdPosted) values (1, ?, 1, 0)";
  {
    // A line may be written before its header inside one transaction.
    Transaction tx(*con);
    con->Execute(line, {std::int64_t{5}});
    testing::AddProcessing(*con, {.id = 5, .number = "HP5"});
    tx.Commit();
  }
  EXPECT_EQ(CountRows(*con, "aHpProcessingDetail", "hpdProcessingID = 5"), 1);
  {
    // A line without a header fails the commit and leaves nothing.
    Transaction tx(*con);
    con->Execute(line, {std::int64_t{6}});
    EXPECT_THROW(tx.Commit(), DbError);
  }
  EXPECT_FALSE(con->InTransaction());
  EXPECT_EQ(CountRows(*con, "aHpProcessingDetail", "hpdProcessingID = 6"), 0);
}

// On PostgreSQL a failed statement dooms its transaction; a commit then must
// not read as success.
TEST(TransactionTest, CommitAfterAFailedStatementThrowsOnPostgres) {
  if (!testing::OnPostgres()) GTEST_SKIP() << "SQLite undoes only the failed statement";
  auto con = FreshDatabase();
  Transaction tx(*con);
  AddUser(*con, 1, "a");
  EXPECT_THROW(AddUser(*con, 1, "again"), DbError);
  try {
    tx.Commit();
    FAIL() << "the commit reported success";
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("rolled back"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(con->InTransaction());
  EXPECT_EQ(CountRows(*con, "aUsers"), 0);
}

// The fault injection the screen tests use works alike on both backends.
TEST(FailWritesTest, FailsTheChosenWritesUntilStopped) {
  auto con = FreshDatabase();
  testing::AddProcessing(*con, {});
  const char* line =
      "insert into aHpProcessingDetail (hpdCompanyID, hpdProcessingID, hpddetailID, hpdPosted) values (1, 1, ?, 0)";
  testing::FailWrites(*con, "aHpProcessingDetail", "insert", "NEW.hpddetailID=2");
  testing::FailWrites(*con, "aHpProcessingHeader", "update of hphAmended");
  EXPECT_NO_THROW(con->Execute(line, {std::int64_t{1}}));
  EXPECT_THROW(con->Execute(line, {std::int64_t{2}}), DbError);
  EXPECT_NO_THROW(con->Execute("update aHpProcessingHeader set hphCancel=1"));
  EXPECT_THROW(con->Execute("update aHpProcessingHeader set hphAmended=1"), DbError);
  {
    Transaction tx(*con);
    con->Execute(line, {std::int64_t{3}});
    EXPECT_THROW(con->Execute(line, {std::int64_t{2}}), DbError);
  }
  testing::StopFailingWrites(*con, "aHpProcessingDetail");
  testing::StopFailingWrites(*con, "aHpProcessingHeader");
  EXPECT_NO_THROW(con->Execute(line, {std::int64_t{2}}));
  EXPECT_NO_THROW(con->Execute("update aHpProcessingHeader set hphAmended=1"));
  EXPECT_EQ(CountRows(*con, "aHpProcessingDetail"), 2);
  EXPECT_EQ(CountRows(*con, "aHpProcessingHeader", "hphAmended=1 and hphCancel=1"), 1);
}

TEST(DbErrorTest, ThrowsWithTheKindOfFailureAndChangesNothing) {
  struct Case {
    const char* name;
    const char* sql;
    bool unique;
  } cases[] = {
      {"syntax", "selec UserID from aUsers", false},
      {"missing table", "select * from aNoSuchTable", false},
      {"missing column", "select NoSuchColumn from aUsers", false},
      {"not null", "insert into aUsers (UserID, UserName) values (2, null)", false},
      {"duplicate primary key", "insert into aUsers (UserID, UserName) values (1, 'other')", true},
      {"duplicate unique column", "insert into aUsers (UserID, UserName) values (2, 'clerk')", true},
      {"duplicate processing number",
       "insert into aHpProcessingHeader (hphCompanyID, hphDepartmentID, hphProcessingID, hphProcessingNo, "
       "hphProcessingdate, hphCustomerID, hphInvoiceID, hphFinancialID) "
       "values (1, 10, 2, 'HP1', '2024-03-15', 1, 2, 1)",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto con = FreshDatabase();
    AddUser(*con, 1, "clerk");
    testing::AddProcessing(*con, {});
    try {
      con->Execute(c.sql);
      ADD_FAILURE() << "no error";
    } catch (const DbError& e) {
      EXPECT_EQ(e.unique_violation(), c.unique) << e.what();
      EXPECT_FALSE(e.busy()) << e.what();
      EXPECT_NE(e.code(), 0) << e.what();
      EXPECT_NE(std::string(e.what()).find("statement failed"), std::string::npos) << e.what();
    }
    EXPECT_EQ(CountRows(*con, "aUsers"), 1);
    EXPECT_EQ(CountRows(*con, "aHpProcessingHeader"), 1);
  }
}

}  // namespace
}  // namespace hp::db
