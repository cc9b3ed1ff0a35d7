#include "editing/EditorSetup.h"

#include "editing/EditorAccess.h"

#include "support/WindowFonts.h"
#include "editor/BasicLexer.h"

#include <Qsci/qsciscintilla.h>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QObject>
#include <QScrollBar>
#include <QToolTip>

namespace orvale {

namespace {

const char* const kSelectionModeProperty = "orvaleSelectionMode";

constexpr int kBeforeChange =
    QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE;

// The editor widget answers every notice of inserted or deleted text with an
// event for screen readers, and finds the event's place by counting the
// characters from the start of the text up to the change: in a long program
// each key took time in proportion to the text before the caret. So the
// editor sends only the notices that come before a change (the same place
// and length, and nothing counted), and this relay gives the editor's
// textChanged and linesChanged once the change is done, when the events of
// the key or command that made it have been handled.
class ChangeRelay : public QObject {
public:
    explicit ChangeRelay(QsciScintilla* editor) : QObject(editor), editor_(editor) {
        using Sci = QsciScintillaBase;
        const unsigned long after_change =
            Sci::SC_MOD_INSERTTEXT | Sci::SC_MOD_DELETETEXT | Sci::SC_PERFORMED_USER |
            Sci::SC_PERFORMED_UNDO | Sci::SC_PERFORMED_REDO | Sci::SC_MULTISTEPUNDOREDO |
            Sci::SC_LASTSTEPINUNDOREDO | Sci::SC_MULTILINEUNDOREDO | Sci::SC_STARTACTION;
        editor->SendScintilla(Sci::SCI_SETMODEVENTMASK, Sci::SC_MODEVENTMASKALL & ~after_change);
        lines_ = editor->lines();
        QObject::connect(editor, &Sci::SCN_MODIFIED, this,
                         [this](int, int type, const char*, int, int, int, int, int, int, int) {
                             if (!(type & kBeforeChange) || pending_) return;
                             pending_ = true;
                             QMetaObject::invokeMethod(
                                 this, [this] { changed(); }, Qt::QueuedConnection);
                         });
        // Whatever follows the change (the gutter's width) is in place before
        // the editor paints it.
        editor->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) changed();
        return false;
    }

private:
    void changed() {
        if (!pending_) return;
        pending_ = false;
        emit editor_->textChanged();
        const int lines = editor_->lines();
        if (lines == lines_) return;
        lines_ = lines;
        emit editor_->linesChanged();
    }

    QsciScintilla* editor_;
    int lines_ = 0;
    bool pending_ = false;
};

const char* const kTextLoadingProperty = "orvaleTextLoading";

// Makes the selection span the whole lines it touches.
void widen_to_lines(QsciScintilla* editor) {
    using Sci = QsciScintillaBase;
    const long start = editor->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long end = editor->SendScintilla(Sci::SCI_GETSELECTIONEND);
    const long first = editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, start);
    long last = editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, end);
    // A selection that ends at the start of a line does not take that line.
    if (last > first && editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, last) == end) --last;
    const long from = editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, first);
    long to = editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, last + 1);
    if (to < 0) to = editor->SendScintilla(Sci::SCI_GETLENGTH);
    editor->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(from), to);
}

// Editing habits the editor widget does not have by itself: the right mouse
// button moves the caret before the context menu opens, and trailing blanks
// are trimmed from a line the user edited once the caret leaves it.
class EditorHabits : public QObject {
public:
    explicit EditorHabits(QsciScintilla* editor) : QObject(editor), editor_(editor) {
        editor->viewport()->installEventFilter(this);
        // The line a change is about to touch: the caret stands on it.
        QObject::connect(
            editor, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int, int, int, int, int, int, int) {
                if (!(type & kBeforeChange) || trimming_) return;
                if (editor_->property(kTextLoadingProperty).toBool()) {
                    edited_line_ = -1; // a loaded text: no line of it was edited
                    return;
                }
                edited_line_ = static_cast<int>(editor_->SendScintilla(
                    QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
            });
        QObject::connect(editor, &QsciScintilla::cursorPositionChanged, this,
                         [this](int line, int) {
                             if (edited_line_ >= 0 && line != edited_line_) trim(edited_line_);
                         });
        // A hint with the top line while the scroll bar is dragged.
        QObject::connect(
            editor->verticalScrollBar(), &QScrollBar::sliderMoved, this, [this](int value) {
                QToolTip::showText(QCursor::pos(), QStringLiteral("Top Line: %1").arg(value + 1),
                                   editor_);
            });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton && !editor_->hasSelectedText()) {
                const long position =
                    editor_->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINT,
                                           static_cast<unsigned long>(mouse->position().x()),
                                           static_cast<long>(mouse->position().y()));
                editor_->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, position);
            }
        }
        // In line mode a selection made with the mouse takes whole lines.
        if (event->type() == QEvent::MouseButtonRelease &&
            selection_mode(editor_) == SelectionMode::Lines && editor_->hasSelectedText())
            widen_to_lines(editor_);
        return false;
    }

private:
    void trim(int line) {
        edited_line_ = -1;
        if (line >= editor_->lines()) return;
        const QString text = editor_->text(line);
        int end = static_cast<int>(text.size());
        while (end > 0 && (text[end - 1] == u'\r' || text[end - 1] == u'\n')) --end;
        int kept = end;
        while (kept > 0 && (text[kept - 1] == u' ' || text[kept - 1] == u'\t')) --kept;
        if (kept == end) return;
        trimming_ = true;
        const long start = editor_->positionFromLineIndex(line, 0);
        editor_->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, start + kept, start + end);
        editor_->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, 0UL, "");
        trimming_ = false;
    }

    QsciScintilla* editor_;
    int edited_line_ = -1;
    bool trimming_ = false;
};

// The editor widget sizes its fonts in points only: convert so that the text
// comes out at the asked pixel height.
QFont in_points(const QFont& font, const QWidget* widget) {
    QFont sized = font;
    if (font.pixelSize() > 0) sized.setPointSizeF(font.pixelSize() * 72.0 / widget->logicalDpiY());
    return sized;
}

} // namespace

void setup_source_editor(QsciScintilla* editor) {
    // Program files are 8-bit text: each byte 1..255 is one character.
    editor->setUtf8(false);
    editor->setEolMode(QsciScintilla::EolWindows);
    const QColor lime(0, 255, 0);
    editor->setFont(in_points(courier_font(13), editor));
    // The default style first, then copied to every style, so that any text
    // without a style of its own is lime on black.
    editor->SendScintilla(QsciScintillaBase::SCI_STYLESETFORE, QsciScintillaBase::STYLE_DEFAULT,
                          lime);
    editor->SendScintilla(QsciScintillaBase::SCI_STYLESETBACK, QsciScintillaBase::STYLE_DEFAULT,
                          QColor(Qt::black));
    editor->SendScintilla(QsciScintillaBase::SCI_STYLECLEARALL);
    editor->setColor(lime);
    editor->setPaper(Qt::black);
    editor->setCaretForegroundColor(Qt::white);
    editor->setSelectionBackgroundColor(QColor(0, 0, 128));
    editor->setSelectionForegroundColor(Qt::white);

    // The gutter: line numbers, three digits wide, nothing else.
    editor->setMarginsFont(in_points(fixedsys_font(), editor));
    editor->setMarginType(0, QsciScintilla::NumberMargin);
    // Measured here: the widget cannot measure text before it is shown.
    editor->setMarginWidth(
        0, QFontMetrics(fixedsys_font()).horizontalAdvance(QStringLiteral("000")) + 8);
    editor->setMarginLineNumbers(0, true);
    editor->setMarginWidth(1, 0);
    editor->setMarginWidth(2, 0);
    editor->setMarginsBackgroundColor(QColor(240, 240, 240));
    editor->setMarginsForegroundColor(Qt::black);

    editor->setAutoIndent(false);
    editor->setIndentationsUseTabs(false); // tabs become spaces
    editor->setTabIndents(true);           // Tab steps to the next indent
    editor->setBackspaceUnindents(true);   // Backspace removes one indent level
    editor->setTabWidth(8);
    editor->setBraceMatching(QsciScintilla::NoBraceMatch);
    editor->setWrapMode(QsciScintilla::WrapNone);
    // The caret may stand past the end of a line.
    editor->SendScintilla(QsciScintillaBase::SCI_SETVIRTUALSPACEOPTIONS,
                          QsciScintillaBase::SCVS_USERACCESSIBLE);
    editor->SendScintilla(QsciScintillaBase::SCI_SETHSCROLLBAR, 0UL);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    new ChangeRelay(editor);
    give_editor_access(editor);
    new EditorHabits(editor);
    // The BASIC highlighter: it brings the workbench's colours, and draws
    // every style in the editor's font.
    auto* lexer = new BasicLexer(editor);
    lexer->setBaseFont(in_points(courier_font(13), editor));
    editor->setLexer(lexer);
    set_selection_mode(editor, SelectionMode::Lines);
}

void set_selection_mode(QsciScintilla* editor, SelectionMode mode) {
    // The user's selection stays as it is: a run's own marks (select_range)
    // and later mouse selections take whole lines.
    editor->setProperty(kSelectionModeProperty, static_cast<int>(mode));
}

SelectionMode selection_mode(QsciScintilla* editor) {
    return static_cast<SelectionMode>(editor->property(kSelectionModeProperty).toInt());
}

void select_range(QsciScintilla* editor, long start, long length) {
    editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(start),
                          start + length);
    if (selection_mode(editor) == SelectionMode::Lines) widen_to_lines(editor);
}

TextLoading::TextLoading(QsciScintilla* editor) : editor_(editor) {
    editor_->setProperty(kTextLoadingProperty, true);
}

TextLoading::~TextLoading() {
    editor_->setProperty(kTextLoadingProperty, false);
}

} // namespace orvale
