#include "editor/BasicLexer.h"

#include "editor/WorkbenchColours.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>

namespace orvale {

namespace {

QColor to_qcolor(TRgb rgb) {
    return QColor(rgb.r, rgb.g, rgb.b);
}

// QScintilla takes font sizes in points only: a size in pixels would come
// out as no size at all. Pixels become points at the usual 96 dots per inch.
QFont in_points(QFont font) {
    if (font.pointSizeF() <= 0 && font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * 72.0 / 96.0);
    return font;
}

QFont editor_font() {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(13);
    return in_points(font);
}

} // namespace

BasicLexer::BasicLexer(QObject* parent) : QsciLexerCustom(parent) {
    ApplyWorkbenchColours(highlighter_);
    setDefaultColor(to_qcolor(kEditorText));
    setDefaultPaper(to_qcolor(kEditorBackground));
    setDefaultFont(editor_font());

    const TSynIdentChars& chars = BasicScanner::GetIdentChars();
    for (int c = 1; c < 256; ++c)
        if (chars[c]) word_characters_.append(static_cast<char>(c));
}

void BasicLexer::setBaseFont(const QFont& font) {
    setDefaultFont(in_points(font));
    applyAttributes();
}

void BasicLexer::applyAttributes() {
    for (int style = 0; style < highlighter_.GetAttribCount(); ++style) {
        setColor(defaultColor(style), style);
        setPaper(defaultPaper(style), style);
        setFont(defaultFont(style), style);
    }
}

const char* BasicLexer::language() const {
    return BasicScanner::GetLanguageName().data();
}

const ScannerAttributes* BasicLexer::attributeOf(int style) const {
    return highlighter_.GetAttribute(style);
}

QString BasicLexer::description(int style) const {
    // QScintilla takes the styles with a description as the ones in use.
    const ScannerAttributes* attribute = attributeOf(style);
    return attribute ? QString::fromStdString(attribute->Name) : QString();
}

const char* BasicLexer::wordCharacters() const {
    return word_characters_.constData();
}

int BasicLexer::defaultStyle() const {
    return BasicScanner::kSpaceAttri;
}

QColor BasicLexer::defaultColor(int style) const {
    const ScannerAttributes* attribute = attributeOf(style);
    if (attribute && attribute->Foreground) return to_qcolor(*attribute->Foreground);
    return QsciLexer::defaultColor();
}

QColor BasicLexer::defaultPaper(int style) const {
    const ScannerAttributes* attribute = attributeOf(style);
    if (attribute && attribute->Background) return to_qcolor(*attribute->Background);
    return QsciLexer::defaultPaper();
}

QFont BasicLexer::defaultFont(int style) const {
    QFont font = QsciLexer::defaultFont();
    if (const ScannerAttributes* attribute = attributeOf(style)) {
        font.setBold((attribute->Style & fsBold) != 0);
        font.setItalic((attribute->Style & fsItalic) != 0);
    }
    return font;
}

void BasicLexer::setEditor(QsciScintilla* editor) {
    if (QsciScintilla* old = this->editor())
        disconnect(old, &QsciScintillaBase::SCN_MODIFIED, this, &BasicLexer::textModified);
    QsciLexerCustom::setEditor(editor);
    // Whatever styles the new editor holds were not made here.
    valid_end_ = 0;
    dirty_last_ = -1;
    if (editor) connect(editor, &QsciScintillaBase::SCN_MODIFIED, this, &BasicLexer::textModified);
}

void BasicLexer::textModified(int position, int modification_type, const char*, int length, int,
                              int, int, int, int, int) {
    // Styles move with their text, so only the lines an insertion or a
    // deletion touches need a new scan: up to the line that holds the first
    // character after an insertion, or the place of a deletion. The notices
    // sent before a change carry the same place and length as those after
    // it, and the window's editor sends only those (EditorSetup).
    const long pos = position;
    if (modification_type & QsciScintillaBase::SC_MOD_BEFOREINSERT) {
        if (valid_end_ > pos) valid_end_ += length;
        if (dirty_last_ >= pos) dirty_last_ += length;
        dirty_last_ = std::max(dirty_last_, pos + length);
    } else if (modification_type & QsciScintillaBase::SC_MOD_BEFOREDELETE) {
        if (valid_end_ > pos) valid_end_ = std::max(pos, valid_end_ - length);
        if (dirty_last_ > pos) dirty_last_ = std::max(pos, dirty_last_ - length);
        dirty_last_ = std::max(dirty_last_, pos);
    }
}

long BasicLexer::lineStartAt(long position) const {
    const long line = editor()->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                              static_cast<unsigned long>(position));
    return editor()->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                   static_cast<unsigned long>(line));
}

// The end of the line that holds position, after its line end.
long BasicLexer::lineEndAfter(long position) const {
    const long length = editor()->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    if (position >= length) return length;
    const long line = editor()->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                              static_cast<unsigned long>(position));
    const long next = editor()->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                              static_cast<unsigned long>(line + 1));
    return next < 0 ? length : next;
}

void BasicLexer::styleText(int start, int end) {
    if (!editor()) return;
    const long length = editor()->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const long from = lineStartAt(std::clamp<long>(start, 0, length));
    const long to = std::clamp<long>(end, from, length);
    long stop = to > from ? lineEndAfter(to - 1) : from;

    if (dirty_last_ >= 0) {
        // Text changed: scan the changed lines, and beyond them only what was
        // never styled; the lines in between kept their styles.
        const long changed_end = std::max(from, lineEndAfter(std::min(dirty_last_, length)));
        styleLines(from, changed_end);
        const long unstyled = lineStartAt(std::min(valid_end_, length));
        styleLines(std::max(unstyled, changed_end), stop);
        stop = std::max({stop, changed_end, std::min(valid_end_, length)});
    } else {
        styleLines(from, stop);
    }
    valid_end_ = std::max(valid_end_, stop);
    dirty_last_ = -1;
    startStyling(static_cast<int>(stop));
}

void BasicLexer::styleLines(long start, long end) {
    if (end <= start) return;
    const long count = end - start;
    // Scintilla makes the range contiguous and hands out a pointer into the
    // document: every line is scanned where it lies.
    const auto* text = reinterpret_cast<const char*>(editor()->SendScintilla(
        QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), count));
    styles_.resize(static_cast<std::size_t>(count));
    char* styles = styles_.data();
    const char blank = static_cast<char>(BasicScanner::kSpaceAttri);

    long pos = 0;
    while (pos < count) {
        long eol = pos;
        while (eol < count && text[eol] != '\r' && text[eol] != '\n') ++eol;
        highlighter_.SetLine(std::string_view(text + pos, static_cast<std::size_t>(eol - pos)));
        for (; !highlighter_.GetEol(); highlighter_.Next()) {
            const char style =
                static_cast<char>(BasicScanner::TokenAttributeIndex(highlighter_.GetTokenID()));
            std::fill_n(styles + pos + highlighter_.GetTokenPos(), highlighter_.GetTokenLength(),
                        style);
        }
        // The line end, and whatever follows a NUL byte that ended the scan.
        long next = eol;
        if (next < count && text[next] == '\r') ++next;
        if (next < count && text[next] == '\n') ++next;
        std::fill(styles + pos + highlighter_.GetTokenPos(), styles + next, blank);
        pos = next;
    }

    startStyling(static_cast<int>(start));
    editor()->SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX, static_cast<uintptr_t>(count),
                            static_cast<const char*>(styles));
}

} // namespace orvale
