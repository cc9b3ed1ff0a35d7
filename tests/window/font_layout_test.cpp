// The window's layout does not depend on which other fonts the machine has.
// ctest runs this once with each font set the package allows, each in a font
// configuration of its own (see CMakeLists.txt) whose rules send the Windows
// family names the forms were drawn with to a face of other sizes; in every
// run the editor's lines and columns and a caption measure the same.
#include "MainWindow.h"
#include "MainWindowProbe.h"
#include "support/WindowFonts.h"
#include "WindowTestSupport.h"

#include <Qsci/qsciscintilla.h>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>

using namespace orvale;

class FontLayoutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> form;

    // The face the editor draws style `style` in, as the widget names it to
    // the font system, and the face the font system gives for that name.
    static QString editorFace(QsciScintilla* editor, int style) {
        QByteArray name(256, '\0');
        editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT, style, name.data());
        return QFontInfo(QFont(QString::fromLatin1(name.constData()))).family();
    }

private slots:
    void initTestCase() {
        // The set this run was given: both faces come from it.
        const QByteArray set = qgetenv("ORVALE_FONT_SET");
        QVERIFY2(!set.isEmpty(), "run through ctest: it names the font set");
        for (const char* face : {"Liberation Mono", "Liberation Sans"})
            QVERIFY2(QFontDatabase::hasFamily(QString::fromLatin1(face)),
                     qPrintable(QStringLiteral("%1 is missing: install %2 (make deps)")
                                    .arg(face, QString::fromLatin1(set))));
    }
    void init() {
        form = std::make_unique<MainWindow>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    // The editor draws its text, keywords and all, in Liberation Mono, the
    // stand-in for the "Courier New" it was drawn with: lines 14 pixels
    // apart, ten columns 77 pixels wide.
    void editorLines() {
        QsciScintilla* editor = probe(form).editor();
        form->setEditorBytes("REM lines\r\nFOR I = 1 TO 10\r\nPRINT I\r\nNEXT\r\n");
        QCOMPARE(editor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL), 14L);
        QCOMPARE(editor->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH,
                                       QsciScintillaBase::STYLE_DEFAULT, "MMMMMMMMMM"),
                 77L);
        // Where line 3's sixth column is drawn, and so where a click lands on it.
        auto point = [editor](int line, int column) {
            const long position = editor->positionFromLineIndex(line, column);
            return QPoint(static_cast<int>(editor->SendScintilla(
                              QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, position)),
                          static_cast<int>(editor->SendScintilla(
                              QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, position)));
        };
        QCOMPARE(point(2, 6) - point(0, 0), QPoint(46, 2 * 14));
        QCOMPARE(editorFace(editor, QsciScintillaBase::STYLE_DEFAULT),
                 QStringLiteral("Liberation Mono"));
        for (int line = 0; line < editor->lines(); ++line) {
            const long style = editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT,
                                                     editor->positionFromLineIndex(line, 0));
            QCOMPARE(editorFace(editor, static_cast<int>(style)),
                     QStringLiteral("Liberation Mono"));
        }
    }

    // The board's first caption is in Liberation Sans, the stand-in for the
    // "MS Sans Serif" of the forms, and takes as many pixels in either set.
    void captionWidth() {
        const QLabel* caption = nullptr;
        for (const QLabel* label : form->centralWidget()->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("Discrete Outputs")) caption = label;
        QVERIFY(caption != nullptr);
        QCOMPARE(caption->font().pixelSize(), 11);
        QCOMPARE(text_width(caption->font(), caption->text()), 76);
        QCOMPARE(QFontInfo(caption->font()).family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(QFontInfo(form->font()).family(), QStringLiteral("Liberation Sans"));
    }
};

ORVALE_TEST_MAIN(FontLayoutTest)
#include "font_layout_test.moc"
