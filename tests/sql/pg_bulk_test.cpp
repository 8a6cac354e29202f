// The engine's fast paths against the test PostgreSQL server: transactions,
// pipelined batches, COPY FROM STDIN and COPY TO STDOUT.
#include <gtest/gtest.h>

#include "sql/core/copy_text.h"
#include "support/pg_rows.h"

namespace varkelo {
namespace {

using test::QueryColumn;
using test::UseServer;
using TColumn = std::vector<std::optional<std::string>>;

class PgBulk : public ::testing::Test {
 protected:
  // A fresh table named after the test, so parallel tests never meet.
  void Prepare(const test::TPgServer& server, const std::string& columns) {
    UseServer(FConnection, server);
    FTable =
        std::string("sqltest_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    FConnection.Execute("drop table if exists " + FTable);
    FConnection.Execute("create table " + FTable + " (" + columns + ")");
  }
  void TearDown() override {
    if (!FTable.empty()) {
      FConnection.Disconnect();
      FConnection.Execute("drop table if exists " + FTable);
    }
  }
  std::string Insert(int key) const {
    return "insert into " + FTable + " values (" + std::to_string(key) + ")";
  }

  TSqlConnection FConnection;
  std::string FTable;
};

TEST_F(PgBulk, BatchReportsTheFailingStatementAndKeepsNoneOfIt) {
  VARKELO_REQUIRE_PG(server);
  Prepare(server, "k integer primary key");
  const std::string bad = "insert into " + FTable + " values ('x')";
  for (const std::size_t failing : {std::size_t{0}, std::size_t{2}, std::size_t{4}}) {
    std::vector<std::string> statements;
    for (int k = 1; k <= 5; ++k) statements.push_back(Insert(k));
    statements[failing] = bad;
    try {
      FConnection.ExecuteBatch(statements);
      ADD_FAILURE() << "the batch ran through";
    } catch (const ESqlBatchError& error) {
      EXPECT_EQ(error.FailedIndex(), failing);
      EXPECT_EQ(error.Message().rfind("ERROR:  invalid input syntax for type integer", 0), 0u)
          << error.what();
    }
    EXPECT_TRUE(QueryColumn(server, "select k from " + FTable).empty());
  }

  // Two statements in one text fail like any other statement of the batch.
  try {
    FConnection.ExecuteBatch({Insert(1), Insert(2) + "; " + Insert(3)});
    ADD_FAILURE() << "the batch ran through";
  } catch (const ESqlBatchError& error) {
    EXPECT_EQ(error.FailedIndex(), 1u);
    EXPECT_NE(error.Message().find("cannot insert multiple commands"), std::string::npos);
  }

  FConnection.ExecuteBatch({});
  FConnection.ExecuteBatch({Insert(1), "select k from " + FTable, Insert(2)});
  FConnection.Execute(Insert(3));
  EXPECT_EQ(QueryColumn(server, "select k from " + FTable + " order by k"),
            (TColumn{"1", "2", "3"}));
}

TEST_F(PgBulk, LargeBatchesDoNotStall) {
  VARKELO_REQUIRE_PG(server);
  Prepare(server, "k integer, filler text");
  // Each reply is as large as its statement, so the server's replies fill the
  // socket long before the last statement is sent.
  const std::string filler = FConnection.QuoteLiteral(std::string(1000, 'x'));
  std::vector<std::string> statements;
  for (int k = 0; k < 10000; ++k)
    statements.push_back("insert into " + FTable + " values (" + std::to_string(k) + ", " + filler +
                         ") returning filler");
  FConnection.ExecuteBatch(statements);
  EXPECT_EQ(QueryColumn(server, "select count(*) from " + FTable), (TColumn{"10000"}));
}

TEST_F(PgBulk, TransactionsCommitRollBackAndReportAFailedCommit) {
  VARKELO_REQUIRE_PG(server);
  Prepare(server, "k integer primary key");
  FConnection.StartTransaction();
  FConnection.ExecuteBatch({Insert(1), Insert(2)});
  FConnection.Execute(Insert(3));
  EXPECT_TRUE(QueryColumn(server, "select k from " + FTable).empty());
  FConnection.Commit();
  EXPECT_EQ(QueryColumn(server, "select count(*) from " + FTable), (TColumn{"3"}));

  FConnection.StartTransaction();
  FConnection.Execute(Insert(4));
  FConnection.Rollback();

  // A failed statement inside the caller's transaction leaves it failed.
  FConnection.StartTransaction();
  FConnection.Execute(Insert(5));
  EXPECT_THROW(FConnection.ExecuteBatch({Insert(6), Insert(1)}), ESqlBatchError);
  EXPECT_THROW(FConnection.Execute(Insert(7)), ESqlError);
  try {
    FConnection.Commit();
    ADD_FAILURE() << "a failed transaction committed";
  } catch (const ESqlError& error) {
    EXPECT_NE(error.Message().find("rolled back"), std::string::npos);
  }
  FConnection.Execute(Insert(8));
  EXPECT_EQ(QueryColumn(server, "select k from " + FTable + " order by k"),
            (TColumn{"1", "2", "3", "8"}));
}

TEST_F(PgBulk, CopyKeepsAwkwardValuesExactly) {
  VARKELO_REQUIRE_PG(server);
  Prepare(server, "k integer, v text");
  const TColumn values = {
      "",
      std::nullopt,
      "\\N",
      "\\.",
      "back\\slash\\",
      "tab\there",
      "line\nfeed",
      "carriage\rreturn\r\n",
      "\t\n\r\\",
      "O'Brien, \"quoted\"",
      "perché così — 日本語 🙂",
  };
  auto copy = FConnection.BeginCopy("copy " + FTable + " (k, v) from stdin");
  for (std::size_t i = 0; i < values.size(); ++i) {
    copy->AddField(std::to_string(i));
    // A refused value leaves nothing of itself in the row.
    EXPECT_THROW(copy->AddField(std::string("back\\sl\0sh", 10)), ESqlError);
    if (values[i]) {
      copy->AddField(*values[i]);
    } else {
      copy->AddNull();
    }
    copy->EndRow();
  }
  EXPECT_EQ(copy->Finish(), values.size());
  EXPECT_EQ(QueryColumn(server, "select v from " + FTable + " order by k"), values);
  FConnection.Execute("select 1");
}

// Every value comes back as it went in, through the row format's escapes
// (the server also escapes backspace, form feed and vertical tab).
TEST_F(PgBulk, ReadCopyGivesBackEveryValueExactly) {
  VARKELO_REQUIRE_PG(server);
  Prepare(server, "k integer, v text");
  const TColumn values = {"",
                          std::nullopt,
                          "\\N",
                          "back\\slash\tand tab",
                          "line\nfeed\r\n",
                          "\b\f\v\x01 controls",
                          "perché così — 日本語 🙂"};
  auto copy = FConnection.BeginCopy("copy " + FTable + " (k, v) from stdin");
  for (std::size_t i = 0; i < values.size(); ++i) {
    copy->AddField(std::to_string(i));
    if (values[i])
      copy->AddField(*values[i]);
    else
      copy->AddNull();
    copy->EndRow();
  }
  copy->Finish();
  TColumn read;
  std::vector<std::optional<std::string>> fields;
  FConnection.ReadCopy("copy (select v from " + FTable + " order by k) to stdout",
                       [&](std::string_view row) {
                         EXPECT_TRUE(SplitCopyRow(row, fields)) << row;
                         read.push_back(fields.at(0));
                         return true;
                       });
  EXPECT_EQ(read, values);
}

// A reader that stops, or fails, leaves the session ready for the next
// statement; statements that are no COPY TO STDOUT are refused with a reason.
TEST_F(PgBulk, ReadCopyStopsAndFailsCleanly) {
  VARKELO_REQUIRE_PG(server);
  Prepare(server, "k integer");
  FConnection.Execute("insert into " + FTable + " select generate_series(1, 50000)");
  const std::string all = "copy (select k from " + FTable + " order by k) to stdout";
  int seen = 0;
  FConnection.ReadCopy(all, [&](std::string_view) { return ++seen < 3; });
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(FConnection.SelectValue("select count(*) from " + FTable), "50000");
  EXPECT_THROW(FConnection.ReadCopy(all, [](std::string_view) -> bool { throw ESqlError("mine"); }),
               ESqlError);
  EXPECT_EQ(FConnection.SelectValue("select 7"), "7");
  for (const std::string& refused : std::vector<std::string>{
           "select 1", "copy " + FTable + " from stdin", "copy (select * from missing) to stdout"})
    EXPECT_THROW(FConnection.ReadCopy(refused, [](std::string_view) { return true; }), ESqlError)
        << refused;
  EXPECT_EQ(FConnection.SelectValue("select 8"), "8");
}

TEST_F(PgBulk, CopySendsManyChunks) {
  VARKELO_REQUIRE_PG(server);
  Prepare(server, "k integer, v text");
  const std::string value = "a\tb\\c\nd " + std::string(100, 'z');
  auto copy = FConnection.BeginCopy("copy " + FTable + " from stdin");
  for (int k = 0; k < 50000; ++k) {
    copy->AddField(std::to_string(k));
    copy->AddField(value);
    copy->EndRow();
  }
  EXPECT_EQ(copy->Finish(), 50000u);
  EXPECT_EQ(QueryColumn(server, "select count(*) from " + FTable +
                                    " where v = " + FConnection.QuoteLiteral(value)),
            (TColumn{"50000"}));
}

TEST_F(PgBulk, FailedOrAbandonedCopiesKeepNothing) {
  VARKELO_REQUIRE_PG(server);
  Prepare(server, "k integer");

  auto refused = FConnection.BeginCopy("copy " + FTable + " from stdin");
  EXPECT_THROW(FConnection.Execute("select 1"), ESqlError);
  refused->AddField("1");
  refused->EndRow();
  refused->AddField("not a number");
  refused->EndRow();
  try {
    refused->Finish();
    ADD_FAILURE() << "the copy was accepted";
  } catch (const ESqlError& error) {
    EXPECT_NE(error.Message().find("invalid input syntax for type integer"), std::string::npos);
  }
  refused.reset();

  auto abandoned = FConnection.BeginCopy("copy " + FTable + " from stdin");
  abandoned->AddField("1");
  EXPECT_THROW(abandoned->AddField(std::string("a\0b", 3)), ESqlError);
  EXPECT_THROW(abandoned->Finish(), ESqlError);
  abandoned->EndRow();
  abandoned.reset();

  auto cutOff = FConnection.BeginCopy("copy " + FTable + " from stdin");
  cutOff->AddField("1");
  cutOff->EndRow();
  FConnection.Disconnect();
  EXPECT_THROW(cutOff->Finish(), ESqlError);
  cutOff.reset();

  // A statement that starts no copy is refused with the first rows or at the
  // end, and one that starts none can be dropped unused.
  const struct {
    std::string Statement;
    std::string Message;
  } refusals[] = {{"select 1", "not a COPY"},
                  {"copy nowhere_at_all from stdin", "nowhere_at_all"},
                  {"copy " + FTable + " to stdout", "not a COPY"}};
  for (const auto& refusal : refusals) {
    for (const bool withRows : {false, true}) {
      try {
        auto copy = FConnection.BeginCopy(refusal.Statement);
        if (withRows) copy->AddRows("1\n");
        copy->Finish();
        ADD_FAILURE() << refusal.Statement;
      } catch (const ESqlError& error) {
        EXPECT_NE(error.Message().find(refusal.Message), std::string::npos) << error.Message();
      }
    }
    FConnection.BeginCopy(refusal.Statement).reset();
  }
  FConnection.Execute(Insert(9));
  EXPECT_EQ(QueryColumn(server, "select k from " + FTable), (TColumn{"9"}));
}

// Ending a copy sends its end without waiting; the result is read at Finish,
// and a copy dropped after its end stays as the server took it.
TEST_F(PgBulk, EndedCopiesAreSettledByTheServer) {
  VARKELO_REQUIRE_PG(server);
  Prepare(server, "k integer");
  auto first = FConnection.BeginCopy("copy " + FTable + " from stdin");
  first->AddRows("1\n2\n");
  first->End();
  EXPECT_THROW(first->AddRows("3\n"), ESqlError);
  EXPECT_EQ(first->Finish(), 2u);
  auto second = FConnection.BeginCopy("copy " + FTable + " from stdin");
  second->AddRows("4\n");
  second->End();
  second.reset();
  auto refused = FConnection.BeginCopy("copy " + FTable + " from stdin");
  refused->AddRows("5\nfive\n");
  refused->End();
  EXPECT_THROW(refused->Finish(), ESqlError);
  EXPECT_EQ(QueryColumn(server, "select k from " + FTable + " order by k"),
            (TColumn{"1", "2", "4"}));
}

// Rows made beforehand go whole, between rows of single fields, and many
// megabytes of them are sent while the server reads; a value the server
// refuses early in a long stream ends the copy with its message.
TEST_F(PgBulk, CopyTakesReadyMadeRows) {
  VARKELO_REQUIRE_PG(server);
  Prepare(server, "k integer, v text");
  std::string rows;
  // The text form of "back\\slash rrr...".
  const std::string value = "back\\\\slash " + std::string(200, 'r');
  for (int k = 1; k <= 40000; ++k) rows += std::to_string(k) + "\t" + value + "\n";
  auto copy = FConnection.BeginCopy("copy " + FTable + " from stdin");
  copy->AddField("0");
  copy->AddNull();
  copy->EndRow();
  copy->AddRows(rows);
  copy->AddRows("40001\t\\\\N\n");
  EXPECT_EQ(copy->Finish(), 40002u);
  const std::string stored = "back\\slash " + std::string(200, 'r');
  EXPECT_EQ(test::QueryRows(server, "select count(*), count(v), max(k) from " + FTable +
                                        " where v is null or v = " +
                                        FConnection.QuoteLiteral(stored) + " or k = 40001"),
            (std::vector<test::TRow>{{"40002", "40001", "40001"}}));
  EXPECT_EQ(QueryColumn(server, "select v from " + FTable + " where k = 40001"), (TColumn{"\\N"}));

  FConnection.Execute("truncate " + FTable);
  auto refused = FConnection.BeginCopy("copy " + FTable + " from stdin");
  refused->AddRows("1\tfine\nnot a number\tbad\n");
  try {
    for (int i = 0; i < 5; ++i) refused->AddRows(rows);
    refused->Finish();
    ADD_FAILURE() << "the copy was accepted";
  } catch (const ESqlError& error) {
    EXPECT_NE(error.Message().find("invalid input syntax for type integer"), std::string::npos)
        << error.Message();
  }
  refused.reset();
  EXPECT_EQ(QueryColumn(server, "select count(*) from " + FTable), (TColumn{"0"}));
}

}  // namespace
}  // namespace varkelo
