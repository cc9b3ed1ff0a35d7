/*
 * Writes the workbench's colours and keyword style into a BASIC highlighter's token attributes;
 * attributes it does not touch keep their values.
 */
#include "editor/WorkbenchColours.h"

#include "editor/BasicScanner.h"

namespace orvale {

void ApplyWorkbenchColours(BasicScanner& highlighter) {
    highlighter.IdentifierAttri().Foreground = clYellow;
    highlighter.KeyAttri().Foreground = clWhite;
    highlighter.KeyAttri().Style = fsBold | fsItalic;
    highlighter.NumberAttri().Foreground = clAqua;
    highlighter.StringAttri().Foreground = clPaleCyan;
}

} // namespace orvale
