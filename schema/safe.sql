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

-- The record list joins every search match to its record by guid and then counts,
-- filters by is_deleted and sorts by one of the listed columns. With all of them in
-- the index (id comes with it as the row id) that work never touches the table's
-- pages, which hold the records' data. The same index serves every lookup by guid.
CREATE INDEX vh_row_guid ON vh_row (guid, is_deleted, row_header, row_type_name,
                                    row_created, last_update);

-- A record's search row is found by its guid when the record is stored again. The
-- full-text table can only scan for a column value, and a MATCH would first write out the
-- index terms pending in the transaction, so bulk stores would be quadratic either way;
-- this index on the table's own content lookup keeps each replacement to a few lookups.
CREATE INDEX vh_row_keys_parent_guid ON vh_row_keys_content (c0parent_guid);

CREATE INDEX vh_attach_parent_guid ON vh_attach (parent_guid);
CREATE INDEX vh_attach_guid ON vh_attach (guid);
CREATE INDEX vh_history_parent_guid ON vh_history (parent_guid);
CREATE INDEX vh_history_guid ON vh_history (guid);
