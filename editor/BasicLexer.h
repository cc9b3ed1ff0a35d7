#pragma once

#include "editor/BasicScanner.h"

#include <Qsci/qscilexercustom.h>

#include <QByteArray>
#include <QFont>
#include <vector>

namespace orvale {

// Puts the BASIC highlighter into a QScintilla editor. Style numbers are the
// highlighter's attribute indexes (BasicScanner::kCommentAttri ...), so each
// token is drawn with its attribute: its colours where it has them, the
// editor's own lime on black where it has none, and its bold and italics.
//
// Lines are styled whole, each on its own, since nothing carries over from
// one line to the next. After an edit only the changed lines are scanned
// again, and text that arrives in one piece (a program being opened) is
// styled at once.
class BasicLexer : public QsciLexerCustom {
    Q_OBJECT

public:
    // The highlighter gets the workbench's colours; the base font is the
    // editor's fixed-pitch "Courier New", 13 pixels high.
    explicit BasicLexer(QObject* parent = nullptr);

    BasicScanner& highlighter() { return highlighter_; }
    const BasicScanner& highlighter() const { return highlighter_; }

    // Gives every style this font, with the bold and italics of its attribute.
    void setBaseFont(const QFont& font);
    // Takes over changed attributes of the highlighter into the styles.
    void applyAttributes();

    const char* language() const override;
    QString description(int style) const override;
    const char* wordCharacters() const override;
    int defaultStyle() const override;
    QColor defaultColor(int style) const override;
    QColor defaultPaper(int style) const override;
    QFont defaultFont(int style) const override;

    void styleText(int start, int end) override;
    void setEditor(QsciScintilla* editor) override;

private slots:
    void textModified(int position, int modification_type, const char* text, int length,
                      int lines_added, int line, int fold_now, int fold_before, int token,
                      int annotation_lines_added);

private:
    void styleLines(long start, long end);
    long lineStartAt(long position) const;
    long lineEndAfter(long position) const;
    const ScannerAttributes* attributeOf(int style) const;

    BasicScanner highlighter_;
    QByteArray word_characters_;
    std::vector<char> styles_; // style bytes of the range being styled

    // Styles already in the document that are known right: those before
    // valid_end_, except the lines from the editor's end-of-styling up to
    // the one holding dirty_last_, which text changes touched (-1: none).
    long valid_end_ = 0;
    long dirty_last_ = -1;
};

} // namespace orvale
