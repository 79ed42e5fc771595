#include "wxExt/src/wxExtResources.h"

#include <map>

#include <wx/log.h>
#include <wx/mstream.h>

#include "wxExt/src/wxExtDrawnPictures.h"
#include "wxExt/src/wxExtEmbeddedPng.h"

namespace {

// Pictures drawn in code, with the size each is used at.
struct CDrawnPicture {
    const char* m_pszName;
    wxImage (*m_pfDraw)(int size);
    int m_nSize;
};

const CDrawnPicture s_aDrawn[] = {
    {"01VARNHOLT", g_wxExt_DrawLogo, 32},       // frame icon, about-box logo
    {"VARNHOLT128", g_wxExt_DrawLogo, 128},     // safe-creation wizard
    {"BGMETALL", g_wxExt_DrawMetalTile, 128},   // tiled login background
    {"NoPicture", g_wxExt_DrawNoPicture, 128},  // contact without a photo
    {"VISA", g_wxExt_DrawPaymentCard, 24},
    {"GOOGLE", g_wxExt_DrawGoogleGlyph, 24},
    {"OUTLOOK", g_wxExt_DrawOutlookGlyph, 24},
};

// Resource names are matched without regard to case, as resource names are on Windows.
const CwxExtEmbeddedPng* FindEmbedded(const wxString& name)
{
    for (size_t i = 0; i < g_wxExt_nEmbeddedPng; ++i)
        if (name.CmpNoCase(g_wxExt_aEmbeddedPng[i].m_pszName) == 0)
            return &g_wxExt_aEmbeddedPng[i];
    return nullptr;
}

const CDrawnPicture* FindDrawn(const wxString& name)
{
    for (const CDrawnPicture& drawn : s_aDrawn)
        if (name.CmpNoCase(drawn.m_pszName) == 0)
            return &drawn;
    return nullptr;
}

// A program that has not installed the image handlers still gets its pictures.
void EnsurePngHandler()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
}

wxImage Decode(const CwxExtEmbeddedPng& png)
{
    EnsurePngHandler();
    wxMemoryInputStream in(png.m_pData, png.m_nSize);
    wxImage image;
    if (!image.LoadFile(in, wxBITMAP_TYPE_PNG))
        return wxImage();
    return image;
}

}  // namespace

wxImage g_wxExt_GetImage(const wxString& name)
{
    static std::map<wxString, wxImage> s_cache;

    const CwxExtEmbeddedPng* png = FindEmbedded(name);
    const CDrawnPicture* drawn = png ? nullptr : FindDrawn(name);
    if (!png && !drawn) {
        wxLogDebug("unknown built-in picture \"%s\"", name);
        return wxImage();
    }
    const wxString key = png ? png->m_pszName : drawn->m_pszName;

    // Callers get their own copy: GetData() writes through shared image data, and a
    // caller that paints on its picture must not change everybody else's.
    auto it = s_cache.find(key);
    if (it != s_cache.end())
        return it->second.Copy();

    wxImage image = png ? Decode(*png) : drawn->m_pfDraw(drawn->m_nSize);
    if (!image.IsOk()) {
        wxLogDebug("built-in picture \"%s\" could not be made", key);
        return wxImage();
    }
    // One form for every picture: palette icons with a transparent colour come in with
    // a mask, which bitmaps and image lists would treat differently from alpha.
    if (!image.HasAlpha())
        image.InitAlpha();
    s_cache[key] = image;
    return image.Copy();
}

wxBitmap g_wxExt_GetBitmap(const wxString& name)
{
    const wxImage image = g_wxExt_GetImage(name);
    if (!image.IsOk())
        return wxBitmap();
    return wxBitmap(image);
}

wxIcon g_wxExt_GetIcon(const wxString& name)
{
    wxIcon icon;
    const wxBitmap bitmap = g_wxExt_GetBitmap(name);
    if (bitmap.IsOk())
        icon.CopyFromBitmap(bitmap);
    return icon;
}

bool g_wxExt_GetPng(const wxString& name, std::string& bytes)
{
    bytes.clear();
    // Icon files are handed out as they are; drawn pictures are encoded once.
    if (const CwxExtEmbeddedPng* png = FindEmbedded(name)) {
        bytes.assign(reinterpret_cast<const char*>(png->m_pData), png->m_nSize);
        return true;
    }
    static std::map<wxString, std::string> s_encoded;
    const CDrawnPicture* drawn = FindDrawn(name);
    if (!drawn) {
        wxLogDebug("unknown built-in picture \"%s\"", name);
        return false;
    }
    auto it = s_encoded.find(drawn->m_pszName);
    if (it == s_encoded.end()) {
        const wxImage image = g_wxExt_GetImage(drawn->m_pszName);
        if (!image.IsOk())
            return false;
        EnsurePngHandler();
        wxMemoryOutputStream out;
        if (!image.SaveFile(out, wxBITMAP_TYPE_PNG))
            return false;
        std::string encoded(out.GetLength(), '\0');
        out.CopyTo(&encoded[0], encoded.size());
        it = s_encoded.emplace(drawn->m_pszName, std::move(encoded)).first;
    }
    bytes = it->second;
    return true;
}
