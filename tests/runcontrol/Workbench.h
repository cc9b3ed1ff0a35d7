#pragma once
// The fixture of the run-control tests: the real main window with its input
// dialog, in a temporary working folder (so "NoName.Bas" lands there), driven
// by its shortcuts, its editor and its dialogs.
#include "board/DevicePanel.h"
#include "dialogs/InputDialog.h"
#include "StatusBar.h"
#include "MainWindow.h"
#include "MainWindowProbe.h"
#include "board/WindowBoard.h"
#include "runcontrol/RunControl.h"
#include "variables/VariablesGrid.h"
#include "WindowTestSupport.h"

#include <Qsci/qsciscintilla.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#if ORVALE_HAVE_XCB
#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace orvale::testing {

class Workbench {
public:
    // Without a window manager (a bare X server) the window never becomes
    // active: `waitForActive` false does not wait for it.
    explicit Workbench(bool waitForActive = true) {
        QDir::setCurrent(folder.path());
        PrivateSettings::forget(); // each test starts as on a first start
        form = std::make_unique<MainWindow>();
        form->show();
        ok = waitForActive ? QTest::qWaitForWindowActive(form.get())
                           : QTest::qWaitForWindowExposed(form.get());
    }
    ~Workbench() {
        if (form) form->shutDown();
        form.reset();
    }

    RunControl& run() { return form->runControl(); }
    TRunState state() { return run().state(); }
    QString path(const QString& name) const { return folder.filePath(name); }

    // A key as the user presses it, to whatever has the focus.
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Shortcuts reach an active window only (a dialog may just have closed).
        form->activateWindow();
        (void)QTest::qWaitForWindowActive(form.get());
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target != nullptr ? target : form.get(), static_cast<Qt::Key>(key), mods);
    }
    // Puts a program into the editor and presses a key in it, as typing does.
    void typeProgram(const QByteArray& text) {
        probe(form).editor()->setFocus();
        form->setEditorBytes(QByteArray());
        // Added as an edit, as typing does: the text counts as changed.
        probe(form).editor()->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT,
                                            static_cast<unsigned long>(text.size()),
                                            text.constData());
        QTest::keyClick(probe(form).editor(), Qt::Key_End);
    }
    // Typed, then Reset: the program is saved, loaded and ready (rsReset).
    void loadProgram(const QByteArray& text) {
        typeProgram(text);
        press(Qt::Key_F4);
    }
    QString variable(int index) {
        return probe(form).variablesGrid()->cellText(1, index).trimmed();
    }
    QString errorPanel() { return probe(form).statusBar()->panelText(2); }
    QStringList console() {
        QStringList lines;
        for (const std::string& line : form->consoleModel().lines())
            lines << QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
        return lines;
    }
    QString selectedText() { return probe(form).editor()->selectedText(); }

    QTemporaryDir folder;
    std::unique_ptr<MainWindow> form;
    bool ok = false;
};

// The base of the run-control test classes: every test function gets a
// fresh workbench, shown and active.
class WorkbenchTest : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<Workbench> bench;

private slots:
    void init() {
        bench = std::make_unique<Workbench>();
        QVERIFY(bench->ok);
    }
    void cleanup() { bench.reset(); }
};

// Runs `act` on the next modal widget of type T that shows up, from a timer,
// so that a test can press a key or a button that opens a modal dialog.
// It acts once the dialog is the active window: before that, a key such as
// Ctrl+C still reaches the window behind it as that window's shortcut (a
// busy machine shows the dialog well before it activates it).
template <typename T> void onNextModal(std::function<void(T*)> act, int tries = 3000) {
    QTimer::singleShot(10, [act, tries] {
        auto* widget = dynamic_cast<T*>(QApplication::activeModalWidget());
        const bool ready = widget != nullptr && widget->isVisible() &&
                           QApplication::activeWindow() == widget->window();
        if (!ready) {
            if (widget != nullptr && widget->isVisible()) widget->activateWindow();
            if (tries > 0) onNextModal<T>(act, tries - 1);
            return;
        }
        act(widget);
    });
}

// Answers the next input dialog: types `text` and Enter (a line request) or
// presses `key` (a key request); key 0 with no text clicks "Stop && Exit".
// `then` runs once it has acted: answers armed one after the other cannot
// race each other for the same dialog.
inline void answerInput(const QString& text, int key = 0,
                        Qt::KeyboardModifiers mods = Qt::NoModifier,
                        std::function<void()> then = {}) {
    onNextModal<InputDialog>([text, key, mods, then](InputDialog* dialog) {
        if (dialog->request() == ReqKeyInput) {
            QTest::keyClick(dialog, static_cast<Qt::Key>(key), mods);
        } else if (text.isNull()) {
            probe(dialog).stopExitButton()->click();
        } else {
            QTest::keyClicks(probe(dialog).answerField(), text);
            QTest::keyClick(probe(dialog).answerField(), Qt::Key_Return);
        }
        if (then) then();
    });
}

// Chooses `path` in the next file dialog (empty: the name it shows).
inline void chooseFile(const QString& path) {
    onNextModal<QFileDialog>([path](QFileDialog* dialog) {
        // Replacing a file is confirmed in a box of its own.
        const QString chosen = path.isEmpty() ? dialog->selectedFiles().value(0) : path;
        if (dialog->acceptMode() == QFileDialog::AcceptSave && QFileInfo::exists(chosen))
            onNextModal<QMessageBox>([](QMessageBox* box) {
                if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
            });
        // Typed into the name field: selectFile works late, once the dialog
        // has read the folder.
        if (!path.isEmpty()) {
            // A file selected in the list wins over the typed name unless the
            // name field has the focus.
            for (auto* view : dialog->findChildren<QAbstractItemView*>())
                if (view->selectionModel() != nullptr) view->selectionModel()->clearSelection();
            if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
                edit->setText(path);
            else
                dialog->selectFile(path);
        }
        static_cast<QDialog*>(dialog)->accept(); // with its replace question
    });
}

inline void cancelFileDialog() {
    onNextModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
}

// Clicks `button` in the next question box and records its text.
inline void answerQuestion(QMessageBox::StandardButton button, QString* text = nullptr) {
    onNextModal<QMessageBox>([button, text](QMessageBox* box) {
        if (text != nullptr) *text = box->text();
        if (QAbstractButton* chosen = box->button(button)) chosen->click();
    });
}

#if ORVALE_HAVE_XCB
// The X11 connection, when the tests run on X11 (under Xvfb).
inline xcb_connection_t* x11Connection() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// What a window manager sends when its close box of `window` is clicked.
inline void sendWindowManagerClose(QWidget* window) {
    xcb_connection_t* connection = x11Connection();
    auto intern = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : 0;
        std::free(reply);
        return atom;
    };
    xcb_client_message_event_t close{};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.format = 32;
    close.window = static_cast<xcb_window_t>(window->winId());
    close.type = intern("WM_PROTOCOLS");
    close.data.data32[0] = intern("WM_DELETE_WINDOW");
    close.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, close.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&close));
    xcb_flush(connection);
}
#endif

inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll();
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

} // namespace orvale::testing
