#pragma once
// What screen readers get of the source editor: its text, caret and
// selection, with a character offset equal to the byte position (program
// files are 8-bit text, one byte per character), so that no question and no
// change notice costs more than the text it is about.
class QsciScintilla;

namespace orvale {

// The editor's accessible interface is ours from then on, in place of the
// editor widget's own, which counts the characters from the start of the
// text to the caret on every caret move.
void give_editor_access(QsciScintilla* editor);

} // namespace orvale
