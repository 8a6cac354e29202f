// The migration's report: whether it matched, and its JSON form.
#include "transfer/migration/migration_report.h"

#include <algorithm>
#include <charconv>

#include "transfer/export/json_text.h"

namespace varkelo {

namespace {

class TJsonObject {
 public:
  explicit TJsonObject(std::string& out) : FOut(out) { FOut += '{'; }
  ~TJsonObject() { FOut += '}'; }
  TJsonObject(const TJsonObject&) = delete;
  TJsonObject& operator=(const TJsonObject&) = delete;

  std::string& Key(std::string_view key) {
    if (!FFirst) FOut += ',';
    FFirst = false;
    AppendJsonString(FOut, key);
    FOut += ':';
    return FOut;
  }
  void Text(std::string_view key, std::string_view value) { AppendJsonString(Key(key), value); }
  void Number(std::string_view key, std::int64_t value) { Key(key) += std::to_string(value); }
  void Seconds(std::string_view key, double value) {
    char digits[32];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 3).ptr;
    Key(key).append(digits, end);
  }
  void Boolean(std::string_view key, bool value) { Key(key) += value ? "true" : "false"; }
  void Texts(std::string_view key, const std::vector<std::string>& values) {
    std::string& out = Key(key);
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) out += ',';
      AppendJsonString(out, values[i]);
    }
    out += ']';
  }

 private:
  std::string& FOut;
  bool FFirst = true;
};

// The items of a list, each an object written by `write`.
template <typename T, typename F>
void AppendObjects(std::string& out, const std::vector<T>& items, F write) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    TJsonObject object(out);
    write(object, items[i]);
  }
  out += ']';
}

void WriteTable(TJsonObject& object, const TTableReport& table, const TMessageCatalogue& messages) {
  object.Text("table", table.Table);
  object.Text("source", table.Source);
  object.Text("outcome", OutcomeText(table.Outcome));
  object.Boolean("matched", table.Matched());
  object.Number("records", table.Records);
  object.Number("rows", table.Rows);
  object.Text("checksum", table.Checksum);
  object.Seconds("seconds", table.Seconds);
  object.Seconds("load_seconds", table.LoadSeconds);
  object.Seconds("verify_seconds", table.VerifySeconds);
  object.Text("primary_key", table.PrimaryKey);
  if (table.Difference) {
    std::string& out = object.Key("difference");
    TJsonObject difference(out);
    difference.Number("record", table.Difference->Record);
    difference.Number("recno", table.Difference->RecNo);
    difference.Text("column", table.Difference->Column);
    difference.Text("text", messages.Render(table.Difference->Text));
  }
  const auto count = [&object](std::string_view key, std::int64_t value) {
    if (value >= 0) object.Number(key, value);
  };
  count("missing", table.Missing);
  count("extra", table.Extra);
  count("changed", table.Changed);
  count("inserted", table.Inserted);
  count("updated", table.Updated);
  count("deleted", table.Deleted);
  count("unchanged", table.Unchanged);
  object.Texts("errors", messages.Render(table.Errors));
  object.Texts("warnings", messages.Render(table.Warnings));
}

}  // namespace

bool TMigrationReport::AllMatched() const {
  return !Stopped && std::all_of(Tables.begin(), Tables.end(),
                                 [](const TTableReport& table) { return table.Matched(); });
}

std::string_view OutcomeText(TTableOutcome outcome) {
  switch (outcome) {
    case toMatched:
      return "matched";
    case toDiffers:
      return "differs";
    case toFailed:
      return "failed";
    case toStopped:
      return "stopped";
    case toRefused:
      return "refused";
    case toVerifiedBefore:
      return "verified before";
    case toNotMigrated:
      return "not migrated";
    case toSynced:
      return "synced";
    case toReloaded:
      return "reloaded";
    case toSkipped:
      return "skipped";
  }
  return {};
}

std::string MigrationReportJson(const TMigrationReport& report, const TMessageCatalogue& messages) {
  const auto problem = [&messages](const std::optional<TMessage>& message) {
    return message ? messages.Render(*message) : std::string();
  };
  std::string out;
  {
    TJsonObject object(out);
    object.Boolean("matched", report.AllMatched());
    object.Boolean("stopped", report.Stopped);
    object.Seconds("seconds", report.Seconds);
    AppendObjects(
        object.Key("tables"), report.Tables,
        [&messages](TJsonObject& table, const TTableReport& t) { WriteTable(table, t, messages); });
    AppendObjects(object.Key("relations"), report.Relations,
                  [&problem](TJsonObject& relation, const TRelationReport& r) {
                    relation.Text("relation", r.Description);
                    relation.Boolean("created", r.Created || r.Existed);
                    relation.Number("orphans", r.Orphans);
                    relation.Text("problem", problem(r.Problem));
                  });
    AppendObjects(object.Key("defaults"), report.Defaults,
                  [&problem](TJsonObject& value, const TDefaultReport& d) {
                    value.Text("table", d.Table);
                    value.Text("column", d.Column);
                    value.Text("expression", d.Expression);
                    value.Boolean("applied", d.Applied);
                    value.Text("problem", problem(d.Problem));
                  });
    object.Texts("warnings", messages.Render(report.Warnings));
  }
  return out + '\n';
}

}  // namespace varkelo
