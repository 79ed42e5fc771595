#include "store/vhSchemaUpgrade.h"

#include <memory>
#include <string>

#include "dbipp/Dbh.h"
#include "dbipp/Result.h"
#include "dbipp/Row.h"
#include "store/vhDb.h"
#include "store/vhTransaction.h"

namespace {
struct ResultReleaser {
    void operator()(DBIpp::CResult* p) const
    {
        if (p)
            p->Release();
    }
};

int64_t QueryInt(DBIpp::CDbh& oDbh, const std::string& sSql)
{
    std::unique_ptr<DBIpp::CResult, ResultReleaser> p(oDbh.Query(sSql));
    const DBIpp::CRow* pRow = p->Fetch();
    if (!pRow || pRow->begin() == pRow->end())
        return 0;
    return pRow->begin()->second.ToInt64();
}

// The list's objects as the template has them (schema/safe.sql); a safe that already
// holds some of them keeps those, except the counts, which are made and counted afresh
// (level 1 had them with a NOT NULL that made bulk stores slow; see the template).
const char* const kListObjects = R"sql(
DROP TABLE IF EXISTS vh_row_count;
CREATE INDEX IF NOT EXISTS vh_row_list_update ON vh_row (is_deleted, last_update, id, guid,
  row_header, row_type_name, row_created);
CREATE INDEX IF NOT EXISTS vh_row_list_header ON vh_row (is_deleted, row_header, id);
CREATE INDEX IF NOT EXISTS vh_row_list_type ON vh_row (is_deleted, row_type_name, id);
CREATE INDEX IF NOT EXISTS vh_row_list_created ON vh_row (is_deleted, row_created, id);
CREATE INDEX IF NOT EXISTS vh_row_list_guid_order ON vh_row (is_deleted, guid, id);
CREATE INDEX IF NOT EXISTS vh_row_list_id ON vh_row (is_deleted, id);
CREATE TABLE vh_row_count (
  state INTEGER PRIMARY KEY,
  n     INTEGER DEFAULT 0
);
CREATE TRIGGER IF NOT EXISTS vh_row_count_insert AFTER INSERT ON vh_row BEGIN
  INSERT OR IGNORE INTO vh_row_count (state, n) VALUES (ifnull(new.is_deleted, -1), 0);
  UPDATE vh_row_count SET n = n + 1 WHERE state = ifnull(new.is_deleted, -1);
END;
CREATE TRIGGER IF NOT EXISTS vh_row_count_update AFTER UPDATE OF is_deleted ON vh_row
WHEN old.is_deleted IS NOT new.is_deleted BEGIN
  UPDATE vh_row_count SET n = n - 1 WHERE state = ifnull(old.is_deleted, -1);
  INSERT OR IGNORE INTO vh_row_count (state, n) VALUES (ifnull(new.is_deleted, -1), 0);
  UPDATE vh_row_count SET n = n + 1 WHERE state = ifnull(new.is_deleted, -1);
END;
CREATE TRIGGER IF NOT EXISTS vh_row_count_delete AFTER DELETE ON vh_row BEGIN
  UPDATE vh_row_count SET n = n - 1 WHERE state = ifnull(old.is_deleted, -1);
END;
CREATE TRIGGER IF NOT EXISTS vh_row_keys_gone AFTER DELETE ON vh_row BEGIN
  DELETE FROM vh_row_keys WHERE docid = old.id;
END;
DELETE FROM vh_row_count;
INSERT INTO vh_row_count (state, n)
  SELECT ifnull(is_deleted, -1), count(*) FROM vh_row GROUP BY ifnull(is_deleted, -1);
)sql";
}  // namespace

bool g_f_SearchRowsNameTheirRecords(DBIpp::CDbh* pDbh)
{
    DBIpp::CDbh& oDbh = g_f_Dbh(pDbh);
    // A search row whose docid is no record, or a record of another guid.
    return QueryInt(oDbh,
                    "select count(*) from vh_row_keys_content c left join vh_row r on "
                    "r.id = c.docid where r.guid is not c.c0parent_guid;") == 0;
}

void g_f_RenumberSearchRows(DBIpp::CDbh* pDbh)
{
    DBIpp::CDbh& oDbh = g_f_Dbh(pDbh);
    CvhTransaction oTx(pDbh);
    // The texts stay as they are; only their docids change. Of several search rows of one
    // guid the newest (highest docid) is kept, as the list would have shown it; every
    // record of that guid gets it.
    oDbh.Do(
        "DROP TABLE IF EXISTS temp.vh_rekey;\n"
        "CREATE TEMP TABLE vh_rekey AS SELECT r.id AS id, c.c0parent_guid AS g, "
        "c.c1search_keys AS s, c.c2vh_categorys AS k FROM vh_row r JOIN vh_row_keys_content c "
        "ON c.docid = (SELECT max(docid) FROM vh_row_keys_content WHERE c0parent_guid = r.guid);\n"
        "DELETE FROM vh_row_keys_content;\n"
        "INSERT INTO vh_row_keys_content (docid, c0parent_guid, c1search_keys, c2vh_categorys) "
        "SELECT id, g, s, k FROM temp.vh_rekey ORDER BY id;\n"
        "DROP TABLE temp.vh_rekey;\n"
        // The full-text index is made again from the renumbered texts in one pass.
        "INSERT INTO vh_row_keys (vh_row_keys) VALUES ('rebuild');\n");
    oTx.Commit();
}

void g_f_UpgradeSafeSchema(DBIpp::CDbh* pDbh)
{
    DBIpp::CDbh& oDbh = g_f_Dbh(pDbh);
    if (QueryInt(oDbh, "PRAGMA user_version;") >= kvhSchemaLevel) {
        // An older program that wrote this safe since (through a copy) kept the level but
        // numbered the search rows it replaced after the highest one: the highest docid is
        // then above the highest id. Two lookups; the full check only then.
        if (QueryInt(oDbh,
                     "select (select max(docid) from vh_row_keys_content) is not "
                     "(select max(id) from vh_row);") != 0 &&
            !g_f_SearchRowsNameTheirRecords(pDbh))
            g_f_RenumberSearchRows(pDbh);
        return;
    }
    CvhTransaction oTx(pDbh);
    oDbh.Do(kListObjects);
    if (!g_f_SearchRowsNameTheirRecords(pDbh))
        g_f_RenumberSearchRows(pDbh);
    oDbh.Do("PRAGMA user_version = " + std::to_string(kvhSchemaLevel) + ";");
    oTx.Commit();
}
