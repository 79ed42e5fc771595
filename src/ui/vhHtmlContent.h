#pragma once
// The content page of a record tab: the record rendered as HTML, with its categories as
// links, a contact's picture and phone, mail and web links, copy links for the values of
// cards and access records (secrets hidden), the note's addresses as links, and the words
// of the current search marked.
//
// The page is built by the static functions from the record tree alone, so that what the
// user sees can be checked without a window.
#include <string>

#include "ui/qpHtml.h"

namespace Strata {
class CTcpDataTreeItem;
}

class CvhHtmlContent : public CqpHtml {
public:
    explicit CvhHtmlContent(wxWindow* pParent, const wxString& sName = "HtmlContent");

    // Renders the record (a record tree: root with "Row" and maybe "SearchKey"). The tree
    // is kept by pointer and must outlive the page or be replaced; null shows nothing.
    void ShowRecord(const Strata::CTcpDataTreeItem* pRecord);
    const Strata::CTcpDataTreeItem* GetRecord() const { return m_pRecord; }

    // The source with the picture inline as Base64 (or without the picture).
    wxString GetHtmlForSave() const override;
    // The record's header.
    wxString GetPageTitle() const override;
    // "copy:<text>" puts the text on the clipboard; "category-guid:<key>" asks the
    // category tree to select the key. Everything else is the desktop's.
    bool HandleLink(const wxString& sLink) override;

    // --- the page, as text -------------------------------------------------------

    // The whole page of a record tree as it is shown; sBackground is "#rrggbb".
    static std::string MakePage(const Strata::CTcpDataTreeItem& oRecord,
                                const std::string& sBackground);
    // The type parts from a record's field tree. The contact part stores its picture in
    // the in-memory file system ("photo.jpeg", or the built-in "photo.bmp").
    static std::string MakeContactPart(const Strata::CTcpDataTreeItem& oFields);
    static std::string MakeCardPart(const Strata::CTcpDataTreeItem& oFields);
    static std::string MakeUrlPart(const Strata::CTcpDataTreeItem& oFields);
    // Web and mail addresses of an escaped note made links.
    static std::string LinkNote(const std::string& sEscapedNote);
    // Marks the words that start with the search text (compared in lower case) outside
    // tags, and turns line feeds into line breaks keeping the blanks that start a line.
    static std::string MarkSearchWords(const std::string& sPage, const std::string& sSearchKey);
    // The page source for saving: the first picture tag replaced everywhere by the
    // record's photo inline, or removed when the record has no photo.
    static std::string HtmlForSave(const std::string& sSource,
                                   const Strata::CTcpDataTreeItem& oRecord);
    // HTML escaping of a value from a record.
    static std::string Escape(const std::string& sText);
    // The platform's long form of a "%Y-%m-%d" date; other texts escaped as they are.
    static std::string LongDate(const std::string& sDate);

private:
    const Strata::CTcpDataTreeItem* m_pRecord = nullptr;
};
