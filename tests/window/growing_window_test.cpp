// The window that grows: resizable and maximisable, the editor, the console
// and the grid take the room, the board row and the tool strip keep their
// size; the size, place and zoom are kept for the next start; the zoom keys
// and Ctrl+wheel scale the editor's and the console's text together.
#include "console/ConsoleView.h"
#include "board/DevicePanel.h"
#include "editing/FindBar.h"
#include "editing/FontZoom.h"
#include "MainWindow.h"
#include "MainWindowProbe.h"
#include "StatusBar.h"
#include "variables/VariablesGrid.h"
#include "WindowTestSupport.h"

#include <Qsci/qsciscintilla.h>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QWheelEvent>

#include <map>
#include <memory>

using namespace orvale;

class GrowingWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindow> form;

    void start() {
        form = std::make_unique<MainWindow>();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    std::map<QString, QWidget*> controls() {
        return {
            {"editor", probe(form).editor()},
            {"toolStrip", probe(form).toolStrip()},
            {"outputsPanel", probe(form->devices()).outputsPanel()},
            {"rxPanel", probe(form->devices()).rxPanel()},
            {"console", probe(form).console()},
            {"variablesPanel", probe(form).variablesPanel()},
            {"variablesGrid", probe(form).variablesGrid()},
            {"statusBar", probe(form).statusBar()},
        };
    }
    int editorZoom() {
        return int(probe(form).editor()->SendScintilla(QsciScintillaBase::SCI_GETZOOM));
    }
    int consolePixels() { return probe(form).console()->font().pixelSize(); }
    void ctrlWheel(QWidget* target, int delta) {
        const QPointF at = target->rect().center();
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init() {
        testing::PrivateSettings::forget();
        start();
    }
    void cleanup() { form.reset(); }

    void growsAndComesBackToTheDesignedLayout() {
        QVERIFY(form->windowFlags() & Qt::WindowMaximizeButtonHint);
        // The designed client size is 601 by 443; the layouts the test records and later restores
        // are taken at that size.
        QCOMPARE(form->centralWidget()->size(), QSize(601, 443));
        std::map<QString, QRect> designed;
        for (const auto& [name, control] : controls()) designed[name] = control->geometry();
        // Waiting for the status panel to settle on Idle keeps its text from changing between the
        // two pictures compared later.
        QTRY_COMPARE(probe(form).statusBar()->panelText(1), QStringLiteral("Idle"));
        probe(form).console()->setFocus(); // no blinking caret in the pictures
        const QImage before = form->centralWidget()->grab().toImage();

        form->resize(1280, 800);
        QTRY_COMPARE(form->centralWidget()->width(), 1280);
        // The width the window gained goes wholly to the editor, the console and the status bar,
        // and the variables panel moves right by it.
        const int dx = 1280 - 601;
        const int dy = form->centralWidget()->height() - 443;
        QVERIFY(dy > 300);
        // The height gained is split between editor and console, the odd pixel going to the
        // editor: for a gain of 301, up is 151 and down is 150. The board row and tool strip move
        // down by up and keep their size.
        const int up = (dy + 1) / 2, down = dy - up;
        auto now = controls();
        QCOMPARE(now["editor"]->geometry(), designed["editor"].adjusted(0, 0, dx, up));
        QCOMPARE(now["toolStrip"]->geometry(), designed["toolStrip"].translated(0, up));
        QCOMPARE(now["outputsPanel"]->geometry(), designed["outputsPanel"].translated(0, up));
        QCOMPARE(now["rxPanel"]->geometry(), designed["rxPanel"].translated(0, up));
        QCOMPARE(now["console"]->geometry(),
                 designed["console"].translated(0, up).adjusted(0, 0, dx, down));
        QCOMPARE(now["variablesPanel"]->geometry(),
                 designed["variablesPanel"].translated(dx, 0).adjusted(0, 0, 0, dy));
        QCOMPARE(now["variablesGrid"]->height(), designed["variablesGrid"].height() + dy);
        QCOMPARE(now["statusBar"]->geometry(),
                 designed["statusBar"].translated(0, dy).adjusted(0, 0, dx, 0));

        // Never smaller than designed.
        form->resize(300, 200);
        QTRY_COMPARE(form->centralWidget()->size(), QSize(601, 443));
        for (const auto& [name, control] : controls())
            QCOMPARE(control->geometry(), designed[name]);
        QTRY_COMPARE(form->centralWidget()->grab().toImage(), before);

        form->showMaximized();
        QTRY_VERIFY(form->isMaximized());
    }

    // Find and Replace show their bar over the top of the editor, which
    // gives it its room: the window keeps its size, and once the bar is
    // closed (Escape) the editor has its room back.
    void findBarTakesItsRoomFromTheEditor_data() {
        QTest::addColumn<QSize>("windowSize");
        // An invalid QSize leaves the window at its designed size, so the bar is checked both
        // there and in a larger window.
        QTest::newRow("designed size") << QSize();
        QTest::newRow("larger") << QSize(1000, 760);
    }
    void findBarTakesItsRoomFromTheEditor() {
        QFETCH(QSize, windowSize);
        if (windowSize.isValid()) {
            form->resize(windowSize);
            QTRY_COMPARE(form->size(), windowSize);
        }
        QsciScintilla* editor = probe(form).editor();
        FindBar* bar = probe(form).findBar();
        const QSize size = form->size();
        const QSize client = form->centralWidget()->size();
        const QRect room = editor->geometry();
        int heightWithoutReplace = 0;
        // Find opens first, then Replace. The second bar must be taller than the first for its
        // replace row, while both still cover the editor's top edge across its full width.
        for (QAction* action : {probe(form).findAction(), probe(form).replaceAction()}) {
            action->trigger();
            QTRY_VERIFY(bar->isVisible());
            QCOMPARE(bar->geometry().topLeft(), room.topLeft());
            QCOMPARE(bar->width(), room.width());
            QVERIFY(bar->height() >= bar->sizeHint().height());
            // The editor keeps its bottom edge and gives up only the bar's height at its top, so
            // neither the window nor its client area changes size.
            QCOMPARE(editor->geometry(), room.adjusted(0, bar->height(), 0, 0));
            QCOMPARE(form->size(), size);
            if (heightWithoutReplace == 0)
                heightWithoutReplace = bar->height();
            else
                QVERIFY(bar->height() > heightWithoutReplace); // the replace row
        }
        // Escape pressed in the find field closes the bar, and the editor must get back exactly
        // the rectangle it had before.
        QTest::keyClick(bar->findField(), Qt::Key_Escape);
        QTRY_VERIFY(!bar->isVisible());
        QCOMPARE(editor->geometry(), room);
        QCOMPARE(form->size(), size);
        QCOMPARE(form->centralWidget()->size(), client);
    }

    void startsAsTheUserLeftIt() {
        // Two Ctrl+Plus presses raise the editor zoom from 0 to 2. Closing the window stores that
        // zoom with the size, and the fresh window reads both back. Only the size is compared, not
        // the position.
        form->resize(900, 700);
        form->move(40, 30);
        QTest::keyClick(form.get(), Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(form.get(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(editorZoom(), 2);
        const QRect left = form->geometry();
        QVERIFY(form->close());
        form.reset();
        start();
        QCOMPARE(form->geometry().size(), left.size());
        QCOMPARE(editorZoom(), 2);
        QCOMPARE(consolePixels(), FontZoom::consolePixels(2));
        // A first start after the settings are gone: the designed size.
        QVERIFY(form->close());
        form.reset();
        // With the settings forgotten again, the next start must ignore the 900 by 700 size stored
        // above and use the designed size and zoom 0.
        testing::PrivateSettings::forget();
        start();
        QCOMPARE(form->centralWidget()->size(), QSize(601, 443));
        QCOMPARE(editorZoom(), 0);
    }

    void zoomKeysAndCtrlWheel() {
        // At zoom 0 the console font is 11 pixels. Each zoom step moves it in the same direction
        // as the editor's zoom, and Ctrl+0 brings both back to 0 and 11.
        QCOMPARE(consolePixels(), 11);
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        probe(form).editor()->setFocus();
        QTRY_VERIFY(probe(form).editor()->hasFocus());
        QTest::keyClick(probe(form).editor(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(editorZoom(), 1);
        QVERIFY(consolePixels() > 11);
        QTest::keyClick(probe(form).editor(), Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(probe(form).editor(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(editorZoom(), -1);
        QVERIFY(consolePixels() < 11);
        QTest::keyClick(probe(form).editor(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(editorZoom(), 0);
        QCOMPARE(consolePixels(), 11);
        QCOMPARE(probe(form).editor()->text(), QString()); // no key reached the text

        // One wheel notch is 120. The first notch goes to the editor and the next two to the
        // console, and the editor's zoom follows both, so the two views share one zoom level.
        ctrlWheel(probe(form).editor()->viewport(), 120);
        QCOMPARE(editorZoom(), 1);
        ctrlWheel(probe(form).console()->viewport(), 120);
        QCOMPARE(editorZoom(), 2);
        QCOMPARE(consolePixels(), FontZoom::consolePixels(2));
        ctrlWheel(probe(form).console()->viewport(), -120);
        QCOMPARE(editorZoom(), 1);
        // The larger console text shows fewer rows in the same room.
        for (int i = 0; i < 6; ++i) probe(form).zoomInAction()->trigger();
        QScrollBar* bar = probe(form).console()->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(bar->pageStep() < 169 / 11);
    }
};

ORVALE_TEST_MAIN(GrowingWindowTest)
#include "growing_window_test.moc"
