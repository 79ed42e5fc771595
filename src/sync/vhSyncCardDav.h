#pragma once
// A whole CardDAV contacts run: find the address book, list its cards, read those that
// changed since the last run, then the two-way contact sync of the engine with single card
// writes and deletes as its send step.
//
// A contact is linked to its card by the fields "carddav-href" (the card's path),
// "carddav-etag" (the card's version when we last saw or wrote it) and "carddav-synced" (the
// record's last_update at that moment); the card's UID is the record's guid.
#include <map>
#include <set>
#include <string>

#include "strata/TcpDataTreeItem.h"
#include "sync/vhCardDav.h"
#include "sync/vhSyncContacts.h"

// The configuration key of the CardDAV accounts the dialog offers again
// ("ac_carddav_account"): entries with "name" (the user), "url" and "passwd", kept by
// g_f_RememberSavedAccount after a run has found the address book.
const char* g_f_CardDav_AccountsKey();

class CvhSyncCardDav : public IvhContactTransport {
public:
    CvhSyncCardDav(const std::string& sUrl, const std::string& sUser, const std::string& sPassword);

    // The run, reporting to the sync log. A card whose version is the one the safe linked
    // stands for the stored contact as of its last exchange; a changed or new card comes in
    // with its REV as time (now when it has none, or when a linked card changed without a
    // REV later than the last exchange: some clients keep the REV they found); a linked card
    // gone from the server comes in as deleted now, unless the contact changed here since
    // the last exchange (then it goes up again); the engine's decision rule then settles
    // each contact. New contacts
    // are filed under g_szCategoryCardDavKey. Returns false on a cancel or when writing into
    // the safe failed; transport failures raise (see CvhCardDav). Once the address book is
    // found, the account (server address, user, password) is kept in the safe's list.
    bool Run(const CvhContactSyncOptions& oOptions);

    // The address book the last run found.
    const std::string& BookUrl() const { return m_oDav.BookUrl(); }

    std::string Name() const override { return "CardDAV"; }
    std::string OwnCategory() const override;
    // PUT with If-None-Match: * for a contact without card, If-Match for a changed one,
    // DELETE (If-Match) for one deleted here; a card changed on the server meanwhile (412)
    // is logged and left for the next run. Each written contact is stored with its link.
    bool Send(const Strata::CTcpDataTreeItem& oLocalRows,
              const Strata::CTcpDataTreeItem& oDiff) override;

private:
    struct SLink {
        std::string sGuid, sEtag, sSynced, sSha1, sIsDeleted, sLastUpdate;
    };
    void LoadLinks();
    // The unchanged linked card as the contact of its last exchange; false when the card is
    // new or changed.
    bool AddUnchanged(const SvhCardRef& oCard);
    // A new or changed card read from sText (sEtag: its ETag, the listed one when empty).
    void AddCard(const SvhCardRef& oCard, const std::string& sText, const std::string& sEtag);
    // The guid of the contact a card with this href and UID stands for.
    std::string GuidFor(const std::string& sHref, const std::string& sUid);
    void StoreLink(const std::string& sGuid, const std::string& sHref, const std::string& sEtag);

    CvhCardDav m_oDav;
    std::string m_sUrl, m_sUser, m_sPassword;
    Strata::CTcpDataTreeItem m_oRows;
    std::map<std::string, SLink> m_mByHref;         // the safe's linked contacts
    std::map<std::string, SvhCardRef> m_mOnServer;  // guid to the card on the server now
    std::set<std::string> m_oLinkedGuids;           // the guids of m_mByHref
};
