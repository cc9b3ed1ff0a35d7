// Draws a short program in an editor set up like the workbench's (black
// background, lime "Courier New" text, the BASIC lexer) and saves the
// picture: highlighter_screenshot OUTPUT.png
#include "editor/BasicLexer.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

// Lines end in CR LF, and the text mixes labels, keywords, operators, numbers, strings and a
// trailing quote, so that many token kinds show in the picture.
const char* const kProgram = "10 REM Blink the lamps while input 1 is set\r\n"
                             "   FOR I = 1 TO 4\r\n"
                             "      SETB I: DELAY 250: CLRB I\r\n"
                             "   NEXT I\r\n"
                             "   TSTB 1: IF Z <> 0 THEN GOTO 10 ' again\r\n"
                             "   A = ADC: B = (A * 3 + 1.5e2) % 7\r\n"
                             "   IF A >= 512 THEN GOSUB 100\r\n"
                             "   PRINT \"A=\"; A, \"done\" $\r\n"
                             "   END\r\n"
                             "100 DAC A / 4: RETURN\r\n";

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        // 64 is the usage-error exit status of the sysexits convention.
        return 64;
    }

    QsciScintilla editor;
    // The text is treated as single-byte characters rather than UTF-8.
    editor.setUtf8(false);
    // The editor is the lexer's parent, so Qt deletes the lexer along with it.
    auto* lexer = new orvale::BasicLexer(&editor);
    editor.setLexer(lexer);
    editor.setPaper(Qt::black);
    editor.setColor(QColor(0, 255, 0));
    editor.setCaretForegroundColor(QColor(0, 255, 0));
    editor.setMarginType(0, QsciScintilla::NumberMargin);
    editor.setMarginWidth(0, QStringLiteral("0000"));
    // The line-number margin uses the font of the lexer's blank style, so its digits match the
    // code.
    editor.setMarginsFont(lexer->defaultFont(orvale::BasicScanner::kSpaceAttri));
    editor.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // SCI_SETTEXT takes the raw C string directly, with no QString conversion.
    editor.SendScintilla(QsciScintillaBase::SCI_SETTEXT, kProgram);
    editor.resize(440, 196);
    editor.show();

    int status = 1;
    // The capture waits 300 ms after the event loop starts, so the window is laid out and painted
    // first; status stays 1 unless the PNG was saved.
    QTimer::singleShot(300, [&] {
        status = editor.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return status;
}
