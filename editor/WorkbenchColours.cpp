#include "editor/WorkbenchColours.h"

#include "editor/SynHighlighterBasic.h"

namespace orvale {

void ApplyWorkbenchColours(TSynVBSyn& highlighter) {
    highlighter.IdentifierAttri().Foreground = clYellow;
    highlighter.KeyAttri().Foreground = clWhite;
    highlighter.KeyAttri().Style = fsBold | fsItalic;
    highlighter.NumberAttri().Foreground = clAqua;
    highlighter.StringAttri().Foreground = clPaleCyan;
}

} // namespace orvale
