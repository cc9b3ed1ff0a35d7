/*
 * Builds a tool bar with a find row and a replace row that can be hidden, wires its buttons, the
 * find field and the Enter and Escape keys to the search methods, and starts hidden. The search
 * itself is the editor's findFirst and findNext, started from the current selection, so a found
 * match becomes the selection that the next search and replaceOne work from. showResult tints the
 * find field pink after a search that found nothing, and the user's next edit of that field clears
 * the tint.
 */
#include "editing/FindBar.h"

#include <Qsci/qsciscintilla.h>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QAction>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvale {

namespace {
// With auto-default off, Enter in a field does not press the button; tab-only focus means a click
// leaves focus where it was.
QPushButton* small_button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}
} // namespace

FindBar::FindBar(QsciScintilla* editor, QWidget* parent) : QToolBar(parent), editor_(editor) {
    setMovable(false);
    setFloatable(false);
    toggleViewAction()->setVisible(false); // not in the tool bars' context menu
    auto* content = new QWidget(this);
    addWidget(content);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(2);

    auto* findRow = new QHBoxLayout;
    findRow->addWidget(new QLabel(QStringLiteral("Find:"), content));
    findField_ = new QLineEdit(content);
    findField_->setClearButtonEnabled(true);
    findRow->addWidget(findField_, 1);
    matchCase_ = new QCheckBox(QStringLiteral("Match case"), content);
    wholeWord_ = new QCheckBox(QStringLiteral("Whole word"), content);
    findRow->addWidget(matchCase_);
    findRow->addWidget(wholeWord_);
    QPushButton* previous = small_button(QStringLiteral("Previous"), content);
    QPushButton* next = small_button(QStringLiteral("Next"), content);
    findRow->addWidget(previous);
    findRow->addWidget(next);
    auto* closeButton = new QToolButton(content);
    closeButton->setText(QStringLiteral("x"));
    closeButton->setToolTip(QStringLiteral("Close (Esc)"));
    closeButton->setAutoRaise(true);
    findRow->addWidget(closeButton);
    rows->addLayout(findRow);

    replaceRow_ = new QWidget(content);
    auto* replaceRow = new QHBoxLayout(replaceRow_);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    replaceRow->addWidget(new QLabel(QStringLiteral("Replace:"), replaceRow_));
    replaceField_ = new QLineEdit(replaceRow_);
    replaceRow->addWidget(replaceField_, 1);
    QPushButton* replace = small_button(QStringLiteral("Replace"), replaceRow_);
    QPushButton* all = small_button(QStringLiteral("Replace all"), replaceRow_);
    replaceRow->addWidget(replace);
    replaceRow->addWidget(all);
    rows->addWidget(replaceRow_);

    connect(next, &QPushButton::clicked, this, [this] { findNext(); });
    connect(previous, &QPushButton::clicked, this, [this] { findPrevious(); });
    connect(replace, &QPushButton::clicked, this, [this] { replaceOne(); });
    connect(all, &QPushButton::clicked, this, [this] { replaceAll(); });
    connect(closeButton, &QToolButton::clicked, this, [this] { close(); });
    // Only the user's typing clears the pink, not setText; passing true just removes the tint.
    connect(findField_, &QLineEdit::textEdited, this, [this] { showResult(true); });
    hide();
}

void FindBar::open(bool withReplace) {
    const QString selected = editor_->selectedText();
    // A selection spanning lines would not fit the one-line field, so it is left out and the old
    // text stays.
    if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n')) &&
        !selected.contains(QLatin1Char('\r')))
        findField_->setText(selected);
    replaceRow_->setVisible(withReplace);
    show();
    // When the find text is already known, the replace field gets focus, ready for typing.
    QLineEdit* field = withReplace && !findField_->text().isEmpty() ? replaceField_ : findField_;
    field->setFocus();
    field->selectAll();
}

void FindBar::close() {
    hide();
    editor_->setFocus();
}

bool FindBar::findNext() {
    return find(true);
}

bool FindBar::findPrevious() {
    return find(false);
}

bool FindBar::find(bool forward) {
    // With nothing to find, the bar is shown instead, without the replace row.
    if (findField_->text().isEmpty()) {
        open(false);
        return false;
    }
    // From the selection's far end in the direction of the search, so that
    // the match already selected is passed over.
    const long from = editor_->SendScintilla(forward ? QsciScintillaBase::SCI_GETSELECTIONEND
                                                     : QsciScintillaBase::SCI_GETSELECTIONSTART);
    // findFirst takes a line and index, not a byte position. For example, with "abc" selected at
    // 10..13, a forward search starts at 13 and a backward one at 10.
    int line = 0, index = 0;
    editor_->lineIndexFromPosition(static_cast<int>(from), &line, &index);
    // Plain text (no regular expression), wrapping around the ends.
    const bool found = editor_->findFirst(findField_->text(), false, matchCase_->isChecked(),
                                          wholeWord_->isChecked(), true, forward, line, index);
    showResult(found);
    return found;
}

// Only the text and case are compared; "Whole word" is not checked here.
bool FindBar::selectionIsMatch() const {
    if (!editor_->hasSelectedText()) return false;
    const QString selected = editor_->selectedText();
    return matchCase_->isChecked() ? selected == findField_->text()
                                   : selected.compare(findField_->text(), Qt::CaseInsensitive) == 0;
}

void FindBar::replaceOne() {
    // If the selection is not a match, nothing is replaced and the call just moves to the next
    // match.
    if (selectionIsMatch()) {
        editor_->replaceSelectedText(replaceField_->text());
        if (textReplaced) textReplaced();
    }
    find(true);
}

int FindBar::replaceAll() {
    const QString text = findField_->text();
    // Returns 0 on an empty find text and does not open the bar.
    if (text.isEmpty()) return 0;
    int count = 0;
    // The undo action groups every replacement into one undo step.
    editor_->beginUndoAction();
    // Searches from the start without wrapping and without showing, so the loop ends at the end of
    // the text and a match is not found twice.
    bool found = editor_->findFirst(text, false, matchCase_->isChecked(), wholeWord_->isChecked(),
                                    false, true, 0, 0, false);
    while (found) {
        editor_->replace(replaceField_->text());
        ++count;
        found = editor_->findNext();
    }
    editor_->endUndoAction();
    // The callback fires only if something changed.
    if (count > 0 && textReplaced) textReplaced();
    showResult(count > 0);
    return count;
}

void FindBar::showResult(bool found) {
    // A find field with no match turns pink, as in most editors.
    findField_->setStyleSheet(found ? QString()
                                    : QStringLiteral("QLineEdit { background: #ffc0c0; }"));
}

// Enter in the replace field replaces; elsewhere it finds, with Shift searching backward. Any
// other key goes to the tool bar.
void FindBar::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (replaceField_->hasFocus())
            replaceOne();
        else
            find(!(event->modifiers() & Qt::ShiftModifier));
        return;
    default:
        QToolBar::keyPressEvent(event);
    }
}

} // namespace orvale
