# Sourced by the migration benchmarks: what the server holds of the folder's
# tables, named in $names, whose records add up to $total.

# drop_all: the tables and the migration's state table dropped.
drop_all() {
  local statements="drop table if exists varkelo_migration" table
  for table in $names; do statements+="; drop table if exists $table"; done
  psql -q -c "$statements" 2>/dev/null
}

# check_rows: exits unless the server holds every record.
check_rows() {
  local rows table
  rows=$(psql -Atq -c "select sum(n) from ($(for table in $names; do
    printf 'select count(*) as n from %s union all ' "$table"
  done) select 0) counts")
  [ "$rows" = "$total" ] || {
    echo "$rows rows on the server instead of $total" >&2
    exit 1
  }
}
