// Closing while the input dialog waits: the dialog's own close (Alt+F4) is
// "Stop & Exit"; the window manager's close of the main window, which Qt
// drops while the modal dialog blocks it, cancels the input the same way and
// closes the window. The second needs X11 (run under Xvfb); elsewhere it is
// skipped.
#include "Workbench.h"

#if ORVALE_HAVE_XCB
#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

using namespace orvale;
using namespace orvale::testing;

// Without a window manager (a bare X server) no window becomes active, so
// these tests click the tool buttons rather than press the window's keys.
class InputCloseTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Workbench> bench;

    void load(const QByteArray& program) {
        bench->typeProgram(program);
        probe(bench->form).resetButton()->click();
        QCOMPARE(bench->state(), rsReset);
    }

private slots:
    void init() { bench = std::make_unique<Workbench>(); }
    void cleanup() { bench.reset(); }

    // The dialog closed by the window manager: the answer is 0 and the run
    // pauses before the next statement, as with "Stop & Exit".
    void dialogCloseIsStopAndExit() {
        load("INPUT A\r\nB=1\r\nEND");
        onNextModal<InputDialog>([](InputDialog* dialog) { dialog->close(); });
        probe(bench->form).runButton()->click();
        QTRY_VERIFY(bench->state() == rsStopped && bench->run().paused());
        QVERIFY(!probe(bench->form).inputDialog().isVisible());
        QCOMPARE(bench->variable(0), QString("0"));
        probe(bench->form).runButton()->click();
        QTRY_COMPARE(bench->state(), rsReset);
        QCOMPARE(bench->variable(1), QString("1"));
    }

    // The close box of the main window while the dialog waits: the input is
    // cancelled, the run ends and the window closes.
    void windowManagerCloseWhileInputWaits() {
#if ORVALE_HAVE_XCB
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (x11 == nullptr || x11->connection() == nullptr)
            QSKIP("the window manager's close is X11's; run under Xvfb");
        load("INPUT A\r\nEND");
        MainWindow* form = bench->form.get();
        bool sent = false;
        onNextModal<InputDialog>([form, x11, &sent](InputDialog*) {
            xcb_connection_t* connection = x11->connection();
            auto intern = [connection](const char* name) {
                xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
                    connection,
                    xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)),
                                    name),
                    nullptr);
                const xcb_atom_t atom = reply != nullptr ? reply->atom : 0;
                std::free(reply);
                return atom;
            };
            // What a window manager sends when its close box is clicked.
            xcb_client_message_event_t close{};
            close.response_type = XCB_CLIENT_MESSAGE;
            close.format = 32;
            close.window = static_cast<xcb_window_t>(form->winId());
            close.type = intern("WM_PROTOCOLS");
            close.data.data32[0] = intern("WM_DELETE_WINDOW");
            close.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(connection, 0, close.window, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&close));
            xcb_flush(connection);
            sent = true;
        });
        probe(bench->form).runButton()->click();
        QTRY_VERIFY(sent);
        QTRY_VERIFY(!form->isVisible());
        QVERIFY(!probe(bench->form).inputDialog().isVisible());
        QVERIFY(!bench->run().runAlive());
#else
        QSKIP("built without X11's headers");
#endif
    }
};

ORVALE_TEST_MAIN(InputCloseTest)
#include "input_close_test.moc"
