/*
 * Draws the built-in pictures in code, each into a square wxImage with alpha. The vector pictures
 * start from a fully transparent canvas and draw through a wxGraphicsContext whose scale maps
 * design coordinates to pixels. The logo and silhouette use a unit square and the card and glyphs
 * a 24-unit grid, so one design serves any size. Each function draws inside its own block, so the
 * context is destroyed before the image is returned. The metal tile is instead computed pixel by
 * pixel from a fixed pseudo-random sequence.
 */
#include "wxExt/src/wxExtDrawnPictures.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <wx/brush.h>
#include <wx/graphics.h>

namespace {

// A fully transparent canvas; wxImage leaves a new alpha channel uninitialised.
wxImage MakeCanvas(int size)
{
    // The third argument clears the RGB data; with alpha 0 everywhere none of it shows.
    wxImage image(size, size, true);
    image.SetAlpha();
    // The byte count is computed in size_t, so size * size cannot overflow int for large sizes.
    std::memset(image.GetAlpha(), 0, static_cast<size_t>(size) * size);
    return image;
}

// Draws on an image. The picture reaches the image only when the context is
// destroyed, hence the scoped owner in every drawing function.
std::unique_ptr<wxGraphicsContext> MakeContext(wxImage& image, double unit)
{
    // Create can return null, and every caller then returns the blank canvas unchanged.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
    if (gc) {
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        // After scaling, one drawing unit is unit pixels: with unit = size, 0.5 is the centre of
        // the image; with size / 24, 12 is.
        gc->Scale(unit, unit);
    }
    return gc;
}

wxGraphicsPen MakePen(wxGraphicsContext& gc, const wxColour& colour, double width)
{
    // Miter joins and butt caps keep corners pointed and line ends flush with the path's end
    // points.
    return gc.CreatePen(wxGraphicsPenInfo(colour).Width(width).Join(wxJOIN_MITER).Cap(wxCAP_BUTT));
}

}  // namespace

wxImage g_wxExt_DrawLogo(int size)
{
    wxImage image = MakeCanvas(size);
    {
        // Designed on a unit square; lines never get thinner than one pixel.
        auto gc = MakeContext(image, size);
        // Returning here still hands back a valid, fully transparent image of the requested size.
        if (!gc)
            return image;
        const double px = 1.0 / size;
        // line is in unit-square coordinates: for size 32, size / 48 is below 1, so the stroke is
        // one pixel (1/32); for size 128 it is about 2.67 pixels.
        const double line = std::max(1.0, size / 48.0) * px;

        // The shield, shrunk by k towards the centre of its face for the inner rim.
        auto shield = [&](double k) {
            // Each point is scaled by k about (0.5, 0.52); with k = 0.84, the corner (0.10, 0.15)
            // moves to (0.164, 0.2092).
            const double cx = 0.5, cy = 0.52;
            auto X = [&](double x) { return cx + k * (x - cx); };
            auto Y = [&](double y) { return cy + k * (y - cy); };
            wxGraphicsPath p = gc->CreatePath();
            // The outline runs from the upper left corner through two curves meeting at the top
            // point (0.50, 0.04), down the right side, through two curves to the bottom tip (0.50,
            // 0.97) and back up the left.
            p.MoveToPoint(X(0.10), Y(0.15));
            p.AddCurveToPoint(X(0.30), Y(0.15), X(0.42), Y(0.10), X(0.50), Y(0.04));
            p.AddCurveToPoint(X(0.58), Y(0.10), X(0.70), Y(0.15), X(0.90), Y(0.15));
            p.AddLineToPoint(X(0.90), Y(0.50));
            p.AddCurveToPoint(X(0.90), Y(0.74), X(0.72), Y(0.88), X(0.50), Y(0.97));
            p.AddCurveToPoint(X(0.28), Y(0.88), X(0.10), Y(0.74), X(0.10), Y(0.50));
            p.CloseSubpath();
            return p;
        };

        wxGraphicsGradientStops stops(wxColour(0xe8, 0x60, 0x2c), wxColour(0x8f, 0x24, 0x00));
        stops.Add(wxColour(0xcc, 0x33, 0x00), 0.45f);
        // The gradient spans the shield's top and bottom, y 0.04 to 0.97, so all three stops fall
        // on the shape; the extra stop at 0.45 sits a little above the middle.
        gc->SetBrush(gc->CreateLinearGradientBrush(0, 0.04, 0, 0.97, stops));
        gc->SetPen(MakePen(*gc, wxColour(0x6e, 0x1c, 0x00), line));
        gc->DrawPath(shield(1.0));

        // The left half catches the light: a faceted, slightly raised face.
        wxGraphicsPath facet = gc->CreatePath();
        // facet retraces the left half of the full-size outline and closes along the centre line x
        // = 0.50.
        facet.MoveToPoint(0.50, 0.04);
        facet.AddCurveToPoint(0.42, 0.10, 0.30, 0.15, 0.10, 0.15);
        facet.AddLineToPoint(0.10, 0.50);
        facet.AddCurveToPoint(0.10, 0.74, 0.28, 0.88, 0.50, 0.97);
        facet.CloseSubpath();
        gc->SetPen(wxNullGraphicsPen);
        // Translucent white (alpha 34) over the gradient only lightens the left half; no pen is
        // set, so no edge is drawn.
        gc->SetBrush(gc->CreateBrush(wxBrush(wxColour(255, 255, 255, 34))));
        gc->FillPath(facet);

        gc->SetBrush(wxNullGraphicsBrush);
        gc->SetPen(MakePen(*gc, wxColour(255, 230, 210, 120), line));
        // The inner rim is the same outline shrunk to 84 percent and stroked in a translucent
        // light colour at the outer line's width.
        gc->StrokePath(shield(0.84));

        // The "V", with a soft shadow below it.
        auto vee = [&](double dx, double dy) {
            wxGraphicsPath p = gc->CreatePath();
            // The V is one seven-point polygon: top bars from 0.27 to 0.405 and from 0.595 to
            // 0.73, the inner point at (0.50, 0.54) and a flat bottom from 0.44 to 0.56 at y 0.74,
            // all shifted by (dx, dy).
            p.MoveToPoint(0.27 + dx, 0.28 + dy);
            p.AddLineToPoint(0.405 + dx, 0.28 + dy);
            p.AddLineToPoint(0.50 + dx, 0.54 + dy);
            p.AddLineToPoint(0.595 + dx, 0.28 + dy);
            p.AddLineToPoint(0.73 + dx, 0.28 + dy);
            p.AddLineToPoint(0.56 + dx, 0.74 + dy);
            p.AddLineToPoint(0.44 + dx, 0.74 + dy);
            p.CloseSubpath();
            return p;
        };
        gc->SetPen(wxNullGraphicsPen);
        gc->SetBrush(gc->CreateBrush(wxBrush(wxColour(0x50, 0x10, 0x00, 110))));
        // The shadow is drawn first, moved 0.012 right and 0.022 down, so the white V drawn over
        // it leaves only a lower-right edge visible.
        gc->FillPath(vee(0.012, 0.022));
        // This gradient spans the V's own top and bottom, y 0.28 to 0.74.
        gc->SetBrush(gc->CreateLinearGradientBrush(0, 0.28, 0, 0.74, wxColour(0xff, 0xff, 0xff),
                                                   wxColour(0xf6, 0xe4, 0xd8)));
        gc->FillPath(vee(0, 0));
    }
    return image;
}

wxImage g_wxExt_DrawMetalTile(int size)
{
    // Brushed metal: noise smeared along x into streaks, each row on its own. Wrapping
    // the blur at the edges and never relating rows makes the tile seamless both ways.
    wxImage image(size, size, false);
    // Alpha is 255 everywhere, so the tile is fully opaque, unlike the vector canvases.
    image.SetAlpha();
    std::memset(image.GetAlpha(), 255, static_cast<size_t>(size) * size);

    uint32_t seed = 0x2545f491u;  // fixed: the tile looks the same on every start
    auto next = [&seed]() {
        // A linear congruential step: the unsigned multiply and add wrap modulo 2^32. The top 24
        // bits over 2^24 give [0, 1), which is then mapped to [-1, 1).
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
    };

    // The box radius is a tenth of the tile and at least 2: a 128 tile uses 10, averaging 21
    // neighbours.
    const int radius = std::max(2, size / 10);
    std::vector<double> row(size), blurred(size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            row[x] = next();
        // Two box-blur passes give a smoother, triangle-shaped weighting; the swap leaves the
        // latest result in row each time.
        for (int pass = 0; pass < 2; ++pass) {
            for (int x = 0; x < size; ++x) {
                double sum = 0;
                for (int d = -radius; d <= radius; ++d)
                    sum += row[((x + d) % size + size) % size];
                blurred[x] = sum / (2 * radius + 1);
            }
            row.swap(blurred);
        }
        // rowTone moves the whole row slightly lighter or darker, so rows read as separate
        // streaks.
        const double rowTone = next();
        for (int x = 0; x < size; ++x) {
            // The blur flattens the noise; scale the streaks back up to a visible grain.
            const double v = 196.0 + 40.0 * row[x] + 5.0 * rowTone + 2.5 * next();
            // The upper bound 251 leaves room for the +2 and +4 added to green and blue, so
            // neither goes past 255.
            const int g = std::clamp(static_cast<int>(v + 0.5), 0, 251);
            image.SetRGB(x, y, static_cast<unsigned char>(g), static_cast<unsigned char>(g + 2),
                         static_cast<unsigned char>(g + 4));
        }
    }
    return image;
}

wxImage g_wxExt_DrawNoPicture(int size)
{
    wxImage image = MakeCanvas(size);
    {
        auto gc = MakeContext(image, size);
        if (!gc)
            return image;
        // px is one pixel in unit coordinates, so the border below is exactly one pixel wide.
        const double px = 1.0 / size;

        gc->SetPen(MakePen(*gc, wxColour(0xa8, 0xb2, 0xbe), px));
        gc->SetBrush(gc->CreateLinearGradientBrush(0, 0, 0, 1, wxColour(0xe8, 0xec, 0xf1),
                                                   wxColour(0xc4, 0xcd, 0xd7)));
        // The rectangle is inset by half a pixel and shortened by a pixel, so its one-pixel border
        // lies wholly inside the image instead of half outside it.
        gc->DrawRectangle(0.5 * px, 0.5 * px, 1 - px, 1 - px);

        gc->SetPen(wxNullGraphicsPen);
        gc->SetBrush(gc->CreateLinearGradientBrush(0, 0.22, 0, 1, wxColour(0x9c, 0xa8, 0xb6),
                                                   wxColour(0x74, 0x82, 0x93)));
        wxGraphicsPath person = gc->CreatePath();
        person.AddCircle(0.5, 0.40, 0.17);
        // The shoulders' lower ends stop at 1 - px, on the border line, and the head circle is
        // part of the same filled path.
        person.MoveToPoint(0.14, 1.0 - px);
        person.AddCurveToPoint(0.14, 0.78, 0.30, 0.64, 0.50, 0.64);
        person.AddCurveToPoint(0.70, 0.64, 0.86, 0.78, 0.86, 1.0 - px);
        person.CloseSubpath();
        gc->FillPath(person);
    }
    return image;
}

wxImage g_wxExt_DrawPaymentCard(int size)
{
    wxImage image = MakeCanvas(size);
    {
        // Designed on a 24-pixel grid, half-pixel offsets keep one-pixel lines sharp.
        auto gc = MakeContext(image, size / 24.0);
        if (!gc)
            return image;

        gc->SetPen(MakePen(*gc, wxColour(0x17, 0x3a, 0x6b), 1));
        gc->SetBrush(gc->CreateLinearGradientBrush(0, 5.5, 0, 19.5, wxColour(0x6a, 0x98, 0xd2),
                                                   wxColour(0x20, 0x4a, 0x87)));
        // The card spans x 1.5 to 22.5 and y 5.5 to 19.5, matching the ends of its gradient.
        gc->DrawRoundedRectangle(1.5, 5.5, 21, 14, 2);

        // A glossy band across the upper half.
        gc->SetPen(wxNullGraphicsPen);
        gc->SetBrush(gc->CreateBrush(wxBrush(wxColour(255, 255, 255, 40))));
        wxGraphicsPath gloss = gc->CreatePath();
        // The gloss runs from 3 to 21 along its top; its lower edge curves from (21, 9) down to
        // (2.5, 12).
        gloss.MoveToPoint(3, 6.5);
        gloss.AddLineToPoint(21, 6.5);
        gloss.AddLineToPoint(21, 9);
        gloss.AddCurveToPoint(14, 11, 9, 12, 2.5, 12);
        gloss.AddLineToPoint(2.5, 7.5);
        gloss.CloseSubpath();
        gc->FillPath(gloss);

        // The chip.
        gc->SetPen(MakePen(*gc, wxColour(0x8f, 0x70, 0x00), 0.8));
        gc->SetBrush(gc->CreateLinearGradientBrush(0, 9.5, 0, 13.5, wxColour(0xfc, 0xe9, 0x4f),
                                                   wxColour(0xc4, 0xa0, 0x00)));
        // The chip is 5 by 4 units; the two strokes after it split it along its mid-lines, y 11.5
        // and x 7.
        gc->DrawRoundedRectangle(4.5, 9.5, 5, 4, 0.8);
        gc->StrokeLine(4.5, 11.5, 9.5, 11.5);
        gc->StrokeLine(7, 9.5, 7, 13.5);

        // The card number, in four groups.
        gc->SetPen(MakePen(*gc, wxColour(255, 255, 255, 220), 1.2));
        // Each group is 2.8 units long and groups start 4.5 apart, leaving 1.7-unit gaps; the last
        // one ends at 20.3.
        for (double x : {4.0, 8.5, 13.0, 17.5})
            gc->StrokeLine(x, 16.5, x + 2.8, 16.5);
    }
    return image;
}

wxImage g_wxExt_DrawGoogleGlyph(int size)
{
    wxImage image = MakeCanvas(size);
    {
        auto gc = MakeContext(image, size / 24.0);
        if (!gc)
            return image;

        gc->SetPen(MakePen(*gc, wxColour(0x1b, 0x3d, 0x6e), 1));
        gc->SetBrush(gc->CreateLinearGradientBrush(0, 1.5, 0, 22.5, wxColour(0x72, 0x9f, 0xcf),
                                                   wxColour(0x20, 0x4a, 0x87)));
        // The disc fills the grid from 1.5 to 22.5, its one-unit border centred on the half-unit
        // line.
        gc->DrawEllipse(1.5, 1.5, 21, 21);

        // "G": an arc open at the upper right, closed by its bar.
        gc->SetBrush(wxNullGraphicsBrush);
        gc->SetPen(MakePen(*gc, *wxWHITE, 2.6));
        wxGraphicsPath g = gc->CreatePath();
        const double pi = 3.14159265358979323846;
        // The arc is centred at (12, 12) with radius 5.4 between the angles -π/4 and 0. The bar
        // then runs from the arc's end at (17.4, 12) in to x 12.2.
        g.AddArc(12, 12, 5.4, -pi / 4, 0, false);
        g.AddLineToPoint(12.2, 12);
        gc->StrokePath(g);
    }
    return image;
}

wxImage g_wxExt_DrawOutlookGlyph(int size)
{
    wxImage image = MakeCanvas(size);
    {
        auto gc = MakeContext(image, size / 24.0);
        if (!gc)
            return image;

        // The envelope.
        gc->SetPen(MakePen(*gc, wxColour(0x88, 0x8a, 0x85), 1));
        gc->SetBrush(gc->CreateLinearGradientBrush(0, 4.5, 0, 17.5, wxColour(0xff, 0xff, 0xff),
                                                   wxColour(0xd3, 0xd7, 0xcf)));
        gc->DrawRectangle(1.5, 4.5, 19, 13);
        gc->SetPen(MakePen(*gc, wxColour(0xba, 0xbd, 0xb6), 1));
        // The two lower diagonals run from the bottom corners inward in a lighter grey.
        gc->StrokeLine(1.5, 17.5, 8.5, 10.5);
        gc->StrokeLine(20.5, 17.5, 13.5, 10.5);
        gc->SetPen(MakePen(*gc, wxColour(0x88, 0x8a, 0x85), 1));
        // The flap is stroked as an open V from both top corners down to (11, 12); 11 is the
        // envelope's middle, 1.5 + 19 / 2.
        wxGraphicsPath flap = gc->CreatePath();
        flap.MoveToPoint(1.5, 4.5);
        flap.AddLineToPoint(11, 12);
        flap.AddLineToPoint(20.5, 4.5);
        gc->StrokePath(flap);

        // The "O" badge.
        gc->SetPen(MakePen(*gc, wxColour(0x1b, 0x3d, 0x6e), 1));
        gc->SetBrush(gc->CreateLinearGradientBrush(0, 11, 0, 23, wxColour(0x4e, 0x80, 0xc0),
                                                   wxColour(0x20, 0x4a, 0x87)));
        // The badge spans 11 to 23 and overlaps the envelope's lower right corner; the white ring
        // inside spans 13.7 to 20.3, on the same centre (17, 17).
        gc->DrawEllipse(11, 11, 12, 12);
        gc->SetBrush(wxNullGraphicsBrush);
        gc->SetPen(MakePen(*gc, *wxWHITE, 2));
        gc->DrawEllipse(13.7, 13.7, 6.6, 6.6);
    }
    return image;
}
