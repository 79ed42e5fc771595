/*
 * Builds the payment-card page of a record editor on top of CvhDlgPanelContent. Build lays out one
 * page of caption/control rows. Validate insists on a header and then remembers the chosen card
 * type, and Save writes the header and each field back as text. The card number and validity go
 * into masked fields, and the PUK and PIN into CvhSecretBox; their masks come from the Ccard row
 * type's field table.
 */
#include "ui/vhDlgPanelCcard.h"

#include "store/vhGlobals.h"
#include "store/vhRecordTypes.h"
#include "ui/vhSecretBox.h"
#include "wxExt/src/wxExtMaskedField.h"
#include "zel-lib/src/zelComboAuto.h"

namespace {
// The mask of a card field, from the type's field table.
const char* MaskOf(const char* szField)
{
    // An unknown Ccard type, or no field of that name that has a mask, gives an empty string
    // rather than null.
    const SvhRowType* t = FindRowType("Ccard");
    for (size_t i = 0; t && i < t->nFields; ++i)
        if (std::string(t->pFields[i].szName) == szField && t->pFields[i].szMask)
            return t->pFields[i].szMask;
    return "";
}
}  // namespace

CvhDlgPanelCcard::CvhDlgPanelCcard(wxWindow* pParent, Strata::CTcpDataTreeItem& oRecord)
    : CvhDlgPanelContent(pParent, oRecord, "Ccard")
{
}

CwxExtMaskedField* CvhDlgPanelCcard::AddMasked(wxPanel* pPage, wxFlexGridSizer* pGrid,
                                               const char* szField, const char* szMask)
{
    auto* pBox = new CwxExtMaskedField(pPage, wxID_ANY, szMask, szField);
    pBox->ChangeValue(wxString::FromUTF8(Field(szField)));
    AddRow(pPage, pGrid, Caption(szField), pBox);
    return pBox;
}

CvhSecretBox* CvhDlgPanelCcard::AddSecret(wxPanel* pPage, wxFlexGridSizer* pGrid,
                                          const char* szField, const char* szMask)
{
    auto* pBox = new CvhSecretBox(pPage, szField, szMask);
    pBox->SetValue(wxString::FromUTF8(Field(szField)));
    AddRow(pPage, pGrid, Caption(szField), pBox);
    return pBox;
}

void CvhDlgPanelCcard::Build()
{
    wxPanel* pPage = AddPage("lbl-Ccard");
    // One caption/control pair per row, giving two columns in which the control column grows.
    wxFlexGridSizer* pGrid = AddGrid(pPage, 1);
    m_pHeader = AddHeaderBox(pPage, pGrid);
    m_pCardType = AddCombo(pPage, pGrid, "ac_ccard_type", "CardType", Caption("CardType"), false,
                           {{"Visa", ""}, {"Master Card", ""}});
    m_pCardNum = AddMasked(pPage, pGrid, "CardNum", MaskOf("CardNum"));
    m_pPuk = AddSecret(pPage, pGrid, "Puk", MaskOf("Puk"));
    m_pOwnerName = AddBox(pPage, pGrid, "OwnerName", Caption("OwnerName"));
    m_pValid = AddMasked(pPage, pGrid, "Valid", MaskOf("Valid"));
    m_pPinCod = AddSecret(pPage, pGrid, "PinCod", MaskOf("PinCod"));
    AddNoteBox(pPage);
    AddAttachPage();
}

bool CvhDlgPanelCcard::Validate()
{
    if (!Require(m_pHeader, m_pHeader->GetValue(), g_f_Text("lbl-header")))
        return false;
    // The card type is remembered for the combo's list only after the header check has passed.
    Remember({m_pCardType});
    return true;
}

void CvhDlgPanelCcard::Save(SvhRecordChanges& oChanges)
{
    // The header is always marked as changed and written, whatever its value.
    oChanges.bHeader = true;
    oChanges.sHeader = m_pHeader->GetValue().ToStdString(wxConvUTF8);
    Put(oChanges, "CardType", m_pCardType->GetValue());
    Put(oChanges, "CardNum", m_pCardNum->GetValue());
    Put(oChanges, "Puk", m_pPuk->GetValue());
    Put(oChanges, "OwnerName", m_pOwnerName->GetValue());
    Put(oChanges, "Valid", m_pValid->GetValue());
    Put(oChanges, "PinCod", m_pPinCod->GetValue());
}
