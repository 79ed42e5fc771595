#pragma once
// Side-by-side comparison of two texts as rows of an HTML table: the old line on the left, a
// one-character marker in the middle, the new line on the right, with removed, added and
// changed characters coloured. Unchanged lines are not shown. The history keeps these rows
// with each change of a record.
#include <ostream>
#include <string>

#include "store/vhLineMatch.h"

// Appends the rows for the differences between the two texts to the stream. A text that
// cannot be split into lines (a zero byte or an over-long line) is compared as an empty one.
void g_f_DiffHtml(const std::string& sOld, const std::string& sNew, std::ostream& out);
// The same rows as one text.
std::string g_f_DiffHtml(const std::string& sOld, const std::string& sNew);
