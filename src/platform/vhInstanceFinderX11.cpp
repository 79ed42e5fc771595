#include "platform/vhInstanceFinderX11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace {
// Another process's window may go away while we read it; such an error is not ours to report.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

class CErrorTrap {
public:
    CErrorTrap() : m_pOld(XSetErrorHandler(&IgnoreXError)) {}
    ~CErrorTrap() { XSetErrorHandler(m_pOld); }

private:
    int (*m_pOld)(Display*, XErrorEvent*);
};

class CDisplay {
public:
    // A connection of our own: the toolkit's may not be an X11 one at all.
    CDisplay() : m_pDisplay(XOpenDisplay(nullptr)) {}
    ~CDisplay()
    {
        if (m_pDisplay)
            XCloseDisplay(m_pDisplay);
    }
    CDisplay(const CDisplay&) = delete;
    CDisplay& operator=(const CDisplay&) = delete;
    Display* Get() const { return m_pDisplay; }

private:
    Display* m_pDisplay;
};

bool WindowList(Display* pDisplay, Window w, Atom nProperty, std::vector<Window>& out)
{
    Atom nType = None;
    int nFormat = 0;
    unsigned long nItems = 0, nAfter = 0;
    unsigned char* pData = nullptr;
    if (XGetWindowProperty(pDisplay, w, nProperty, 0, 1 << 16, False, XA_WINDOW, &nType, &nFormat,
                           &nItems, &nAfter, &pData) != Success)
        return false;
    const bool bOk = pData && nType == XA_WINDOW && nFormat == 32;
    if (bOk) {
        // Format 32 properties arrive as longs whatever the width of the machine's long.
        const auto* p = reinterpret_cast<const unsigned long*>(pData);
        out.assign(p, p + nItems);
    }
    if (pData)
        XFree(pData);
    return bOk;
}

// Without a client list: the children of the root and their children (a manager that
// does not keep the list still puts each window into one frame of its own).
void WindowTree(Display* pDisplay, Window w, int nDepth, std::vector<Window>& out)
{
    Window nRoot = 0, nParent = 0;
    Window* pChildren = nullptr;
    unsigned int nCount = 0;
    if (!XQueryTree(pDisplay, w, &nRoot, &nParent, &pChildren, &nCount))
        return;
    for (unsigned int i = 0; i < nCount; ++i) {
        out.push_back(pChildren[i]);
        if (nDepth > 1)
            WindowTree(pDisplay, pChildren[i], nDepth - 1, out);
    }
    if (pChildren)
        XFree(pChildren);
}

std::string WindowTitle(Display* pDisplay, Window w, Atom nNetName, Atom nUtf8)
{
    std::string sTitle;
    Atom nType = None;
    int nFormat = 0;
    unsigned long nItems = 0, nAfter = 0;
    unsigned char* pData = nullptr;
    if (XGetWindowProperty(pDisplay, w, nNetName, 0, 1 << 14, False, nUtf8, &nType, &nFormat,
                           &nItems, &nAfter, &pData) == Success &&
        pData && nType == nUtf8 && nFormat == 8)
        sTitle.assign(reinterpret_cast<const char*>(pData), nItems);
    if (pData)
        XFree(pData);
    if (!sTitle.empty())
        return sTitle;
    // Older programs name their windows only in the locale's encoding.
    XTextProperty oProp{};
    if (XGetWMName(pDisplay, w, &oProp) && oProp.value) {
        char** ppList = nullptr;
        int nCount = 0;
        if (Xutf8TextPropertyToTextList(pDisplay, &oProp, &ppList, &nCount) >= Success &&
            ppList && nCount > 0)
            sTitle = ppList[0];
        if (ppList)
            XFreeStringList(ppList);
        XFree(oProp.value);
    }
    return sTitle;
}

void Raise(Display* pDisplay, Window nRoot, Window w)
{
    // Ask the window manager first: it alone may give a window the focus.
    XEvent oEvent{};
    oEvent.xclient.type = ClientMessage;
    oEvent.xclient.window = w;
    oEvent.xclient.message_type = XInternAtom(pDisplay, "_NET_ACTIVE_WINDOW", False);
    oEvent.xclient.format = 32;
    oEvent.xclient.data.l[0] = 2;  // a request on the user's behalf
    oEvent.xclient.data.l[1] = CurrentTime;
    XSendEvent(pDisplay, nRoot, False, SubstructureRedirectMask | SubstructureNotifyMask,
               &oEvent);
    XMapRaised(pDisplay, w);
    XSync(pDisplay, False);
}
}  // namespace

bool CvhInstanceFinderX11::FindAndRaise(const std::string& sTitle)
{
    if (sTitle.empty())
        return false;
    // The trap outlives the connection: closing it delivers the errors still on the way.
    CErrorTrap oTrap;
    CDisplay oDisplay;
    Display* pDisplay = oDisplay.Get();
    if (!pDisplay)
        return false;
    const Window nRoot = DefaultRootWindow(pDisplay);
    const Atom nNetName = XInternAtom(pDisplay, "_NET_WM_NAME", False);
    const Atom nUtf8 = XInternAtom(pDisplay, "UTF8_STRING", False);
    std::vector<Window> windows;
    if (!WindowList(pDisplay, nRoot, XInternAtom(pDisplay, "_NET_CLIENT_LIST", False), windows) ||
        windows.empty())
        WindowTree(pDisplay, nRoot, 2, windows);
    for (Window w : windows) {
        if (WindowTitle(pDisplay, w, nNetName, nUtf8) == sTitle) {
            Raise(pDisplay, nRoot, w);
            return true;
        }
    }
    return false;
}
