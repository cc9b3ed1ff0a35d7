#pragma once
// The source editor's settings and selection modes, kept in one place.
class QsciScintilla;

namespace orvale {

enum class SelectionMode { Characters, Lines };

// Lime text on black, line numbers three digits wide, Latin-1 text, no
// automatic indentation, vertical scroll bar only, line selection mode.
void setup_source_editor(QsciScintilla* editor);

// Whole-line selections (SelectionMode::Lines) while a run marks its line, character
// selections (SelectionMode::Characters) while the user edits. The editor widget's own line
// mode would make every later caret move extend the selection, so the mode is
// ours: in line mode select_range and mouse selections are widened to whole
// lines, and the caret and typing behave as always.
void set_selection_mode(QsciScintilla* editor, SelectionMode mode);
SelectionMode selection_mode(QsciScintilla* editor);

// Selects `length` bytes from byte position `start` (SelStart, SelLength);
// in line mode the whole lines they touch.
void select_range(QsciScintilla* editor, long start, long length);

// While one exists, the editor's text is being replaced by a text read from a
// file: no line of it counts as edited, and trailing blanks are trimmed only
// from lines the user edits.
class TextLoading {
public:
    explicit TextLoading(QsciScintilla* editor);
    ~TextLoading();
    TextLoading(const TextLoading&) = delete;
    TextLoading& operator=(const TextLoading&) = delete;

private:
    QsciScintilla* editor_;
};

} // namespace orvale
