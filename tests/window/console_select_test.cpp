// Selecting the console's lines with the mouse and Shift+arrows, copying
// them, and the context menu's Save output as...
#include "console/ConsoleView.h"
#include "WindowTestSupport.h"

#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>

#include <functional>

using namespace orvale;

class ConsoleSelectTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ConsoleModel> model;
    std::unique_ptr<ConsoleView> view;

    QPoint rowCentre(int row) const {
        const int height = view->fontMetrics().lineSpacing();
        return QPoint(20, 1 + row * height + height / 2);
    }

private slots:
    void init() {
        model = std::make_unique<ConsoleModel>();
        model->console_write("one\ntwo\nthree\nfour");
        view = std::make_unique<ConsoleView>(*model);
        view->resize(300, 200);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        view->refresh();
        QCOMPARE(view->shownLines(), (QStringList{"one", "two", "three", "four"}));
    }
    void cleanup() {
        view.reset();
        model.reset();
    }

    // A drag from the second row to the third selects those lines; Ctrl+C
    // copies them.
    void mouseSelectsLines() {
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, rowCentre(1));
        QMouseEvent move(QEvent::MouseMove, rowCentre(2),
                         view->viewport()->mapToGlobal(rowCentre(2)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, rowCentre(2));
        QCOMPARE(view->selectedText(), QString("two\nthree\n"));
        QApplication::clipboard()->clear();
        QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString("two\nthree\n"));
    }

    // Shift+Up from the line being written takes one line more each time;
    // Ctrl+A takes them all.
    void shiftArrowsSelectLines() {
        view->setFocus();
        QTest::keyClick(view.get(), Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(view->selectedText(), QString("four\n"));
        QTest::keyClick(view.get(), Qt::Key_Up, Qt::ShiftModifier);
        QTest::keyClick(view.get(), Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(view->selectedText(), QString("two\nthree\nfour\n"));
        QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(view->selectedText(), QString("three\nfour\n"));
        QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(view->selectedText(), QString("one\ntwo\nthree\nfour\n"));
        // Clearing the console takes the selection with it.
        model->console_banner();
        view->refresh();
        QVERIFY(!view->hasSelection());
    }

    // The context menu offers Copy, Select all and Save output as...; the
    // last writes every line to the chosen file.
    void contextMenuSavesOutput() {
        QTemporaryDir folder;
        const QString path = folder.filePath("out.txt");
        QStringList seen;
        std::function<void()> pickSave = [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr || !menu->isVisible()) return QTimer::singleShot(10, pickSave);
            for (QAction* action : menu->actions())
                if (!action->isSeparator()) seen << action->text();
            // The file dialog that Save output as... opens: the path typed.
            testing::MessageBoxAnswer none;
            std::function<void()> choose = [&, path] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (dialog == nullptr) return QTimer::singleShot(10, choose);
                if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) edit->setText(path);
                static_cast<QDialog*>(dialog)->accept();
            };
            QTimer::singleShot(10, choose);
            menu->setActiveAction(view->saveOutputAction());
            QTest::keyClick(menu, Qt::Key_Return);
        };
        QTimer::singleShot(10, pickSave);
        QContextMenuEvent event(QContextMenuEvent::Mouse, rowCentre(0),
                                view->viewport()->mapToGlobal(rowCentre(0)));
        QApplication::sendEvent(view->viewport(), &event); // a right click
        QCOMPARE(seen, (QStringList{"Copy", "Select all", "Save output as..."}));
        QTRY_VERIFY(QFile::exists(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("one\ntwo\nthree\nfour\n"));
    }
};

ORVALE_TEST_MAIN(ConsoleSelectTest)
#include "console_select_test.moc"
