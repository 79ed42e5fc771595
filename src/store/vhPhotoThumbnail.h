#pragma once
// A contact's photo: a JPEG no larger than 160 x 160 pixels.
#include <string>

namespace Strata {
class CTcpDataTreeItem;
}

// Loads the picture file (any format the image handlers know), scales it with the plain
// nearest-neighbour filter to 160 pixels high (taller than wide, or square) or 152 pixels
// wide (wider than tall), encodes it as JPEG into pPhoto's binary value and sets pPhoto's
// attribute google-etag to the empty text, so the Google sync sends the new picture. A
// file that cannot be decoded raises vhExStd with the image library's message and leaves
// pPhoto unchanged.
void MakePhotoThumbnail(const std::string& sFile, Strata::CTcpDataTreeItem* pPhoto);
// The size the picture gets: both sides at least one pixel.
void PhotoThumbnailSize(int nWidth, int nHeight, int* pnWidth, int* pnHeight);
