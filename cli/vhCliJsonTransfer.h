#pragma once
// Records in and out of a safe as JSON lines, one record a line:
//   {"type": "Contact", "header": "...", "fields": {"FirstName": "..."}, "categories": ["key"]}
// import-json stores each line as add would; export-json writes every live record so.
#include <string>

class CvhCliArgs;
class CvhCliInput;

// Runs import-json or export-json when the parsed command is one of them and returns true;
// false for every other command. Raises CvhCliError when the command fails.
//
// import-json SAFE FILE: every line is read and checked first (the type, the fields its
// editor has and the values their boxes take, the required box, the categories the safe
// has; a Contact's header, when given, must be the one its names make); an error names
// its line and nothing is stored. Then the records are stored in transactions of 10,000
// and {"imported": N} is printed. Blank lines are passed over.
//
// export-json SAFE: one line per live record, in the order they were stored: its type,
// header, the editor's fields that are not empty, and its category keys. Importing the
// lines into a safe with the same categories gives the same records (with new guids).
bool g_f_CliJsonTransfer(const CvhCliArgs& oArgs, CvhCliInput& oInput);
