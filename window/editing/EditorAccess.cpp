/*
 * Gives screen readers a text interface to tagged QScintilla editors, with each character offset
 * equal to a byte position. `give_editor_access` installs the accessibility factory once, tags the
 * editor with a dynamic property, and wires the editor's change and caret signals to accessibility
 * events. The factory answers only for tagged editors, with a `SourceEditorAccessible`. That class
 * serves every text, selection, caret and geometry query by sending Scintilla messages directly.
 * Any offset a reader passes in is clamped to the text's length first.
 */
#include "editing/EditorAccess.h"

#include <Qsci/qsciscintilla.h>
#include <QAccessible>
#include <QAccessibleWidget>

#include <algorithm>

namespace orvale {

namespace {

using Sci = QsciScintillaBase;

// A dynamic property that marks the editors this file serves. Any QsciScintilla without it keeps
// the default accessible interface.
const char* const kSourceEditorProperty = "orvaleSourceEditor";

// One object acts both as the widget's interface and as its text interface; `interface_cast` hands
// out the text side.
class SourceEditorAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit SourceEditorAccessible(QsciScintilla* editor)
        : QAccessibleWidget(editor, QAccessible::EditableText), editor_(editor) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The read-only flag is read on every query, so switching the editor to read-only shows up on
    // the next query.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !editor_->isReadOnly();
        state.readOnly = editor_->isReadOnly();
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    // At most one selection exists. Any index other than 0, or an empty selection, reports the
    // range 0..0.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index != 0 || selectionCount() == 0) return;
        *start = static_cast<int>(editor_->SendScintilla(Sci::SCI_GETSELECTIONSTART));
        *end = static_cast<int>(editor_->SendScintilla(Sci::SCI_GETSELECTIONEND));
    }
    int selectionCount() const override { return editor_->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    // Collapses the selection to the caret by setting an empty selection at the current position.
    void removeSelection(int) override {
        editor_->SendScintilla(Sci::SCI_SETEMPTYSELECTION,
                               editor_->SendScintilla(Sci::SCI_GETCURRENTPOS));
    }
    // The index is ignored because there is only ever one selection.
    void setSelection(int, int start, int end) override {
        editor_->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(clamped(start)),
                               static_cast<long>(clamped(end)));
    }

    int cursorPosition() const override {
        return static_cast<int>(editor_->SendScintilla(Sci::SCI_GETCURRENTPOS));
    }
    void setCursorPosition(int position) override {
        editor_->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(clamped(position)));
    }

    // Any negative end means "to the end of the text". For example, start -5 and end -1 on a
    // 10-byte text give the range 0..10.
    QString text(int start, int end) const override {
        start = clamped(start);
        end = end < 0 ? characterCount() : clamped(end);
        if (end <= start) return QString();
        // `SCI_GETRANGEPOINTER` points into the editor's own buffer without copying the range, and
        // `fromLatin1` makes one character per byte.
        const auto* bytes = reinterpret_cast<const char*>(editor_->SendScintilla(
            Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
        return QString::fromLatin1(bytes, end - start);
    }
    int characterCount() const override {
        return static_cast<int>(editor_->SendScintilla(Sci::SCI_GETLENGTH));
    }

    QRect characterRect(int offset) const override {
        const auto position = static_cast<unsigned long>(clamped(offset));
        const int x = static_cast<int>(
            editor_->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(position)));
        const int y = static_cast<int>(
            editor_->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(position)));
        const int next = static_cast<int>(editor_->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL,
                                                                 static_cast<long>(position + 1)));
        const int height = static_cast<int>(editor_->SendScintilla(Sci::SCI_TEXTHEIGHT, 0UL));
        const QPoint origin = editor_->viewport()->mapToGlobal(QPoint(x, y));
        return QRect(origin, QSize(std::max(1, next - x), height));
    }
    // The "close" variant returns -1 when the point is not near any text, rather than the nearest
    // position.
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = editor_->viewport()->mapFromGlobal(point);
        return static_cast<int>(editor_->SendScintilla(Sci::SCI_POSITIONFROMPOINTCLOSE,
                                                       static_cast<unsigned long>(local.x()),
                                                       static_cast<long>(local.y())));
    }
    // `SCI_SCROLLRANGE` takes the secondary position first and the primary second. Passing start
    // as primary keeps the start in view when the whole range doesn't fit.
    void scrollToSubstring(int start, int end) override {
        editor_->SendScintilla(Sci::SCI_SCROLLRANGE, static_cast<unsigned long>(clamped(end)),
                               static_cast<long>(clamped(start)));
    }
    // No text attributes are given: every offset reports an empty attribute run at itself.
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = clamped(offset);
        return QString();
    }

private:
    // Keeps an offset within 0..length; for example, 15 on a 10-byte text becomes 10.
    int clamped(int offset) const { return std::clamp(offset, 0, characterCount()); }

    QsciScintilla* editor_;
};

// Qt asks each installed factory with the object's class names in turn. This one answers only for
// a tagged editor, under the name "QsciScintilla", and returns null otherwise.
QAccessibleInterface* source_editor_factory(const QString& class_name, QObject* object) {
    // Asked for the most derived class first, so this comes before the
    // editor widget's own, which answers for its base class.
    if (class_name == QLatin1String("QsciScintilla") && object != nullptr &&
        object->property(kSourceEditorProperty).toBool())
        return new SourceEditorAccessible(static_cast<QsciScintilla*>(object));
    return nullptr;
}

} // namespace

void give_editor_access(QsciScintilla* editor) {
    // A function-local static runs the installation once, however many editors are given access.
    static const bool installed = [] {
        QAccessible::installFactory(source_editor_factory);
        return true;
    }();
    (void)installed;
    // The tag must be set before Qt first asks for this editor's interface.
    editor->setProperty(kSourceEditorProperty, true);

    // Changes and caret moves are told to screen readers, when one listens,
    // at the byte positions the editor reports.
    QObject::connect(editor, &Sci::SCN_MODIFIED, editor,
                     [editor](int position, int type, const char* text, int length, int, int, int,
                              int, int, int) {
                         // These events are built only while an accessibility client is active.
                         // Empty changes are skipped.
                         if (!QAccessible::isActive() || length <= 0) return;
                         // The "before" notices are used so that text being deleted can still be
                         // read from the buffer; an insertion's text comes with the notice itself.
                         if (type & Sci::SC_MOD_BEFOREINSERT) {
                             QAccessibleTextInsertEvent event(editor, position,
                                                              QString::fromLatin1(text, length));
                             QAccessible::updateAccessibility(&event);
                         } else if (type & Sci::SC_MOD_BEFOREDELETE) {
                             const auto* bytes =
                                 reinterpret_cast<const char*>(editor->SendScintilla(
                                     Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(position),
                                     static_cast<long>(length)));
                             QAccessibleTextRemoveEvent event(editor, position,
                                                              QString::fromLatin1(bytes, length));
                             QAccessible::updateAccessibility(&event);
                         }
                     });
    // The caret's byte position is reported directly, so a caret move costs one message, whatever
    // the text's length.
    QObject::connect(editor, &QsciScintilla::cursorPositionChanged, editor, [editor](int, int) {
        if (!QAccessible::isActive()) return;
        QAccessibleTextCursorEvent event(
            editor, static_cast<int>(editor->SendScintilla(Sci::SCI_GETCURRENTPOS)));
        QAccessible::updateAccessibility(&event);
    });
}

} // namespace orvale
