/*
 * Reads an item file or a tree-data document and prints it as indented, XML-like text. g_f_CliDump
 * picks the reader by the leading magic bytes; Write then walks the loaded tree recursively,
 * building the whole text in one string before anything reaches the stream.
 */
#include "cli/vhCliDump.h"

#include <fstream>
#include <iterator>

#include "cli/vhCliError.h"
#include "cli/vhCliText.h"
#include "strata/FileMem.h"
#include "strata/TcpDataTreeItem.h"
#include "strata/TcpDataTreeObj.h"

using Strata::CTcpDataTreeItem;

namespace {
// An item without a name is shown as NoName; the name's length comes from GetNameLen, not from a
// terminating zero.
std::string NameOf(const CTcpDataTreeItem& oItem)
{
    const char* sz = oItem.GetName();
    return sz ? g_f_CliEscapeControls(std::string(sz, static_cast<size_t>(oItem.GetNameLen())))
              : std::string("NoName");
}

// Output for an item "a" with attribute x of value 1 and text "hi" is "<a x='1'>hi</a>"; an item
// without a value but with children puts each child on its own indented line and closes with
// "</a>" at its own indent.
void Write(const CTcpDataTreeItem& oItem, int nDepth, std::string& sOut)
{
    const size_t nIndent = static_cast<size_t>(nDepth) * 2;
    const std::string sName = NameOf(oItem);
    sOut.append(nIndent, ' ');
    sOut += '<';
    sOut += sName;
    // The attribute list ends at the first attribute without a name.
    for (const CTcpDataTreeItem* a = oItem.GetFirstAttr(); a && a->GetName(); a = a->GetNext()) {
        sOut += ' ';
        sOut += NameOf(*a);
        sOut += "='";
        // An attribute without data prints as name=''.
        if (a->GetData())
            sOut += g_f_CliEscapeControls(
                std::string(a->GetData(), static_cast<size_t>(a->GetDataLen())));
        sOut += '\'';
    }
    sOut += '>';
    // An item with a value writes its children directly after the text, and its closing tag is not
    // indented.
    const bool bValue = oItem.GetData() != nullptr;
    if (bValue)
        sOut += g_f_CliEscapeControls(oItem.GetText());
    else if (oItem.GetFirstChild())
        sOut += '\n';
    for (const CTcpDataTreeItem* c = oItem.GetFirstChild(); c; c = c->GetNext())
        Write(*c, nDepth + 1, sOut);
    if (!bValue && oItem.GetFirstChild())
        sOut.append(nIndent, ' ');
    sOut += "</";
    sOut += sName;
    sOut += ">\n";
}
}  // namespace

void g_f_CliDump(const std::string& sPath, const std::string& sKey, std::ostream& os)
{
    std::ifstream in(sPath, std::ios::binary);
    if (!in)
        throw CvhCliError("Can't open file '" + sPath + "'");
    const std::string sBytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    if (in.bad())
        throw CvhCliError("Can't read file '" + sPath + "'");
    Strata::CFileMem oMem(sBytes.data(), sBytes.size());

    std::string sOut;
    // A file shorter than either magic compares unequal and falls to the error.
    if (sBytes.compare(0, 18, "tcpitemdatatreeobj") == 0) {
        CTcpDataTreeItem oItem;
        oItem.LoadFile(oMem, 30000);
        Write(oItem, 0, sOut);
    } else if (sBytes.compare(0, 14, "tcpdatatreeobj") == 0) {
        Strata::CTcpDataTreeObj oDoc;
        oDoc.Load(oMem, 30000);
        // A document written uncompressed has nothing to unscramble; a wrong key raises.
        oDoc.SetKeyAndUncompress(sKey);
        Write(oDoc, 0, sOut);
    } else {
        throw CvhCliError("'" + sPath + "' is neither an item file nor a tree-data document");
    }
    // The text is written only after the whole tree is built, so a reader error leaves os
    // untouched.
    os << sOut;
}
