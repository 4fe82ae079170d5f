#include "platform/Gdi.h"

namespace platform {

void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
    const COLORREF previous = ::SetBkColor(dc, colour);
    ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    ::SetBkColor(dc, previous);
}

HFONT CopyFont(HFONT font, LONG weight, bool underline) {
    if (!font) font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    if (!font) font = static_cast<HFONT>(::GetStockObject(ANSI_VAR_FONT));
    LOGFONTA description{};
    if (!font || ::GetObjectA(font, sizeof(description), &description) == 0) return nullptr;
    if (weight > 0) description.lfWeight = weight;
    description.lfUnderline = underline ? TRUE : FALSE;
    return ::CreateFontIndirectA(&description);
}

HFONT MakeFont(const char* face, int height, LONG weight, bool italic, bool underline, bool strikeOut) {
    LOGFONTA description{};
    description.lfHeight = height;
    description.lfWeight = weight;
    description.lfItalic = italic ? TRUE : FALSE;
    description.lfUnderline = underline ? TRUE : FALSE;
    description.lfStrikeOut = strikeOut ? TRUE : FALSE;
    description.lfCharSet = DEFAULT_CHARSET;
    ::lstrcpynA(description.lfFaceName, face ? face : "Arial", LF_FACESIZE);
    return ::CreateFontIndirectA(&description);
}

}  // namespace platform
