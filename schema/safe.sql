-- The template safe: every new safe starts as an encrypted copy of this database, and
-- the program never creates or alters tables itself.
--
-- The declared types are what the generic row saver binds by: texts as TEXT, bytes as
-- BLOB, counters as INTEGER, and the last-change columns as LASTUPDATE (bound as text).

CREATE TABLE vh_row (
  id            INTEGER PRIMARY KEY,
  guid          TEXT,
  row_type_name TEXT,
  row_header    TEXT,
  row_data      BLOB,
  row_created   TEXT,
  last_update   LASTUPDATE,
  sha1          TEXT,
  is_deleted    INTEGER DEFAULT 0
);

-- One search row per record. unicode61 folds case in every script and strips Latin
-- accents; "-" and "." are word characters, so category keys such as Contacts-work and
-- identifiers such as 1700000000.123.4567 stay one token and a filter on Contacts does
-- not also match Contacts-work.
CREATE VIRTUAL TABLE vh_row_keys USING fts4(
  parent_guid,
  search_keys,
  vh_categorys,
  tokenize=unicode61 "tokenchars=-."
);

CREATE TABLE vh_attach (
  id              INTEGER PRIMARY KEY,
  guid            TEXT,
  parent_guid     TEXT,
  attach_header   TEXT,
  attach_filename TEXT,
  attach_ext      TEXT,
  attach_data     BLOB,
  sha1            TEXT,
  last_update     LASTUPDATE
);

CREATE TABLE vh_history (
  id               INTEGER PRIMARY KEY,
  guid             TEXT,
  parent_guid      TEXT,
  history_tab_name TEXT,
  history_diff     BLOB,
  history_sync     INTEGER DEFAULT 0,
  last_update      LASTUPDATE
);

CREATE TABLE vh_conf (
  key_name    TEXT PRIMARY KEY,
  key_val     BLOB,
  sha1        TEXT,
  last_update LASTUPDATE
);

-- Every lookup by guid (loading, saving, history, sync) goes through this index.
CREATE INDEX vh_row_guid ON vh_row (guid, is_deleted, row_header, row_type_name,
                                    row_created, last_update);

-- The record list pages by key: one index per sortable column, led by the deletion state
-- and ending in id (the tie-break of every order), so that a page is a short walk from
-- its neighbour's last row and never a sort of every record. The default order (newest
-- first) covers the list's columns and reads no record pages at all.
CREATE INDEX vh_row_list_update ON vh_row (is_deleted, last_update, id, guid, row_header,
                                           row_type_name, row_created);
CREATE INDEX vh_row_list_header ON vh_row (is_deleted, row_header, id);
CREATE INDEX vh_row_list_type ON vh_row (is_deleted, row_type_name, id);
CREATE INDEX vh_row_list_created ON vh_row (is_deleted, row_created, id);
CREATE INDEX vh_row_list_guid_order ON vh_row (is_deleted, guid, id);
CREATE INDEX vh_row_list_id ON vh_row (is_deleted, id);

-- How many records are in each deletion state (-1 stands for none), kept by the triggers
-- below, so that the unfiltered list and the trash are counted without a scan. "n" takes
-- no NOT NULL: a constraint that can abort makes every write of vh_row open a statement
-- savepoint, and at each one the full-text table writes out its pending terms as a
-- segment of their own (a bulk store would write and merge one per record).
CREATE TABLE vh_row_count (
  state INTEGER PRIMARY KEY,
  n     INTEGER DEFAULT 0
);
CREATE TRIGGER vh_row_count_insert AFTER INSERT ON vh_row BEGIN
  INSERT OR IGNORE INTO vh_row_count (state, n) VALUES (ifnull(new.is_deleted, -1), 0);
  UPDATE vh_row_count SET n = n + 1 WHERE state = ifnull(new.is_deleted, -1);
END;
CREATE TRIGGER vh_row_count_update AFTER UPDATE OF is_deleted ON vh_row
WHEN old.is_deleted IS NOT new.is_deleted BEGIN
  UPDATE vh_row_count SET n = n - 1 WHERE state = ifnull(old.is_deleted, -1);
  INSERT OR IGNORE INTO vh_row_count (state, n) VALUES (ifnull(new.is_deleted, -1), 0);
  UPDATE vh_row_count SET n = n + 1 WHERE state = ifnull(new.is_deleted, -1);
END;
CREATE TRIGGER vh_row_count_delete AFTER DELETE ON vh_row BEGIN
  UPDATE vh_row_count SET n = n - 1 WHERE state = ifnull(old.is_deleted, -1);
END;
-- A record's search row has the record's id as its docid; it goes with the record, so
-- that every search row names a record.
CREATE TRIGGER vh_row_keys_gone AFTER DELETE ON vh_row BEGIN
  DELETE FROM vh_row_keys WHERE docid = old.id;
END;

-- A record's search row is found by its guid when the record is stored again. The
-- full-text table can only scan for a column value, and a MATCH would first write out the
-- index terms pending in the transaction, so bulk stores would be quadratic either way;
-- this index on the table's own content lookup keeps each replacement to a few lookups.
CREATE INDEX vh_row_keys_parent_guid ON vh_row_keys_content (c0parent_guid);

CREATE INDEX vh_attach_parent_guid ON vh_attach (parent_guid);
CREATE INDEX vh_attach_guid ON vh_attach (guid);
CREATE INDEX vh_history_parent_guid ON vh_history (parent_guid);
CREATE INDEX vh_history_guid ON vh_history (guid);

-- The layout's level: safes below it are brought up to it when they are opened.
PRAGMA user_version = 2;
