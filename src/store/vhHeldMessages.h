#pragma once
// Holding back what the store would tell the user.
//
// Some store functions tell the user about a failure through the notifier and return
// false. A caller that reports errors its own way (a verb that raises, the command line's
// one error line) holds the messages while it calls them and passes their text on:
//
//     CvhHeldMessages oHeld;
//     if (!StoreRecord(oRecord, true))
//         throw vhExStd(oHeld.Text("the record was not stored"));
//
// Holders nest: an inner one starts empty, and the outer one's messages are back when it
// goes. Used on one thread, like the notifier itself.
#include <string>
#include <vector>

#include "store/vhNotify.h"

class CvhHeldMessages {
public:
    // Points the notifier at this holder until it goes.
    CvhHeldMessages();
    ~CvhHeldMessages();
    CvhHeldMessages(const CvhHeldMessages&) = delete;
    CvhHeldMessages& operator=(const CvhHeldMessages&) = delete;

    // True when nothing was said since the holder was made.
    bool Empty() const;
    // The messages held so far, in order and joined by "; "; sFallback when there are none,
    // so that a failure that said nothing still carries a text.
    std::string Text(const std::string& sFallback = std::string()) const;

private:
    std::vector<std::string> m_vOuter;  // the enclosing holder's messages, kept aside
    CvhNotifyGuard m_oGuard;
};
