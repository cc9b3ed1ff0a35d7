// The console view over a model that keeps few lines: the notice of the
// dropped lines at its top, drawn by the view and not part of the lines.
#include "console/ConsoleView.h"
#include "WindowTestSupport.h"

#include <QImage>
#include <QScrollBar>

#include <algorithm>
#include <string>

using namespace orvale;
using orvale::testing::on_worker_thread;

class ConsoleViewTest : public QObject {
    Q_OBJECT

    static QStringList modelLines(const ConsoleModel& model) {
        QStringList lines;
        for (const std::string& line : model.lines()) lines << QString::fromStdString(line);
        return lines;
    }
    // Whether the top row of the view shows any of the notice's blue (the
    // program's text is white on black, shades of grey at its edges).
    static bool topRowHasNotice(ConsoleView& view) {
        const QImage image = view.viewport()->grab().toImage();
        const int rows = std::min(image.height(), view.fontMetrics().lineSpacing() + 1);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor c = image.pixelColor(x, y); c.blue() > c.red() + 50) return true;
        return false;
    }

private slots:
    void noticeShowsDroppedLinesAboveTheKeptOnes() {
        ConsoleModel model(64); // drops 8 lines at a time
        model.console_banner();
        ConsoleView view(model);
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.droppedNotice(), QString());

        // 200 lines more from a worker thread, as a program prints them.
        on_worker_thread([&] {
            for (int i = 0; i < 200; ++i)
                model.console_write(("line " + std::to_string(i) + "\r\n").c_str());
        });
        const std::size_t dropped = model.dropped_lines();
        QCOMPARE(dropped, std::size_t(152)); // 211 lines, at most 64 kept, 8 at a time
        QTRY_COMPARE(view.droppedNotice(), QStringLiteral("(152 earlier lines dropped)"));
        // The lines a user reads or copies are the model's, without the notice.
        QCOMPARE(view.shownLines(), modelLines(model));
        QCOMPARE(view.shownLines().first(), QStringLiteral("line 142"));

        // The notice is the top row, above the oldest kept line.
        QVERIFY(!topRowHasNotice(view)); // following the output at the bottom
        view.verticalScrollBar()->setValue(0);
        QVERIFY(topRowHasNotice(view));
        QCOMPARE(view.verticalScrollBar()->maximum(),
                 view.shownLineCount() + 1 - view.verticalScrollBar()->pageStep());

        // Clear Console: nothing dropped any more, no notice.
        model.console_banner();
        view.refresh();
        QCOMPARE(view.droppedNotice(), QString());
        view.verticalScrollBar()->setValue(0);
        QVERIFY(!topRowHasNotice(view));
        QCOMPARE(view.shownLines(), modelLines(model));
    }
};

ORVALE_TEST_MAIN(ConsoleViewTest)
#include "console_view_test.moc"
