/*
 * Tests a QScintilla lexer for BASIC in an editor set up like the workbench's. Each style maps to
 * one letter, and styles are read back one position at a time, so a line's expected styling can be
 * written as a string the same length as the line. The tests cover token styles, the colours and
 * fonts of each style, and which characters count as word characters. They also check that opening
 * a program styles it whole, and that restyling after edits matches a fresh full styling while far
 * lines are left alone.
 */
#include "editor/BasicLexer.h"

#include <Qsci/qsciscintilla.h>

#include <QTest>

#include <cstdlib>
#include <functional>
#include <vector>

using orvale::BasicLexer;
using orvale::BasicScanner;

namespace {

// One letter per style, so a line's expected styles read like the line.
char style_letter(int style) {
    switch (style) {
    case BasicScanner::kCommentAttri:
        return 'C';
    case BasicScanner::kIdentifierAttri:
        return 'I';
    case BasicScanner::kKeyAttri:
        return 'K';
    case BasicScanner::kNumberAttri:
        return 'N';
    case BasicScanner::kSpaceAttri:
        return '_';
    case BasicScanner::kStringAttri:
        return 'S';
    case BasicScanner::kSymbolAttri:
        return 'Y';
    }
    // Any style outside the seven listed becomes '?', so a stray style shows up as a visible
    // mismatch in the comparison.
    return '?';
}

// An editor set up as the workbench's: Latin-1, the BASIC lexer.
struct Editor {
    Editor() {
        // With UTF-8 off, each byte, including one such as \xe9, is one position, so the letter
        // string lines up byte for byte with the loaded text.
        widget.setUtf8(false);
        widget.setLexer(lexer);
    }
    long send(unsigned msg, unsigned long w = 0, long l = 0) const {
        return widget.SendScintilla(msg, w, l);
    }
    long length() const { return send(QsciScintillaBase::SCI_GETLENGTH); }
    void load(const QByteArray& text) {
        widget.SendScintilla(QsciScintillaBase::SCI_SETTEXT, text.constData());
    }
    // What the editor does before it paints: styles from its end of styling.
    void styleAsForPainting() {
        // Colourises from where styling last stopped to the document end (-1), so only text left
        // unstyled since the last pass is scanned, as happens after an edit.
        send(QsciScintillaBase::SCI_COLOURISE, send(QsciScintillaBase::SCI_GETENDSTYLED), -1);
    }
    // Restyles from position 0 whatever is already styled; this is the reference that incremental
    // styling is compared against.
    void styleAll() { send(QsciScintillaBase::SCI_COLOURISE, 0, -1); }
    // As the workbench's editor: of the notices of a text change, only the
    // one sent before it (no screen-reader work after each change).
    void noticeOnlyBeforeChanges() {
        using Sci = QsciScintillaBase;
        // Masks out the insert and delete notices and the user, undo, redo and action flags, but
        // keeps the rest of the mask, including the before-insert and before-delete notices.
        send(Sci::SCI_SETMODEVENTMASK,
             Sci::SC_MODEVENTMASKALL &
                 ~(Sci::SC_MOD_INSERTTEXT | Sci::SC_MOD_DELETETEXT | Sci::SC_PERFORMED_USER |
                   Sci::SC_PERFORMED_UNDO | Sci::SC_PERFORMED_REDO | Sci::SC_MULTISTEPUNDOREDO |
                   Sci::SC_LASTSTEPINUNDOREDO | Sci::SC_MULTILINEUNDOREDO | Sci::SC_STARTACTION));
    }
    QByteArray styles() const {
        QByteArray letters;
        for (long pos = 0; pos < length(); ++pos)
            letters += style_letter(send(QsciScintillaBase::SCI_GETSTYLEAT, pos));
        return letters;
    }

    QsciScintilla widget;
    // Declared after widget, so the widget exists when the lexer is built with it as parent; Qt's
    // parent ownership then deletes the lexer with the widget.
    BasicLexer* lexer = new BasicLexer(&widget);
};

QByteArray sample_program(int lines) {
    static const char* const kLines[] = {
        "10 REM blink the lamps",
        "   FOR I = 1 TO 4: SETB I: DELAY 250: CLRB I: NEXT I",
        "   A = ADC: IF A >= 512 THEN GOSUB 100 ' high",
        "   PRINT \"A=\"; A, \"half \"\"\"; A / 2",
        "\tB = (A * 3 + 1.5e2) % 7 <> 0",
        "   D = #12/31/99# $ @",
        "",
        "100 DAC A: RETURN",
    };
    QByteArray text;
    for (int i = 0; i < lines; ++i) {
        text += kLines[i % std::size(kLines)];
        text += "\r\n";
    }
    return text;
}

} // namespace

class BasicLexerTest : public QObject {
    Q_OBJECT

private slots:
    void stylesLine_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("styles");
        QTest::newRow("statement") << QByteArray("PRINT A") << QByteArray("KKKKK_I");
        // A lowercase rem still starts a comment: "10" is NN, the space is _, and "rem x" is five
        // C's up to the line end.
        QTest::newRow("rem") << QByteArray("10 rem x") << QByteArray("NN_CCCCC");
        QTest::newRow("apostrophe") << QByteArray("x=1 'c") << QByteArray("IYN_CC");
        // A doubled quote stays inside the string, and with no closing quote the string runs to
        // the line end, covering all 11 bytes, including "#d#".
        QTest::newRow("string and date")
            << QByteArray("\"a\"\"b #d# x") << QByteArray("SSSSSSSSSSS");
        QTest::newRow("symbols") << QByteArray("a<>b=>c") << QByteArray("IYYIYYI");
        // '$' and the Latin-1 byte \xe9 both get the identifier style, giving II_I.
        QTest::newRow("unknown like identifier") << QByteArray("A$ \xe9") << QByteArray("II_I");
        QTest::newRow("line ends are blank")
            << QByteArray("'x\r\nIF\n\rA") << QByteArray("CC__KK__I");
    }

    void stylesLine() {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, styles);
        Editor editor;
        editor.load(line);
        // Confirms there is one position per byte before the letters are compared.
        QCOMPARE(editor.length(), line.size());
        editor.styleAll();
        QCOMPARE(editor.styles(), styles);
    }

    // Attributes without a colour show the editor's lime on black.
    void stylesHaveTheWorkbenchLook() {
        Editor editor;
        // Scintilla packs colours as 0xBBGGRR, with red in the low byte.
        const auto bgr = [](int r, int g, int b) { return r | (g << 8) | (b << 16); };
        const struct {
            int style;
            int fore;
            bool bold;
            bool italic;
        } expected[] = {
            {BasicScanner::kCommentAttri, bgr(0, 255, 0), false, true},
            {BasicScanner::kIdentifierAttri, bgr(255, 255, 0), false, false},
            {BasicScanner::kKeyAttri, bgr(255, 255, 255), true, true},
            {BasicScanner::kNumberAttri, bgr(0, 255, 255), false, false},
            {BasicScanner::kSpaceAttri, bgr(0, 255, 0), false, false},
            {BasicScanner::kStringAttri, bgr(128, 255, 255), false, false},
            {BasicScanner::kSymbolAttri, bgr(0, 255, 0), false, false},
        };
        for (const auto& e : expected) {
            QCOMPARE(editor.send(QsciScintillaBase::SCI_STYLEGETFORE, e.style), long(e.fore));
            QCOMPARE(editor.send(QsciScintillaBase::SCI_STYLEGETBACK, e.style), 0L);
            // QScintilla hands Qt's font weight over negated.
            const long weight =
                std::labs(editor.send(QsciScintillaBase::SCI_STYLEGETWEIGHT, e.style));
            QCOMPARE(weight >= QsciScintillaBase::SC_WEIGHT_BOLD, e.bold);
            QCOMPARE(editor.send(QsciScintillaBase::SCI_STYLEGETITALIC, e.style) != 0, e.italic);
        }
    }

    // A font given in pixels reaches the editor in points, styles kept.
    void baseFontInPixels() {
        Editor editor;
        QFont font(QStringLiteral("Courier New"));
        // 1500 is 15 points in hundredths, which is 20 px × 72 / 96.
        font.setPixelSize(20);
        editor.lexer->setBaseFont(font);
        // Checks every attribute the highlighter reports, not just the seven in the table.
        for (int style = 0; style < editor.lexer->highlighter().GetAttribCount(); ++style)
            QCOMPARE(editor.send(QsciScintillaBase::SCI_STYLEGETSIZEFRACTIONAL, style), 1500L);
        // Setting the base font keeps each style's italic flag: keywords stay italic and numbers
        // do not.
        QVERIFY(editor.send(QsciScintillaBase::SCI_STYLEGETITALIC, BasicScanner::kKeyAttri));
        QVERIFY(!editor.send(QsciScintillaBase::SCI_STYLEGETITALIC, BasicScanner::kNumberAttri));
    }

    // Latin-1 letters belong to words in the editor, though not to identifiers.
    void wordsIncludeLatin1Letters() {
        Editor editor;
        editor.load("caf\xe9_1 x");
        // "caf\xe9_1" is six bytes, and the word runs to 6, so é, '_' and the digit all count as
        // word characters.
        QCOMPARE(editor.send(QsciScintillaBase::SCI_WORDENDPOSITION, 0, 1), 6L);
        // From the space at 6, the word end stays at 6, since a space is not a word character.
        QCOMPARE(editor.send(QsciScintillaBase::SCI_WORDENDPOSITION, 6, 1), 6L);
    }

    // A program that is opened is styled whole, even when the editor asks
    // only for its first line.
    void openedProgramIsStyledAtOnce() {
        Editor editor;
        const QByteArray program = sample_program(1000).left(9999);
        editor.load(program);
        // Only the first 10 bytes are asked for, yet the styling end is expected to reach the full
        // 9999 bytes.
        editor.send(QsciScintillaBase::SCI_COLOURISE, 0, 10);
        QCOMPARE(editor.send(QsciScintillaBase::SCI_GETENDSTYLED), long(program.size()));

        Editor reference;
        reference.load(program);
        reference.styleAll();
        QCOMPARE(editor.styles(), reference.styles());
    }

    void editsKeepStylesRight_data() {
        QTest::addColumn<bool>("onlyBefore");
        QTest::newRow("every notice") << false;
        QTest::newRow("notices before changes only") << true;
    }
    // After each edit, styling only what the editor marks as changed gives
    // what styling the whole text afresh gives.
    void editsKeepStylesRight() {
        QFETCH(bool, onlyBefore);
        Editor editor;
        if (onlyBefore) editor.noticeOnlyBeforeChanges();
        editor.load(sample_program(40));
        editor.styleAll();
        const auto text = [&] {
            QByteArray bytes(editor.length(), '\0');
            // The length passed includes room for the terminating NUL, which QByteArray keeps past
            // its size.
            editor.widget.SendScintilla(QsciScintillaBase::SCI_GETTEXT,
                                        static_cast<unsigned long>(bytes.size() + 1), bytes.data());
            return bytes;
        };
        const auto find = [&](const char* needle, long from = 0) {
            const long at = text().indexOf(needle, from);
            // Aborts with the anchor text if it is missing, so the edit never runs at position -1.
            if (at < 0) qFatal("no \"%s\" after %ld", needle, from);
            return at;
        };
        const auto insert = [&](long pos, const char* inserted) {
            editor.widget.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT,
                                        static_cast<unsigned long>(pos), inserted);
        };
        const auto remove = [&](long pos, long count) {
            editor.send(QsciScintillaBase::SCI_DELETERANGE, pos, count);
        };
        // Edits run in order on the same document, and each one finds its anchor in the text the
        // earlier edits left behind; the from offsets pick later repeats of the sample lines.
        const std::vector<std::pair<const char*, std::function<void()>>> edits = {
            {"keyword becomes identifier", [&] { insert(find("SETB") + 4, "X"); }},
            {"comment opened mid-line", [&] { insert(find("THEN"), "'"); }},
            {"string opened", [&] { insert(find("DELAY"), "\""); }},
            {"line split inside comment", [&] { insert(find("REM b") + 5, "\r\n"); }},
            {"line split with text", [&] { insert(find("REM b", 200) + 5, "\r\nPRINT "); }},
            {"comment word removed mid-line", [&] { remove(find("REM b", 400), 4); }},
            {"line start removed", [&] { remove(find("\n10 REM", 600) + 1, 7); }},
            {"lines joined", [&] { remove(find("\r\n100 DAC"), 2); }},
            {"several lines pasted", [&] { insert(find("FOR I", 300), "1\r\nrem\r\n\"x"); }},
            {"several lines deleted", [&] { remove(find("IF A"), find("DAC") - find("IF A")); }},
            {"CR LF split", [&] { insert(find("\r\n", 500) + 1, "GOTO"); }},
            {"two edits before styling",
             [&] {
                 // Two changes in different places before a single styling pass, so that pass must
                 // cover both.
                 insert(find("\n   A = ADC", 300) + 1, "'");
                 insert(find("\r\n", 100), "\r\n\r\n");
             }},
            {"undo", [&] { editor.send(QsciScintillaBase::SCI_UNDO); }},
            {"text appended", [&] { insert(editor.length(), "\r\nEND 'x"); }},
        };
        for (const auto& [name, edit] : edits) {
            edit();
            // Styles only what the editor left unstyled; a fresh editor styled whole from the same
            // text then gives the expected letters.
            editor.styleAsForPainting();
            Editor reference;
            reference.load(text());
            reference.styleAll();
            if (editor.styles() != reference.styles()) QFAIL(name);
        }
    }

    // Lines away from an edit are not scanned again: a style put on a far
    // line by hand survives the edit.
    void editRestylesOnlyChangedLines_data() { editsKeepStylesRight_data(); }
    void editRestylesOnlyChangedLines() {
        QFETCH(bool, onlyBefore);
        Editor editor;
        if (onlyBefore) editor.noticeOnlyBeforeChanges();
        editor.load(sample_program(200));
        editor.styleAll();
        const long far = editor.send(QsciScintillaBase::SCI_POSITIONFROMLINE, 152);
        editor.lexer->startStyling(far);
        editor.send(QsciScintillaBase::SCI_SETSTYLING, 3, BasicScanner::kStringAttri);
        // Moves the styling end to the document end, so the hand-set styles count as done and
        // nothing beyond them is restyled before the edit.
        editor.lexer->startStyling(editor.length());

        editor.widget.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 3UL, "X");
        editor.styleAsForPainting();

        // "10" is NN, the space is _, "XREM" is IIII, then a space and the 'b' of "blink" as I.
        QCOMPARE(editor.styles().left(9), QByteArray("NN_IIII_I"));
        // The inserted X shifts the marker by one: far+1 to far+3 keep SSS, proving that line was
        // not rescanned, and far+4 is the 'R' of REM, still styled as a comment.
        QCOMPARE(editor.styles().mid(far + 1, 4), QByteArray("SSSC"));
        QCOMPARE(editor.send(QsciScintillaBase::SCI_GETENDSTYLED), editor.length());
    }
};

QTEST_MAIN(BasicLexerTest)
#include "basic_lexer_test.moc"
