#pragma once
// Bringing a safe made by an older version of the program (or copied in from one) up to
// the layout this one reads. The level is the database's own user_version, which never
// travels with a synchronisation: a safe is upgraded where it is opened.
#include <cstdint>

namespace DBIpp {
class CDbh;
}

// The layout level of the template and of every upgraded safe.
constexpr int kvhSchemaLevel = 2;

// Upgrades the safe on pDbh (null: g_oDbh) when its user_version is below kvhSchemaLevel,
// in one transaction, and sets the level. A safe at the level whose highest search row
// docid is not its highest record id (written since by an older program) has its search
// rows checked and, when they do not name their records, renumbered.
// Level 1 adds the list's indexes, the record counts and their triggers, and gives every
// search row its record's id as docid: search rows that do not (made before, or written
// by another program) are renumbered by their parent_guid and the full-text index rebuilt;
// search rows of no record are dropped. Level 2 makes the record counts again (their
// table without NOT NULL, which kept bulk stores from batching their search rows). Raises
// DBIpp::CEx when the safe cannot be written (nothing is then changed).
void g_f_UpgradeSafeSchema(DBIpp::CDbh* pDbh = nullptr);

// Whether every search row's docid is the id of the record its parent_guid names, with at
// most one search row per record. Reads every search row; raises DBIpp::CEx on a read error.
bool g_f_SearchRowsNameTheirRecords(DBIpp::CDbh* pDbh = nullptr);

// Rebuilds the search rows as g_f_UpgradeSafeSchema does, inside the caller's transaction
// (or a savepoint of its own). Raises DBIpp::CEx.
void g_f_RenumberSearchRows(DBIpp::CDbh* pDbh = nullptr);
