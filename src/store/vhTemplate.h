#pragma once
// The template safe that every new safe is copied from: the schema, encrypted.
#include <string>

// Creates the database file sPath from the schema's SQL text, encrypted under sKey. The
// file appears complete or not at all; an existing file is replaced. Raises DBIpp::CEx
// or vhExStd on failure.
void g_f_MakeTemplateSafe(const std::string& sSchemaSql, const std::string& sPath,
                          const std::string& sKey);
