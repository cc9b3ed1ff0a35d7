#pragma once

#include "editor/ScannerAttributes.h"

namespace orvale {

class BasicScanner;

// Colours of the workbench: the editor's own and those of its highlighter.
inline constexpr TRgb clBlack{0, 0, 0};
inline constexpr TRgb clLime{0, 255, 0};
inline constexpr TRgb clYellow{255, 255, 0};
inline constexpr TRgb clWhite{255, 255, 255};
inline constexpr TRgb clAqua{0, 255, 255};
// 16777088 as the window toolkit writes colours (0xBBGGRR): a pale cyan.
inline constexpr TRgb clPaleCyan{128, 255, 255};

// The source editor's own colours: attributes without a colour show these.
inline constexpr TRgb kEditorText = clLime;
inline constexpr TRgb kEditorBackground = clBlack;

// Sets what the main window sets on its highlighter: yellow identifiers
// (and unknown characters), white bold italic keywords, aqua numbers and
// pale cyan strings. Comments, blanks and symbols keep the editor's colours.
void ApplyWorkbenchColours(BasicScanner& highlighter);

} // namespace orvale
