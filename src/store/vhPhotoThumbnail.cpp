#include "store/vhPhotoThumbnail.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <string>

#include "store/vhExStd.h"
#include "strata/TcpDataTreeItem.h"

namespace {
// Collects what the image library logs while a picture is loaded, to hand it to the user
// as the reason of the failure.
class CollectingLog : public wxLog {
public:
    std::string m_sText;

protected:
    void DoLogTextAtLevel(wxLogLevel nLevel, const wxString& sMsg) override
    {
        if (nLevel > wxLOG_Warning)
            return;
        if (!m_sText.empty())
            m_sText += '\n';
        m_sText += sMsg.ToStdString(wxConvUTF8);
    }
};

class LogRedirect {
public:
    explicit LogRedirect(wxLog* pLog) : m_pOld(wxLog::SetActiveTarget(pLog)) {}
    ~LogRedirect() { wxLog::SetActiveTarget(m_pOld); }

private:
    wxLog* m_pOld;
};

void EnsureHandlers()
{
    // AddHandler keeps one handler per format, so this is cheap after the first call.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF))
        wxImage::AddHandler(new wxGIFHandler);
    // BMP is built in.
}
}  // namespace

void PhotoThumbnailSize(int nWidth, int nHeight, int* pnWidth, int* pnHeight)
{
    const float r = static_cast<float>(nHeight) / static_cast<float>(nWidth);
    int w, h;
    if (r >= 1) {
        w = static_cast<int>(160 / r);
        h = 160;
    } else {
        w = 152;
        h = static_cast<int>(r * 152);
    }
    // A picture far thinner than it is long would otherwise lose a side altogether.
    *pnWidth = w < 1 ? 1 : w;
    *pnHeight = h < 1 ? 1 : h;
}

void MakePhotoThumbnail(const std::string& sFile, Strata::CTcpDataTreeItem* pPhoto)
{
    EnsureHandlers();
    wxImage oImage;
    {
        CollectingLog oLog;
        LogRedirect oRedirect(&oLog);
        if (!oImage.LoadFile(wxString::FromUTF8(sFile), wxBITMAP_TYPE_ANY) || !oImage.IsOk()) {
            throw vhExStd(oLog.m_sText.empty() ? "Can't load image '" + sFile + "'" : oLog.m_sText);
        }
    }
    int w = 0, h = 0;
    PhotoThumbnailSize(oImage.GetWidth(), oImage.GetHeight(), &w, &h);
    const wxImage oScaled = oImage.Scale(w, h, wxIMAGE_QUALITY_NEAREST);

    wxMemoryOutputStream oOut;
    {
        CollectingLog oLog;
        LogRedirect oRedirect(&oLog);
        if (!oScaled.SaveFile(oOut, wxBITMAP_TYPE_JPEG))
            throw vhExStd(oLog.m_sText.empty() ? "Can't encode image" : oLog.m_sText);
    }
    const size_t nLen = oOut.GetSize();
    std::string sBytes(nLen, '\0');
    oOut.CopyTo(&sBytes[0], nLen);
    pPhoto->SetBinary(static_cast<int>(nLen), sBytes.data());
    pPhoto->SetAttr("google-etag", "");
}
