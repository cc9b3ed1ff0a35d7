#pragma once
// The editor's find bar (Edit > Find, Ctrl+F) with its replace row (Edit >
// Replace, Ctrl+H): the text to find, "Match case" and "Whole word", the
// next and previous match (F3, Shift+F3, Enter, Shift+Enter), and replacing
// one match or all. The searching and replacing are the editor widget's own,
// so a replacement is one step of its undo history. The bar stands over the
// top of the editor, which gives it its room, and shows only while in use.
#include <QToolBar>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QsciScintilla;

namespace orvale {

class FindBar : public QToolBar {
public:
    FindBar(QsciScintilla* editor, QWidget* parent = nullptr);

    // Called after a replacement changed the text.
    std::function<void()> textReplaced;

    // Shows the bar with the find field focused and filled with the selected
    // text, if it is on one line; `withReplace` shows the replace row too.
    void open(bool withReplace);
    void close();

    // The next or previous match from the selection, wrapping around the
    // ends; opens the bar when there is nothing to find yet. False when
    // nothing matches.
    bool findNext();
    bool findPrevious();
    // Replaces the selected match, if the selection is one, and finds the next.
    void replaceOne();
    // Replaces every match, as one step to undo; returns how many.
    int replaceAll();

    QLineEdit* findField() const { return findField_; }
    QLineEdit* replaceField() const { return replaceField_; }
    QCheckBox* matchCaseBox() const { return matchCase_; }
    QCheckBox* wholeWordBox() const { return wholeWord_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool find(bool forward);
    bool selectionIsMatch() const;
    void showResult(bool found);

    QsciScintilla* editor_;
    QLineEdit* findField_;
    QCheckBox* matchCase_;
    QCheckBox* wholeWord_;
    QLineEdit* replaceField_;
    QWidget* replaceRow_;
};

} // namespace orvale
