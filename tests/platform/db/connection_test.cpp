// Opening a database: URLs go to the server, anything else is an SQLite
// file; a failure to connect is a DbError that does not give the password
// away.
#include <gtest/gtest.h>

#include <string>

#include "platform/db/connection.h"
#include "support/database.h"

namespace hp::db {
namespace {

TEST(OpenDatabaseTest, ServerUrlsThatCannotConnectThrowWithoutThePassword) {
  // Port 1 of the loopback: nothing listens there.
  for (std::string url : {"postgresql://hp:s3cret-pw@127.0.0.1:1/hp", "postgres://hp:s3cret-pw@127.0.0.1:1/hp"}) {
    try {
      OpenDatabase(url);
      FAIL() << url << " opened";
    } catch (const DbError& e) {
      std::string what = e.what();
      EXPECT_EQ(what.find("s3cret-pw"), std::string::npos) << what;
      EXPECT_NE(what.find("127.0.0.1"), std::string::npos) << what;
      EXPECT_NE(e.code(), 0);
    }
  }
}

TEST(OpenDatabaseTest, TestDatabasesOpenOnTheBackendOfTheRun) {
  std::string url = testing::TestDatabaseUrl();
  auto con = OpenDatabase(url);
  EXPECT_EQ(con->backend(), testing::OnPostgres() ? Backend::PostgreSQL : Backend::SQLite);
  EXPECT_EQ(OpenDatabase(":memory:")->backend(), Backend::SQLite);
}

TEST(OpenDatabaseTest, EachConnectionSeesTheSameDatabase) {
  std::string url = testing::TestDatabaseUrl();
  auto writer = testing::OpenTestDatabase(url);
  auto reader = testing::OpenTestDatabase(url);
  writer->Execute("insert into aUsers (UserID, UserName) values (1, 'shared')");
  Recordset rs = reader->Open("select UserName from aUsers");
  ASSERT_EQ(rs.RecordCount(), 1);
  EXPECT_EQ(AsText(rs.Field(0)), "shared");
  // and a second shared database is another one
  auto other = testing::OpenTestDatabase(testing::TestDatabaseUrl());
  EXPECT_EQ(AsInt(other->Open("select count(*) from aUsers").Field(0)), 0);
}

}  // namespace
}  // namespace hp::db
