#pragma once
// The dump command's reading and writing: an item file or a tree-data document (an info
// file, a row file, a category-tree file) shown as indented XML-like text.
#include <ostream>
#include <string>

// Reads the file at sPath whole into memory (a file of millions of items is read in a few
// large reads, not one per field), tells the two containers apart by their magic, and
// writes the tree to os: one element per item, its attributes as name='value', its text
// between the tags, children indented by two blanks. Every name, attribute value and
// text passes through g_f_CliEscapeControls, so no byte of the file can act on the
// terminal. A document is unscrambled with sKey (one written uncompressed needs none).
//
// Raises CvhCliError for a file that cannot be read or is neither container, and the
// readers' errors for a damaged file or a wrong key.
void g_f_CliDump(const std::string& sPath, const std::string& sKey, std::ostream& os);
