/*
 * Manages the editor's markers: breakpoints, the markers for breakpoint options, the current line,
 * the error line and annotation, and the cut line. Each kind is a Scintilla marker number, and
 * lines are found by searching for its mask bit. Breakpoint options are stored in `options_`,
 * keyed by the handle of their marker, so they follow the line as edits move the marker.
 * `breakpoint_count_` caches the number of breakpoints. `breakpointsChanged` is called after each
 * explicit change, and after a line deletion only when the count changes.
 */
#include "editing/EditorMarkers.h"

#include <Qsci/qsciscintilla.h>
#include <Qsci/qscistyle.h>

namespace orvale {

namespace {
// Each marker number picks one bit; marker 3, for example, gives the mask 8.
constexpr unsigned mask_of(int marker) {
    return 1u << marker;
}
} // namespace

void EditorMarkers::deleteMarks(Marker marker) {
    // The editor widget's own "delete all" visits every line with a call of
    // its own; a search for the lines that hold the marker is far cheaper in
    // a long program, where a run clears its marks on every load. A line may
    // hold the marker twice (lines joined by a deletion): it is searched
    // again until none is left.
    for (int line = editor_->markerFindNext(0, mask_of(marker)); line >= 0;
         line = editor_->markerFindNext(line, mask_of(marker)))
        editor_->markerDelete(line, marker);
}

// The style for the error annotation is owned here and deleted in the destructor: white text on
// dark red, in the editor's font.
EditorMarkers::EditorMarkers(QsciScintilla* editor)
    : QObject(editor), editor_(editor),
      annotation_style_(new QsciStyle(-1, QStringLiteral("Error annotation"), QColor(255, 255, 255),
                                      QColor(160, 0, 0), editor->font())) {
    // A narrow symbol column beside the line numbers; a click in either
    // toggles the line's breakpoint.
    editor->setMarginType(SYMBOL_MARGIN, QsciScintilla::SymbolMargin);
    editor->setMarginWidth(SYMBOL_MARGIN, 14);
    // ERROR_LINE and CUT_LINE are left out of this mask, so they are not drawn in the symbol
    // column. They are drawn over the line's text instead, as a background and an underline.
    editor->setMarginMarkerMask(SYMBOL_MARGIN, mask_of(BREAKPOINT) | mask_of(CURRENT_LINE) |
                                                   mask_of(ERROR_MARK) | mask_of(CUT_MARK) |
                                                   mask_of(CONDITION_MARK) | mask_of(HIT_MARK) |
                                                   mask_of(LOG_MARK));
    // Margin 0 is made clickable too, so a click on a line number also reaches the `marginClicked`
    // handler below.
    editor->setMarginSensitivity(0, true);
    editor->setMarginSensitivity(SYMBOL_MARGIN, true);

    editor->markerDefine(QsciScintilla::Circle, BREAKPOINT);
    editor->setMarkerBackgroundColor(QColor(220, 0, 0), BREAKPOINT);
    editor->setMarkerForegroundColor(QColor(120, 0, 0), BREAKPOINT);
    // A character marker draws that character in the margin.
    editor->markerDefine('?', CONDITION_MARK);
    editor->setMarkerForegroundColor(Qt::white, CONDITION_MARK);
    editor->markerDefine('#', HIT_MARK);
    editor->setMarkerForegroundColor(Qt::white, HIT_MARK);
    editor->markerDefine(QsciScintilla::Bookmark, LOG_MARK);
    editor->setMarkerBackgroundColor(QColor(0, 90, 220), LOG_MARK);
    editor->setMarkerForegroundColor(QColor(0, 40, 120), LOG_MARK);
    editor->markerDefine(QsciScintilla::RightArrow, CURRENT_LINE);
    editor->setMarkerBackgroundColor(QColor(255, 220, 0), CURRENT_LINE);
    editor->setMarkerForegroundColor(Qt::black, CURRENT_LINE);
    editor->markerDefine('!', ERROR_MARK);
    editor->setMarkerForegroundColor(QColor(220, 0, 0), ERROR_MARK);
    editor->markerDefine(QsciScintilla::Background, ERROR_LINE);
    editor->setMarkerBackgroundColor(QColor(90, 0, 0), ERROR_LINE);
    editor->markerDefine(QsciScintilla::BoxedMinus, CUT_MARK);
    editor->setMarkerBackgroundColor(QColor(255, 140, 0), CUT_MARK);
    editor->setMarkerForegroundColor(Qt::black, CUT_MARK);
    editor->markerDefine(QsciScintilla::Underline, CUT_LINE);
    editor->setMarkerBackgroundColor(QColor(255, 140, 0), CUT_LINE);
    editor->setAnnotationDisplay(QsciScintilla::AnnotationBoxed);

    connect(editor, &QsciScintilla::marginClicked, this,
            [this](int, int line, Qt::KeyboardModifiers) { toggleBreakpoint(line); });
    // Deleting a line takes its marker along: the set may have changed. Only
    // a deletion across a line end removes lines; the breakpoints are counted
    // once it is done.
    connect(editor, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
                // `recount_pending_` merges a burst of deletions into a single queued recount.
                if (!(type & QsciScintillaBase::SC_MOD_BEFOREDELETE) || recount_pending_) return;
                const auto line_of = [this](long at) {
                    return editor_->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                                  static_cast<unsigned long>(at));
                };
                if (line_of(position) == line_of(position + length)) return;
                recount_pending_ = true;
                // The recount is queued because a "before delete" notice arrives while the deleted
                // lines, and their markers, are still present.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        recount_pending_ = false;
                        notify();
                    },
                    Qt::QueuedConnection);
            });
}

EditorMarkers::~EditorMarkers() {
    delete annotation_style_;
}

QList<int> EditorMarkers::linesWith(Marker marker) const {
    QList<int> lines;
    for (int line = editor_->markerFindNext(0, mask_of(marker)); line >= 0;
         line = editor_->markerFindNext(line + 1, mask_of(marker)))
        lines.append(line);
    return lines;
}

void EditorMarkers::notify() {
    const int count = static_cast<int>(linesWith(BREAKPOINT).size());
    // Edits that move markers with their lines change nothing the run sees
    // until the program is reloaded; only a lost marker needs telling now.
    if (count == breakpoint_count_) return;
    breakpoint_count_ = count;
    if (breakpointsChanged) breakpointsChanged();
}

// Lines outside the text are ignored. Removing a breakpoint also drops its options. The count is
// recomputed and the callback is called every time, without comparing against the old count.
void EditorMarkers::toggleBreakpoint(int line) {
    if (line < 0 || line >= editor_->lines()) return;
    if (hasBreakpoint(line)) {
        editor_->markerDelete(line, BREAKPOINT);
        removeOptions(line);
    } else
        editor_->markerAdd(line, BREAKPOINT);
    breakpoint_count_ = static_cast<int>(linesWith(BREAKPOINT).size());
    if (breakpointsChanged) breakpointsChanged();
}

// Any previous options on the line are removed first, so each line keeps at most one entry. The
// symbol is LOG_MARK if there is a log message, otherwise CONDITION_MARK if there is a condition,
// otherwise HIT_MARK. Plain options store nothing.
void EditorMarkers::setBreakpointOptions(int line, const BreakpointOptions& options) {
    if (line < 0 || line >= editor_->lines()) return;
    removeOptions(line);
    if (!hasBreakpoint(line)) editor_->markerAdd(line, BREAKPOINT);
    if (!options.plain()) {
        const int marker = !options.log_message.empty() ? LOG_MARK
                           : !options.condition.empty() ? CONDITION_MARK
                                                        : HIT_MARK;
        // The handle that `markerAdd` returns is kept as the key, so the options stay with the
        // marker when lines are inserted or deleted above it.
        options_.insert(editor_->markerAdd(line, marker), options);
    }
    breakpoint_count_ = static_cast<int>(linesWith(BREAKPOINT).size());
    if (breakpointsChanged) breakpointsChanged();
}

// A linear search over the handles; a line without options gets default-constructed options.
BreakpointOptions EditorMarkers::breakpointOptions(int line) const {
    for (auto it = options_.begin(); it != options_.end(); ++it)
        if (editor_->markerLine(it.key()) == line) return it.value();
    return {};
}

// An entry is skipped when its marker is gone (line -1) or its line no longer holds a breakpoint.
QList<QPair<int, BreakpointOptions>> EditorMarkers::breakpointsWithOptions() const {
    QList<QPair<int, BreakpointOptions>> list;
    for (auto it = options_.begin(); it != options_.end(); ++it) {
        const int line = editor_->markerLine(it.key());
        if (line >= 0 && hasBreakpoint(line)) list.append({line, it.value()});
    }
    return list;
}

// Returns the first of LOG_MARK, CONDITION_MARK and HIT_MARK on the line, or -1 when there is none
// or the line is negative.
int EditorMarkers::optionsMarker(int line) const {
    if (line < 0) return -1;
    const unsigned marks = editor_->markersAtLine(line);
    for (const Marker m : {LOG_MARK, CONDITION_MARK, HIT_MARK})
        if (marks & mask_of(m)) return m;
    return -1;
}

void EditorMarkers::removeOptions(int line) {
    for (auto it = options_.begin(); it != options_.end();) {
        const int at = editor_->markerLine(it.key());
        // An entry whose marker is gone (deleted with its line) is dropped as well, so stale
        // handles don't pile up.
        if (at == line || at < 0) {
            if (at >= 0) editor_->markerDeleteHandle(it.key());
            it = options_.erase(it);
        } else {
            ++it;
        }
    }
}

void EditorMarkers::removeAllOptions() {
    for (auto it = options_.begin(); it != options_.end(); ++it)
        editor_->markerDeleteHandle(it.key());
    options_.clear();
}

bool EditorMarkers::hasBreakpoint(int line) const {
    return line >= 0 && (editor_->markersAtLine(line) & mask_of(BREAKPOINT)) != 0;
}

QList<int> EditorMarkers::breakpointLines() const {
    return linesWith(BREAKPOINT);
}

// Replaces every breakpoint and drops all options; lines outside the text are skipped.
void EditorMarkers::setBreakpointLines(const QList<int>& lines) {
    deleteMarks(BREAKPOINT);
    removeAllOptions();
    for (int line : lines)
        if (line >= 0 && line < editor_->lines()) editor_->markerAdd(line, BREAKPOINT);
    breakpoint_count_ = static_cast<int>(linesWith(BREAKPOINT).size());
    if (breakpointsChanged) breakpointsChanged();
}

// At most one current-line marker exists: the old one is removed before the new one is placed.
void EditorMarkers::showCurrentLine(int line) {
    deleteMarks(CURRENT_LINE);
    if (line >= 0 && line < editor_->lines()) editor_->markerAdd(line, CURRENT_LINE);
}

void EditorMarkers::clearCurrentLine() {
    deleteMarks(CURRENT_LINE);
}

int EditorMarkers::currentLine() const {
    return editor_->markerFindNext(0, mask_of(CURRENT_LINE));
}

// Only one error is shown at a time. The previous one is cleared even when the new line is out of
// range.
void EditorMarkers::showError(int line, const QString& message) {
    clearError();
    clearCurrentLine(); // the run is over
    if (line < 0 || line >= editor_->lines()) return;
    editor_->markerAdd(line, ERROR_MARK);
    editor_->markerAdd(line, ERROR_LINE);
    editor_->annotate(line, message, *annotation_style_);
    annotated_ = true;
}

void EditorMarkers::clearError() {
    // The message is the only annotation and stands under the marked line.
    // Clearing every line's annotation would visit each line of the text
    // (on every key after a run), so only that line's goes.
    if (annotated_) {
        // The annotation is found through the error marker's line, which follows the line as edits
        // move it.
        const int line = errorLine();
        if (line >= 0)
            editor_->clearAnnotations(line);
        else
            editor_->clearAnnotations(); // its line was deleted: the message moved on
        annotated_ = false;
    }
    deleteMarks(ERROR_MARK);
    deleteMarks(ERROR_LINE);
}

int EditorMarkers::errorLine() const {
    return editor_->markerFindNext(0, mask_of(ERROR_MARK));
}

QString EditorMarkers::annotation(int line) const {
    return editor_->annotation(line);
}

// As with the error, there is at most one cut line, and an out-of-range line leaves none.
void EditorMarkers::showCut(int line) {
    clearCut();
    if (line < 0 || line >= editor_->lines()) return;
    editor_->markerAdd(line, CUT_MARK);
    editor_->markerAdd(line, CUT_LINE);
}

void EditorMarkers::clearCut() {
    deleteMarks(CUT_MARK);
    deleteMarks(CUT_LINE);
}

int EditorMarkers::cutLine() const {
    return editor_->markerFindNext(0, mask_of(CUT_MARK));
}

// The count is set to 0 directly, and the callback is always called.
void EditorMarkers::clearAll() {
    deleteMarks(BREAKPOINT);
    removeAllOptions();
    clearCut();
    clearCurrentLine();
    clearError();
    breakpoint_count_ = 0;
    if (breakpointsChanged) breakpointsChanged();
}

} // namespace orvale
