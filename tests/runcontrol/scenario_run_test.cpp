// Debug > Run scenario... in the real window: the scenario drives the board
// (the input boxes and ADC fields follow it) and answers INPUT without a
// dialog, each step's result is listed, the verdict is in the status bar, a
// failed step leaves the run paused where it failed, and a malformed file
// runs nothing.
#include "debugging/ScenarioView.h"
#include "editing/EditorMarkers.h"
#include "Workbench.h"

#include <QListWidget>

using namespace orvale;
using namespace orvale::testing;

class ScenarioRunTest : public WorkbenchTest {
    Q_OBJECT

    ScenarioView& scenarios() { return bench->form->scenarios(); }
    QString notice() { return probe(bench->form).statusBar()->panelText(2); }
    QString lastResult() {
        QListWidget* list = scenarios().results();
        return list != nullptr && list->count() > 0 ? list->item(list->count() - 1)->text()
                                                    : QString();
    }
    QString scenarioFile(const QByteArray& yaml) {
        const QString path = bench->path(QStringLiteral("scenario.yaml"));
        writeFile(path, yaml);
        return path;
    }

private slots:
    // The scenario sets input 1 and ADC1 after 50 ms of simulated time and
    // answers the INPUT: the program sees them, the boxes show them, no
    // dialog opens, and every step is listed as passed.
    void drivesTheBoardAndPasses() {
        bench->loadProgram("INPUT \"Limit? \", L\r\n"
                           "10 TSTB A,1\r\nIF A=0 THEN GOTO 10\r\n"
                           "SETB 2\r\nADC B\r\nPRINT \"got \";B+L\r\nEND\r\n");
        const DevicePanel::Controls board = bench->form->devices().controls();
        QVERIFY(!board.inputBoxes[0]->isChecked());
        QVERIFY(scenarios().runScenarioFile(
            scenarioFile("name: input starts the lamp\n"
                         "steps:\n"
                         "  - answer: \"7\"\n"
                         "  - delay: 50ms\n"
                         "  - set-adc: {adc: 1, value: \"512\"}\n"
                         "  - set-input: {input: 1, value: 1}\n"
                         "  - wait-lamp: {lamp: 2, value: 1, timeout: 10ms}\n"
                         "  - wait-end: finished\n"
                         "  - expect-console: \"got 519\"\n")));
        QTRY_VERIFY(lastResult().contains(QStringLiteral("passed: 7 steps")));
        QVERIFY(notice().startsWith(QStringLiteral("Scenario 'input starts the lamp' passed")));
        QTRY_COMPARE(bench->state(), rsReset); // the program finished by itself
        QVERIFY(!probe(bench->form).inputDialog().isVisible());
        QVERIFY(board.inputBoxes[0]->isChecked());
        QCOMPARE(board.adc1Field->text(), QStringLiteral("512"));
        QVERIFY(bench->form->devices().outputIsOn(2));
        QCOMPARE(bench->variable(1).trimmed(), QStringLiteral("512"));
        QListWidget* list = scenarios().results();
        QCOMPARE(list->count(), 1 + 7 + 1); // the title, each step, the verdict
        for (int i = 1; i <= 7; ++i)
            QVERIFY2(list->item(i)->text().contains(QStringLiteral(": passed at ")),
                     qPrintable(list->item(i)->text()));

        // A plain Run afterwards is the user's again: the dialog asks.
        answerInput(QStringLiteral("1"));
        bench->press(Qt::Key_F9);
        QTRY_COMPARE(bench->variable(11).trimmed(), QStringLiteral("1"));
        QTRY_COMPARE(bench->state(), rsReset);
    }

    // A wait that times out fails its step at that simulated moment: the
    // run pauses there, with the history at hand to go back.
    void aFailedStepPausesTheRun() {
        bench->loadProgram("10 A=A+1\r\nGOTO 10\r\n");
        QVERIFY(scenarios().runScenarioFile(
            scenarioFile("name: never lit\n"
                         "steps:\n"
                         "  - wait-lamp: {lamp: 1, value: 1, timeout: 100ms}\n")));
        QTRY_VERIFY(bench->state() == rsStopped && bench->run().paused());
        QTRY_VERIFY(
            lastResult().startsWith(QStringLiteral("Scenario 'never lit' failed at step 1")));
        QVERIFY(notice().startsWith(QStringLiteral("Scenario 'never lit' failed at step 1")));
        QVERIFY(
            scenarios().results()->item(1)->text().contains(QStringLiteral(": failed at 100 ms")));
        const int line = bench->form->debugAids().markers().currentLine();
        QVERIFY(line == 0 || line == 1);
        // 100 ms at 10 us a statement: about 10,000 statements, two per A.
        QVERIFY(bench->variable(0).trimmed().toInt() > 4000);
        QVERIFY(bench->run().canTravel());
        bench->press(Qt::Key_F4);
        QTRY_COMPARE(bench->state(), rsReset);
    }

    // A file the scenario reader refuses is named with its line, and no run starts.
    void aMalformedFileRunsNothing() {
        bench->loadProgram("SETB 1\r\nEND\r\n");
        QVERIFY(!scenarios().runScenarioFile(
            scenarioFile("steps:\n  - wait-lamp: {lamp: 5, value: 1}\n")));
        QVERIFY2(notice().startsWith(QStringLiteral("Scenario refused: ")) &&
                     notice().contains(QStringLiteral("scenario.yaml:2")),
                 qPrintable(notice()));
        QCOMPARE(bench->state(), rsReset);
        QVERIFY(!bench->form->devices().outputIsOn(1));
    }
};

QTEST_MAIN(ScenarioRunTest)
#include "scenario_run_test.moc"
